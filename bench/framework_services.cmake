# Message-block chains beside memcpy and a std::vector copy; the log's TraceString beside raw fwrite lines and
# spdlog's file sink.
find_package(Threads REQUIRED)
find_package(spdlog REQUIRED)
kw_bench(framework_blocks SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/framework_blocks.cpp LIBS kwframework)
kw_bench(framework_log SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/framework_log.cpp LIBS kwframework Threads::Threads
         spdlog::spdlog)
