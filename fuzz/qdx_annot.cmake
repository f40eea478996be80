# The annotation page: its marks read, mapped to page units, drawn, picked and written again.
kw_fuzz(qdx_annot SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_annot_fuzz.cpp LIBS QDX_objects kwframework kwgdi)
add_dependencies(fuzz_qdx_annot kwjpeg kwpack)
