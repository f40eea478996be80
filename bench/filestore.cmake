# The block store: a 64 MiB file written and read in 64 KiB blocks through the store, beside dd moving the same
# bytes on the same disk.
kw_bench(filestore_blocks SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/filestore_blocks.cpp LIBS filestore kwtestchild)
