# A camera's picture to RTP packets through the capture channel beside libyuv and plain libx264, in one run.
find_path(KW_BENCH_CP_LIBYUV_INCLUDE libyuv.h)
find_library(KW_BENCH_CP_LIBYUV yuv)
find_library(KW_BENCH_CP_X264 x264)
if(TARGET DravoVideo_objects AND KW_BENCH_CP_LIBYUV_INCLUDE AND KW_BENCH_CP_LIBYUV AND KW_BENCH_CP_X264)
  kw_bench(camera_capture_packets SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_capture_packets.cpp
           LIBS DravoVideo_objects dravort kwcamera ${KW_BENCH_CP_LIBYUV} ${KW_BENCH_CP_X264})
  target_include_directories(camera_capture_packets PRIVATE ${KW_BENCH_CP_LIBYUV_INCLUDE})
else()
  message(WARNING "camera_capture_packets bench left out: libyuv-dev and libx264-dev are needed")
endif()
