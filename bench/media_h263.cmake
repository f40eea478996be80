# The H.263 encoder beside libavcodec's h263 encoder (through its API) on the same pictures at equal PSNR.
find_library(KW_BENCH_H263_AVCODEC avcodec)
find_library(KW_BENCH_H263_AVUTIL avutil)
find_path(KW_BENCH_H263_AVCODEC_INCLUDE libavcodec/avcodec.h)
if(TARGET DravoVideo_objects AND KW_BENCH_H263_AVCODEC AND KW_BENCH_H263_AVUTIL AND KW_BENCH_H263_AVCODEC_INCLUDE)
  kw_bench(media_h263 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_h263.cpp
           LIBS DravoVideo_objects dravort kwtestchild ${KW_BENCH_H263_AVCODEC} ${KW_BENCH_H263_AVUTIL})
else()
  message(WARNING "media_h263 bench left out: libavcodec-dev is needed")
endif()
