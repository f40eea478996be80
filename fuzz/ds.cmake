# The document sharing component's readers of outside bytes: page descriptions, page body blocks, packed records,
# packed bitmaps drawn, the session's units, the engine's units and compact metafiles; and the drawing layer's
# metafile players.
foreach(t pagedesc body packed drawdib units engine imf)
  kw_fuzz(ds_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ds_${t}_fuzz.cpp LIBS kwds_objects wideuilib_gdishared_objects)
  # The codec libraries are loaded by name from the program's folder.
  add_dependencies(fuzz_ds_${t} kwpack kwjpeg kwpng kwcomptres)
endforeach()
# The session's units arrive over the session double of the tests (header only; linking the child helpers, of
# which it uses nothing, keeps it inside what the target links).
target_include_directories(fuzz_ds_units PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(fuzz_ds_units PRIVATE kwtestchild)
foreach(t emf wmf)
  kw_fuzz(gdi_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gdi_${t}_fuzz.cpp LIBS kwgdi)
endforeach()
