# The co-browsing component's outside input: messages from peers through OnReceiveData (seed messages in
# fuzz/corpus/cb_receive).
kw_fuzz(cb_receive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/cb_receive_fuzz.cpp
        LIBS kwcb_objects kwmeetctl_objects wideuilib_gdishared_objects kwtestchild)
add_dependencies(fuzz_cb_receive kwcomptres)
