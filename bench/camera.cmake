# The camera layer's V4L2 dequeue path on the software device beside a plain mmap loop, in one run.
kw_bench(camera_v4l2 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_v4l2.cpp LIBS kwcamera)
# A camcorder's DV frame to pictures through the splitter and decoder beside plain libavcodec and libswscale.
find_library(KW_BENCH_DV_AVCODEC avcodec)
find_library(KW_BENCH_DV_AVUTIL avutil)
find_library(KW_BENCH_DV_SWSCALE swscale)
if(KW_BENCH_DV_AVCODEC AND KW_BENCH_DV_AVUTIL AND KW_BENCH_DV_SWSCALE)
  kw_bench(camera_dv SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_dv.cpp
           LIBS kwcamera ${KW_BENCH_DV_AVCODEC} ${KW_BENCH_DV_SWSCALE} ${KW_BENCH_DV_AVUTIL})
else()
  message(WARNING "camera_dv bench left out: libavcodec-dev and libswscale-dev are needed")
endif()
