# The recorder's hot paths beside their outside references, in one run: the ASF writer packetising encoded samples
# beside libavformat's asf muxer writing the same ones, and a 1024x768 RGB32 frame through the recorder's video
# encoder beside libyuv and libavcodec called directly.
find_path(KW_BENCH_REC_YUV_INCLUDE libyuv.h)
find_library(KW_BENCH_REC_YUV yuv)
find_library(KW_BENCH_REC_AVFORMAT avformat)
find_library(KW_BENCH_REC_AVCODEC avcodec)
find_library(KW_BENCH_REC_AVUTIL avutil)
if(TARGET kwASFRecorder AND KW_BENCH_REC_YUV_INCLUDE AND KW_BENCH_REC_YUV AND KW_BENCH_REC_AVFORMAT AND
   KW_BENCH_REC_AVCODEC AND KW_BENCH_REC_AVUTIL)
  kw_bench(recorder_asf SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recorder_asf.cpp
           LIBS kwASFRecorder_objects ${KW_BENCH_REC_YUV} ${KW_BENCH_REC_AVFORMAT} ${KW_BENCH_REC_AVCODEC}
                ${KW_BENCH_REC_AVUTIL})
  target_include_directories(recorder_asf PRIVATE ${KW_BENCH_REC_YUV_INCLUDE})
else()
  message(WARNING "recorder_asf bench left out: libyuv-dev, libavformat-dev and libavcodec-dev are needed")
endif()
