# The H.263 encoder beside libavcodec's h263 encoder (run through the ffmpeg program) on the same pictures at the
# same bitrate, with the PSNR of both.
if(TARGET DravoVideo_objects)
  kw_bench(media_h263 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_h263.cpp LIBS DravoVideo_objects dravort kwtestchild)
endif()
