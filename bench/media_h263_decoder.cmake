# The H.263 decoder wrapper beside libavcodec's h263 decoder driven directly, on the same coded pictures.
find_library(KW_BENCH_H263D_AVCODEC avcodec)
find_library(KW_BENCH_H263D_AVUTIL avutil)
find_path(KW_BENCH_H263D_AVCODEC_INCLUDE libavcodec/avcodec.h)
if(TARGET DravoVideo_objects AND KW_BENCH_H263D_AVCODEC AND KW_BENCH_H263D_AVUTIL AND KW_BENCH_H263D_AVCODEC_INCLUDE)
  kw_bench(media_h263_decoder SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_h263_decoder.cpp
           LIBS DravoVideo_objects dravort ${KW_BENCH_H263D_AVCODEC} ${KW_BENCH_H263D_AVUTIL})
else()
  message(WARNING "media_h263_decoder bench left out: libavcodec-dev is needed")
endif()
