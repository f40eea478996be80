# The page-document engine: a page switch of 10,000 records beside read() and memcpy of its bytes; the path codec
# beside memcpy; JPEG, PNG and JPGX decoding of 1920x1080 beside libjpeg-turbo's own and libpng's own decoding.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KW_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
find_package(PNG REQUIRED)
kw_bench(qdx_engine SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_engine.cpp
         LIBS QDX_objects kwframework PkgConfig::KW_TURBOJPEG PNG::PNG)
add_dependencies(qdx_engine kwjpeg kwpack)
# Like the tests, it reaches the engine's own classes.
set_property(TARGET qdx_engine PROPERTY KW_IS_TEST ON)
# The canvas and the record drawing beside pixman and cairo doing the same work.
pkg_check_modules(KW_BENCH_QDX_DRAW REQUIRED IMPORTED_TARGET pixman-1 cairo)
kw_bench(qdx_render SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_render.cpp
         LIBS QDX_objects kwframework kwgdi PkgConfig::KW_BENCH_QDX_DRAW)
set_property(TARGET qdx_render PROPERTY KW_IS_TEST ON)
# The time-line player's draw of a typical slide and the transition ticks beside a full-frame memcpy.
kw_bench(qdx_player SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_player.cpp LIBS QDX_objects kwframework kwgdi)
add_dependencies(qdx_player kwjpeg kwpack)
set_property(TARGET qdx_player PROPERTY KW_IS_TEST ON)
# A page of auto shapes from their geometry rows beside cairo painting the same outlines.
kw_bench(qdx_autoshapes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_autoshapes.cpp
         LIBS QDX_objects kwframework kwgdi PkgConfig::KW_BENCH_QDX_DRAW)
set_property(TARGET qdx_autoshapes PROPERTY KW_IS_TEST ON)
