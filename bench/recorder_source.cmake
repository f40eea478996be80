# The recorder's screen source: its rectangle copies beside memcpy and libyuv, its window shapes beside pixman, and
# one split of the recorded area.
find_path(KW_BENCH_REC_LIBYUV_INCLUDE libyuv.h)
find_library(KW_BENCH_REC_LIBYUV yuv)
find_path(KW_BENCH_REC_PIXMAN_INCLUDE pixman.h PATH_SUFFIXES pixman-1)
find_library(KW_BENCH_REC_PIXMAN pixman-1)
if(KW_BENCH_REC_LIBYUV_INCLUDE AND KW_BENCH_REC_LIBYUV AND KW_BENCH_REC_PIXMAN_INCLUDE AND KW_BENCH_REC_PIXMAN)
  kw_bench(recorder_source SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recorder_source.cpp
           LIBS vidrecorder_objects ${KW_BENCH_REC_LIBYUV} ${KW_BENCH_REC_PIXMAN})
  target_include_directories(recorder_source PRIVATE ${KW_BENCH_REC_LIBYUV_INCLUDE} ${KW_BENCH_REC_PIXMAN_INCLUDE}
                                                     ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/Recorder/VidRecorder
                                                     ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/Recorder/VidRecorder/tests)
else()
  message(WARNING "recorder_source bench left out: libyuv-dev and libpixman-1-dev are needed")
endif()
