# The runtime's resampling stages beside libyuv and swscale, in one run.
find_path(KW_BENCH_LIBYUV_INCLUDE libyuv.h)
find_library(KW_BENCH_LIBYUV yuv)
find_library(KW_BENCH_SWSCALE swscale)
find_library(KW_BENCH_AVUTIL avutil)
if(TARGET dravort AND KW_BENCH_LIBYUV_INCLUDE AND KW_BENCH_LIBYUV AND KW_BENCH_SWSCALE AND KW_BENCH_AVUTIL)
  kw_bench(media_resample SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_resample.cpp
           LIBS dravort ${KW_BENCH_LIBYUV} ${KW_BENCH_SWSCALE} ${KW_BENCH_AVUTIL})
  target_include_directories(media_resample PRIVATE ${KW_BENCH_LIBYUV_INCLUDE})
else()
  message(WARNING "media_resample bench left out: libyuv-dev and libswscale-dev are needed")
endif()
