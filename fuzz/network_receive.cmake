# Bytes as a peer sends them on loopback, through real TCP and UDP transport stacks into their sink.
kw_fuzz(network_tcp_receive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_receive_fuzz.cpp LIBS kwnetwork kwtestchild)
target_compile_definitions(fuzz_network_tcp_receive PRIVATE KW_FUZZ_TCP)
kw_fuzz(network_udp_receive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_receive_fuzz.cpp LIBS kwnetwork kwtestchild)
