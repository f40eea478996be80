# The XML reader's load and lookups over arbitrary text.
kw_fuzz(xmlscan_lookups SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xmlscan_lookups_fuzz.cpp LIBS kwxmlscan)
