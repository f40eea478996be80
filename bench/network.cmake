# Network benchmarks: loopback throughput of the TCP transport and the package layers on it beside a plain
# blocking-socket loop and iperf3.
find_package(Threads REQUIRED)
kw_bench(network_throughput
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_throughput.cpp ${CMAKE_CURRENT_SOURCE_DIR}/network_plain_socket.cpp
  LIBS kwnetwork kwtestchild Threads::Threads)
# The unit reader and the length-frame reader on random splits beside a hand-written length-prefix parser and memcpy.
kw_bench(network_units SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_units.cpp LIBS kwnetwork)
