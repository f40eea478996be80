# The document sharing component's readers of outside bytes: page descriptions, page body blocks, packed records
# and packed bitmaps drawn; and the drawing layer's metafile players.
foreach(t pagedesc body packed drawdib)
  kw_fuzz(ds_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ds_${t}_fuzz.cpp LIBS kwds_objects wideuilib_gdishared_objects)
  # The codec libraries are loaded by name from the program's folder.
  add_dependencies(fuzz_ds_${t} kwpack kwjpeg kwpng kwcomptres)
endforeach()
foreach(t emf wmf)
  kw_fuzz(gdi_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gdi_${t}_fuzz.cpp LIBS kwgdi)
endforeach()
