# The PowerPoint read steps' outside bytes: a copied shape's picture streams on the clipboard, and the bitmap and
# the fonts of its Windows metafile.
foreach(t pptclip pptwmf)
  kw_fuzz(qdx_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_${t}_fuzz.cpp LIBS QDX_objects kwframework kwuser)
endforeach()
