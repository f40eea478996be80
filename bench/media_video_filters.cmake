# The capture filters, the deinterlace blend, the renderer's resample and the banner blend per form of their row
# routines, beside libyuv and pixman doing the same kind of work and memcpy of the frame, in one run.
find_path(KW_BENCH_VF_LIBYUV_INCLUDE libyuv.h)
find_library(KW_BENCH_VF_LIBYUV yuv)
find_path(KW_BENCH_VF_PIXMAN_INCLUDE pixman.h PATH_SUFFIXES pixman-1)
find_library(KW_BENCH_VF_PIXMAN pixman-1)
if(TARGET DravoVideo_objects AND KW_BENCH_VF_LIBYUV_INCLUDE AND KW_BENCH_VF_LIBYUV AND KW_BENCH_VF_PIXMAN_INCLUDE
   AND KW_BENCH_VF_PIXMAN)
  kw_bench(media_video_filters SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_video_filters.cpp
           LIBS DravoVideo_objects dravort ${KW_BENCH_VF_LIBYUV} ${KW_BENCH_VF_PIXMAN})
  target_include_directories(media_video_filters PRIVATE ${KW_BENCH_VF_LIBYUV_INCLUDE} ${KW_BENCH_VF_PIXMAN_INCLUDE})
else()
  message(WARNING "media_video_filters bench left out: libyuv-dev and libpixman-1-dev are needed")
endif()
