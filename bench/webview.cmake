# The web view: navigation to DocumentComplete of a 200 KB page from nginx, beside libcurl fetching the same page.
find_package(CURL REQUIRED)
kw_bench(webview_navigate SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/webview_navigate.cpp
         LIBS kwwebview kwframework kwuser kwplatform kwtestchild GTest::gtest CURL::libcurl)
