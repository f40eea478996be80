# Media runtime: the bounded formatter beside glibc's snprintf, and log lines written to a file.
kw_bench(media_log SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_log.cpp LIBS dravort)
