# The XML reader on a 1 MB answer beside expat building the same tree (and expat with empty handlers).
find_package(EXPAT REQUIRED)
kw_bench(xmlscan_parse SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/xmlscan_parse.cpp LIBS kwxmlscan EXPAT::EXPAT)
target_include_directories(xmlscan_parse PRIVATE ${CMAKE_SOURCE_DIR}/src/util/xmlscan/tests)
