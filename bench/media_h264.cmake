# The H.264 encoder and decoder wrappers beside plain libx264 and libavcodec with the same settings and pictures.
find_library(KW_BENCH_X264 x264)
find_library(KW_BENCH_H264_AVCODEC avcodec)
find_library(KW_BENCH_H264_AVUTIL avutil)
if(TARGET DravoVideo_objects AND KW_BENCH_X264 AND KW_BENCH_H264_AVCODEC AND KW_BENCH_H264_AVUTIL)
  kw_bench(media_h264 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_h264.cpp
           LIBS DravoVideo_objects dravort ${KW_BENCH_X264} ${KW_BENCH_H264_AVCODEC} ${KW_BENCH_H264_AVUTIL})
endif()
