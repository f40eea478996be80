# HTTP benchmarks: wrk against the server channel beside nginx serving the same small body, and the head
# parser over recorded heads beside a bare line scan of the same bytes. They start their peers the way the
# tests do, so they share the tests' helpers (and, as the tests, link the network objects those reach).
find_package(GTest REQUIRED)
kw_bench(network_http SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_http.cpp LIBS kwnetwork_objects kwtestchild GTest::gtest)
target_include_directories(network_http PRIVATE ${CMAKE_SOURCE_DIR}/src/util/network/tests)
