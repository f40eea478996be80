# The page view's full repaint at 1920x1080 beside a plain BitBlt of its canvas; 1,000 line annotations drawn in
# page units beside cairo stroking the same lines.
pkg_check_modules(KW_BENCH_QDX_VIEWER REQUIRED IMPORTED_TARGET cairo)
kw_bench(qdx_viewer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_viewer.cpp
         LIBS QDX_objects kwframework kwgdi kwuser kwcontrols PkgConfig::KW_BENCH_QDX_VIEWER)
add_dependencies(qdx_viewer qdxres kwjpeg kwpack)
set_property(TARGET qdx_viewer PROPERTY KW_IS_TEST ON)
