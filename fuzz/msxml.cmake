# The XML document object's outside input: the bytes of a file it loads (seed files in fuzz/corpus/msxml_load).
kw_fuzz(msxml_load SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/msxml_load_fuzz.cpp LIBS kwmsxml_objects)
