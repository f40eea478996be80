# The camera layer's V4L2 dequeue path on the software device beside a plain mmap loop, in one run.
kw_bench(camera_v4l2 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_v4l2.cpp LIBS kwcamera)
