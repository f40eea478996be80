# Packets through the video RTP session's send and receive paths beside a plain UDP send/receive loop.
if(TARGET DravoVideo_objects)
  kw_bench(media_rtp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_rtp.cpp LIBS DravoVideo_objects dravort)
endif()
