# Shared data: a 16 MiB block pulled between two participants on loopback (sdprobe's server double names the
# holder, sdpeer processes on both ends) beside iperf3 on the same path.
find_package(Threads REQUIRED)
find_package(OpenSSL REQUIRED)
kw_bench(sharedata_pull
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sharedata_pull.cpp ${CMAKE_CURRENT_SOURCE_DIR}/network_plain_socket.cpp
  LIBS kwtestchild Threads::Threads OpenSSL::Crypto)
target_include_directories(sharedata_pull PRIVATE ${CMAKE_SOURCE_DIR}/src/util/sharedata/sdprobe)
add_dependencies(sharedata_pull sdpeer sdprobe)
