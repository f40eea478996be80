# Media base library: its event queue's post-to-run latency, send round trip and burst throughput beside the
# framework's task thread queue, in one run.
kw_bench(media_threads SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_threads.cpp LIBS zrbase kwframework)
