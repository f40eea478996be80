# The screen sharing engine's codec on a 1920x1080 desktop at 15 frames a second (a moving 400x300 window, a scrolling
# text area) beside zlib at levels 1 and 6 and libpng on the same rectangles; and presenter to viewer in one process.
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
kw_bench(screen_codec SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screen_codec.cpp
         LIBS kwscreenengine_objects PNG::PNG ZLIB::ZLIB)
