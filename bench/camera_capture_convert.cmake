# A captured picture into the encoder's layout (the runtime's blit and nearest zoom) beside libyuv, in one run.
find_path(KW_BENCH_CC_LIBYUV_INCLUDE libyuv.h)
find_library(KW_BENCH_CC_LIBYUV yuv)
if(TARGET dravort AND KW_BENCH_CC_LIBYUV_INCLUDE AND KW_BENCH_CC_LIBYUV)
  kw_bench(camera_capture_convert SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_capture_convert.cpp
           LIBS dravort ${KW_BENCH_CC_LIBYUV})
  target_include_directories(camera_capture_convert PRIVATE ${KW_BENCH_CC_LIBYUV_INCLUDE})
else()
  message(WARNING "camera_capture_convert bench left out: libyuv-dev is needed")
endif()
