# The camera layer over outside input: Y4M files, what a V4L2 device reports about its frames, and a camcorder's DV
# frames.
kw_fuzz(camera_y4m SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_y4m_fuzz.cpp LIBS kwcamera)
kw_fuzz(camera_v4l2_frames SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_v4l2_frames_fuzz.cpp LIBS kwcamera)
kw_fuzz(camera_dv SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_dv_fuzz.cpp LIBS kwcamera)
