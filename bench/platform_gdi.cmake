# Drawing layer benchmarks: 1920x1080 copies and raster operations, a 720p to 1080p stretch and a 100-character
# line of text, each beside memcpy of the same bytes and pixman or cairo doing the same work.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KW_CAIRO REQUIRED IMPORTED_TARGET cairo pixman-1)
find_package(Freetype REQUIRED)
kw_bench(platform_gdi SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_gdi.cpp LIBS kwgdi PkgConfig::KW_CAIRO
         Freetype::Freetype)
