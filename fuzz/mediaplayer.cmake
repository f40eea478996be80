# The media player's media path: the H.264 decoder wrapper over arbitrary access units.
kw_fuzz(mediaplayer_h264 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mediaplayer_h264_fuzz.cpp LIBS kwmpcodec_objects)
