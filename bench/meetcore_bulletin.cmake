# One tick of the bulletin strip (the text into its memory bitmap, 720x52 to the window) beside cairo drawing the
# same line into an image surface and a pixman copy of it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KW_BULLETIN_REF REQUIRED IMPORTED_TARGET cairo pixman-1)
kw_bench(meetcore_bulletin SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_bulletin.cpp
         LIBS kwmeetcore PkgConfig::KW_BULLETIN_REF)
