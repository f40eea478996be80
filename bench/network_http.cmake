# HTTP benchmarks: wrk against the server channel beside nginx serving the same small body, and the head
# parser over recorded heads beside a bare line scan of the same bytes. They start their peers the way the
# tests do, so they share the tests' helpers.
find_package(GTest REQUIRED)
kw_bench(network_http SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_http.cpp LIBS kwnetwork kwtestchild GTest::gtest)
target_include_directories(network_http PRIVATE ${CMAKE_SOURCE_DIR}/src/util/network/tests)
