# The presentation package reader's XML parts.
kw_fuzz(qdx_xmlstream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qdx_xmlstream_fuzz.cpp LIBS QDX_objects kwframework)
