# Media base library: its strings beside std::string and std::u16string, and its CP936 conversion beside iconv.
kw_bench(media_strings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_strings.cpp LIBS zrbase)
