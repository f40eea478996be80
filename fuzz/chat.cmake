# The chat session's outside input: units from peers through OnReceiveData (seed units in fuzz/corpus/chat_session).
kw_fuzz(chat_session SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/chat_session_fuzz.cpp LIBS kwchat_objects)
add_dependencies(fuzz_chat_session kwcomptres riched20)
