# Media libraries: the runtime's and the base library's memory routines beside glibc's, in one run.
kw_bench(media_memory SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_memory.cpp ${CMAKE_CURRENT_SOURCE_DIR}/media_memory_zrbase.cpp
         LIBS dravort zrbase ${CMAKE_DL_LIBS})
