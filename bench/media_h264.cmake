# The H.264 encoder wrapper beside plain libx264 with the same settings and pictures.
find_library(KW_BENCH_X264 x264)
if(TARGET DravoVideo_objects AND KW_BENCH_X264)
  kw_bench(media_h264 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_h264.cpp LIBS DravoVideo_objects dravort ${KW_BENCH_X264})
endif()
