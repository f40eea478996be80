# The conversion stages beside swscale (colour matrices) and ffmpeg's v210 codec (v210 packing), in one run.
find_library(KW_BENCH_STAGES_SWSCALE swscale)
find_library(KW_BENCH_STAGES_AVUTIL avutil)
find_library(KW_BENCH_STAGES_AVCODEC avcodec)
find_path(KW_BENCH_STAGES_AVCODEC_INCLUDE libavcodec/avcodec.h)
if(TARGET dravort AND KW_BENCH_STAGES_SWSCALE AND KW_BENCH_STAGES_AVUTIL AND KW_BENCH_STAGES_AVCODEC
   AND KW_BENCH_STAGES_AVCODEC_INCLUDE)
  kw_bench(media_stages SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_stages.cpp
           LIBS dravort ${KW_BENCH_STAGES_SWSCALE} ${KW_BENCH_STAGES_AVCODEC} ${KW_BENCH_STAGES_AVUTIL})
else()
  message(WARNING "media_stages bench left out: libswscale-dev and libavcodec-dev are needed")
endif()
