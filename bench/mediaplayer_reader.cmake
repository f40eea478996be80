# The media player's demultiplexer (decode and convert to RGB24) beside plain libavformat and libavcodec loops.
find_library(KW_BENCH_MP_AVFORMAT avformat)
find_library(KW_BENCH_MP_AVCODEC avcodec)
find_library(KW_BENCH_MP_AVUTIL avutil)
find_library(KW_BENCH_MP_SWSCALE swscale)
if(TARGET kwmpcodec_objects AND KW_BENCH_MP_AVFORMAT AND KW_BENCH_MP_SWSCALE)
  kw_bench(mediaplayer_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mediaplayer_reader.cpp
           LIBS kwmpcodec_objects kwtestchild ${KW_BENCH_MP_AVFORMAT} ${KW_BENCH_MP_AVCODEC} ${KW_BENCH_MP_AVUTIL}
                ${KW_BENCH_MP_SWSCALE})
endif()
