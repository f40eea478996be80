# The screen capture's block comparison beside memcmp of the same rows, and its region union beside pixman's.
find_path(KW_BENCH_MIRROR_PIXMAN_INCLUDE pixman.h PATH_SUFFIXES pixman-1)
find_library(KW_BENCH_MIRROR_PIXMAN pixman-1)
if(KW_BENCH_MIRROR_PIXMAN_INCLUDE AND KW_BENCH_MIRROR_PIXMAN)
  kw_bench(mirror_capture SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mirror_capture.cpp
           LIBS kwMirrorDriver_objects ${KW_BENCH_MIRROR_PIXMAN})
  target_include_directories(mirror_capture PRIVATE ${KW_BENCH_MIRROR_PIXMAN_INCLUDE})
else()
  message(WARNING "mirror_capture bench left out: libpixman-1-dev is needed")
endif()
# The capture over Xvfb beside a plain full-screen image request (the bench starts its own Xvfb).
pkg_check_modules(KW_BENCH_MIRROR_XCB IMPORTED_TARGET xcb)
if(KW_BENCH_MIRROR_XCB_FOUND)
  kw_bench(mirror_x11 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mirror_x11.cpp
           LIBS kwMirrorDriver_objects kwtestxvfb PkgConfig::KW_BENCH_MIRROR_XCB)
  add_dependencies(mirror_x11 kwx11)
endif()
