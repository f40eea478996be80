# Polling: 1,000 answers counted into a paper beside a flat array; a 100 x 10 paper saved and loaded through the XML document object beside a bare expat parse of the same
# file; a result export of 1,000 answers to 100 questions beside one write of the same bytes.
if(NOT KW_BUILD_TESTS)
  return()
endif()
find_package(EXPAT REQUIRED)
kw_bench(polling_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/polling_files.cpp LIBS kwpolling_objects EXPAT::EXPAT)
add_dependencies(polling_files kwcomptres)
target_include_directories(polling_files PRIVATE ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/Polling/Polling/tests)
