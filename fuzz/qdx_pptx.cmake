# The presentation package reader: one XML part, and a whole package unpacked and followed.
foreach(t xmlstream pptxzip)
  kw_fuzz(qdx_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_${t}_fuzz.cpp LIBS QDX_objects kwframework)
endforeach()
