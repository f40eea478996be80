# The page-document engine's readers of outside bytes: files, page bodies, units, records, pictures and packed
# streams; the drawing of a page's records, and a page played through its time line.
foreach(t loadqdx page pdu readobject jpgx png decompress)
  kw_fuzz(qdx_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_${t}_fuzz.cpp LIBS QDX_objects kwframework)
endforeach()
foreach(t loadqdx page pdu readobject jpgx png decompress)
  # The codec libraries are loaded by name from the program's folder.
  add_dependencies(fuzz_qdx_${t} kwjpeg kwpack)
endforeach()
# draw: a page's drawing records; autoshape: auto-shape geometry and freeform nodes, or a page's shape groups.
foreach(t draw play autoshape)
  kw_fuzz(qdx_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_${t}_fuzz.cpp LIBS QDX_objects kwframework kwgdi)
  add_dependencies(fuzz_qdx_${t} kwjpeg kwpack)
endforeach()
# emf, wmf: the metafile converters over outside files (the WMF target runs PickTextInfo too); the window layer
# answers their warning boxes.
foreach(t emf wmf)
  kw_fuzz(qdx_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_${t}_fuzz.cpp LIBS QDX_objects kwframework kwgdi kwuser)
endforeach()
