# The updater: a 100 MB file through GetPage's 1,024-byte reads beside libcurl's easy interface, and the digest
# check of a downloaded file beside OpenSSL's SHA-256 over the same bytes.
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
kw_bench(upgrader_download SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upgrader_download.cpp
         LIBS upgrader_objects kwplatform kwinet kwtestchild GTest::gtest CURL::libcurl OpenSSL::Crypto)
