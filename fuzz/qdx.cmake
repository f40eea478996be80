# The page-document engine's readers of outside bytes: files, page bodies, units, records, pictures and packed
# streams; and the drawing of a page's records.
foreach(t loadqdx page pdu readobject jpgx png decompress)
  kw_fuzz(qdx_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_${t}_fuzz.cpp LIBS QDX_objects kwframework)
endforeach()
foreach(t loadqdx page pdu readobject jpgx png decompress)
  # The codec libraries are loaded by name from the program's folder.
  add_dependencies(fuzz_qdx_${t} kwjpeg kwpack)
endforeach()
kw_fuzz(qdx_draw SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_draw_fuzz.cpp LIBS QDX_objects kwframework kwgdi)
add_dependencies(fuzz_qdx_draw kwjpeg kwpack)
