# Network benchmarks: loopback throughput of the TCP transport beside a plain blocking-socket loop and iperf3.
find_package(Threads REQUIRED)
kw_bench(network_throughput
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_throughput.cpp ${CMAKE_CURRENT_SOURCE_DIR}/network_plain_socket.cpp
  LIBS kwnetwork Threads::Threads)
