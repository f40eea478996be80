# Reliable UDP beside TCP and ENet's reliable channel on one lossy path of the fault relay.
find_package(PkgConfig REQUIRED)
pkg_check_modules(ENET REQUIRED IMPORTED_TARGET libenet)
find_package(Threads REQUIRED)
kw_bench(network_rudp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_rudp.cpp ${CMAKE_CURRENT_SOURCE_DIR}/network_rudp_enet.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/network_rudp_netns.cpp
  LIBS kwnetwork kwtestchild PkgConfig::ENET Threads::Threads)
