# The video packetiser's parity packets and their recovery beside a plain XOR loop over the same bytes.
if(TARGET DravoVideo_objects)
  kw_bench(media_video_fec SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_video_fec.cpp LIBS DravoVideo_objects dravort)
endif()
