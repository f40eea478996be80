# The viewer's paint of a 1920x1080 picture into a 1280x720 view (the drawing layer's HALFTONE stretch into an
# offscreen bitmap and its blit) beside libyuv's box-filtered scaling of the same pixels; and the comment layer's
# redraw of 200 lines over the picture beside the plain picture blit, in one run.
find_path(KW_BENCH_AS_LIBYUV_INCLUDE libyuv.h)
find_library(KW_BENCH_AS_LIBYUV yuv)
if(KW_BENCH_AS_LIBYUV_INCLUDE AND KW_BENCH_AS_LIBYUV)
  kw_bench(as_viewer_paint SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/as_viewer_paint.cpp LIBS kwas_objects kwmeetctl_objects
           wideuilib_gdishared_objects ${KW_BENCH_AS_LIBYUV})
  target_include_directories(as_viewer_paint PRIVATE ${KW_BENCH_AS_LIBYUV_INCLUDE})
  add_dependencies(as_viewer_paint kwcomptres)
else()
  message(WARNING "as_viewer_paint bench left out: libyuv-dev is needed")
endif()
