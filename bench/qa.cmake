# Q&A: the history stream of 2,000 nodes written and read beside a memcpy of the same bytes; one node found by id
# among 10,000 beside a std::unordered_map look-up.
kw_bench(qa_history SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qa_history.cpp LIBS kwqa_objects kwmeetctl_objects
         wideuilib_gdishared_objects)
add_dependencies(qa_history kwcomptres riched20)
