# The metafile converters on LibreOffice's metafiles of a dense drawing beside emf2svg-conv and wmf2svg, and PDF
# import through the printer manager beside pdftoppm.
find_package(PNG REQUIRED)
kw_bench(qdx_import SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_import.cpp
         LIBS QDX_objects kwframework kwgdi kwuser kwcontrols kwtestchild PNG::PNG)
add_dependencies(qdx_import kwjpeg kwpack VTLPrnMgr)
set_property(TARGET qdx_import PROPERTY KW_IS_TEST ON)
