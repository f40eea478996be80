# Platform benchmarks: PeekMessageA on an empty queue with sockets of other threads in the process, beside one
# zero-time poll of an eventfd.
find_package(Threads REQUIRED)
kw_bench(platform_queue SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_queue.cpp LIBS kwplatform Threads::Threads)
