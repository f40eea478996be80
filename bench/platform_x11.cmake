# The X11 presenter sending a 1920x1080 surface and a 200x20 strip beside a bare MIT-SHM put of the same pixels and
# cairo-xcb painting the same image, on one Xvfb.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KW_CAIRO_XCB REQUIRED IMPORTED_TARGET cairo-xcb xcb xcb-shm)
kw_bench(platform_x11 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_x11.cpp LIBS kwx11 kwtestxvfb
         PkgConfig::KW_CAIRO_XCB)
