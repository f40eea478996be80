# The video engine's RTP header check and RTCP compound walk over arbitrary packets; the reader depends on nothing
# else of the engine, so it is compiled here on its own.
kw_fuzz(media_rtp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_rtp_fuzz.cpp ${PROJECT_SOURCE_DIR}/src/media/video/RtpWire.cpp)
target_include_directories(fuzz_media_rtp PRIVATE ${PROJECT_SOURCE_DIR}/src/media/video)
