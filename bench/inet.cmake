# WinINet over libcurl: a 100 MB download read in 1,024-byte calls beside libcurl's easy interface, from nginx.
find_package(CURL REQUIRED)
kw_bench(inet_download SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/inet_download.cpp
         LIBS kwinet kwtestchild GTest::gtest CURL::libcurl)
