# The screen capture's copy-data report reader, and its regions checked against pixman's on random rectangles.
find_path(KW_FUZZ_PIXMAN_INCLUDE pixman.h PATH_SUFFIXES pixman-1)
find_library(KW_FUZZ_PIXMAN pixman-1)
kw_fuzz(mirror_copydata SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mirror_copydata_fuzz.cpp LIBS kwMirrorDriver_objects)
target_include_directories(fuzz_mirror_copydata PRIVATE ${CMAKE_SOURCE_DIR}/src/capture/mirror)
if(KW_FUZZ_PIXMAN_INCLUDE AND KW_FUZZ_PIXMAN)
  kw_fuzz(mirror_region SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mirror_region_fuzz.cpp
          LIBS kwMirrorDriver_objects ${KW_FUZZ_PIXMAN})
  target_include_directories(fuzz_mirror_region PRIVATE ${KW_FUZZ_PIXMAN_INCLUDE})
else()
  message(FATAL_ERROR "the region fuzz target needs libpixman-1-dev")
endif()
