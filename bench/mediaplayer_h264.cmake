# The media player's H.264 encoder (CVideoCodec over avcenc2) beside libyuv and libx264 called directly.
find_library(KW_BENCH_MP_X264 x264)
find_library(KW_BENCH_MP_YUV yuv)
if(TARGET kwmpcodec_objects AND KW_BENCH_MP_X264 AND KW_BENCH_MP_YUV)
  kw_bench(mediaplayer_h264 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mediaplayer_h264.cpp
           LIBS kwmpcodec_objects ${KW_BENCH_MP_X264} ${KW_BENCH_MP_YUV})
endif()
