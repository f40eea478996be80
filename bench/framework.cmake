# Framework benchmarks: cross-thread events beside an eventfd ping-pong and boost::asio::post; timer queues beside
# libevent's timers.
find_package(Threads REQUIRED)
kw_bench(framework_events SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/framework_events.cpp LIBS kwframework Threads::Threads)
kw_bench(framework_timers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/framework_timers.cpp LIBS kwframework event_core)
