# The shared-data unit factory over arbitrary received messages; seeds in corpus/sharedata_units.
kw_fuzz(sharedata_units SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sharedata_units_fuzz.cpp LIBS sharedcommon)
