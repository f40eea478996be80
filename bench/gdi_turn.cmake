# The drawing layer's quarter turn of a 2048x1448 page buffer (PlgBlt) beside libyuv's ARGBRotate of the same
# pixels, in one run.
find_path(KW_BENCH_TURN_LIBYUV_INCLUDE libyuv.h)
find_library(KW_BENCH_TURN_LIBYUV yuv)
if(KW_BENCH_TURN_LIBYUV_INCLUDE AND KW_BENCH_TURN_LIBYUV)
  kw_bench(gdi_turn SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gdi_turn.cpp LIBS kwgdi ${KW_BENCH_TURN_LIBYUV})
  target_include_directories(gdi_turn PRIVATE ${KW_BENCH_TURN_LIBYUV_INCLUDE})
else()
  message(WARNING "gdi_turn bench left out: libyuv-dev is needed")
endif()
