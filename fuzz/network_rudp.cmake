# The reliable-UDP datagram reader over datagrams as a peer sends them.
kw_fuzz(network_rudp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_rudp_fuzz.cpp LIBS kwnetwork)
