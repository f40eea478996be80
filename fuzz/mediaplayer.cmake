# The media player's media path: the H.264 decoder wrapper over arbitrary access units.
kw_fuzz(mediaplayer_h264 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mediaplayer_h264_fuzz.cpp LIBS kwmpcodec_objects)
# The demultiplexer's AAC decoder over arbitrary frames (with or without codec data), and its AC-3 decoder over
# arbitrary input cut anywhere.
kw_fuzz(mediaplayer_aac SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mediaplayer_aac_fuzz.cpp LIBS kwmpcodec_objects)
kw_fuzz(mediaplayer_ac3 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mediaplayer_ac3_fuzz.cpp LIBS kwmpcodec_objects)
# The demultiplexer over an arbitrary file: its streams chosen, pictures and sound read, a seek.
kw_fuzz(mediaplayer_xsplitter SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mediaplayer_xsplitter_fuzz.cpp LIBS kwmpcodec_objects)
