# The Q&A tree model's outside input: a history stream and one command's node record (seed records in
# fuzz/corpus/qa_history and fuzz/corpus/qa_node, a 64 MB allocation limit in their .options).
kw_fuzz(qa_history SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qa_history_fuzz.cpp LIBS kwqa_objects kwmeetctl_objects
        wideuilib_gdishared_objects)
add_dependencies(fuzz_qa_history kwcomptres riched20)
kw_fuzz(qa_node SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/qa_node_fuzz.cpp LIBS kwqa_objects kwmeetctl_objects
        wideuilib_gdishared_objects)
add_dependencies(fuzz_qa_node kwcomptres riched20)
