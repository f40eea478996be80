# The runtime's memory pools beside glibc malloc, jemalloc and mimalloc, in one run.
find_library(KW_JEMALLOC jemalloc)
find_package(mimalloc CONFIG QUIET)
if(TARGET dravort AND KW_JEMALLOC AND mimalloc_FOUND)
  kw_bench(media_pools SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_pools.cpp LIBS dravort ${KW_JEMALLOC} mimalloc)
else()
  message(WARNING "media_pools bench left out: libjemalloc-dev and libmimalloc-dev are needed")
endif()
