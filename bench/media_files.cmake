# Media base library: its file streams' 256 MiB write and read beside dd on the same disk, in one run.
kw_bench(media_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_files.cpp LIBS zrbase kwtestchild)
