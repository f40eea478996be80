# Window layer benchmarks: SendMessage and PostMessage + dispatch on one thread and across threads beside a direct
# call, a locked deque and an eventfd ping-pong; 1,000 windows made and destroyed beside as many map entries.
find_package(Threads REQUIRED)
kw_bench(platform_user SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_user.cpp LIBS kwuser Threads::Threads)
