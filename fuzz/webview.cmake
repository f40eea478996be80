# The web view's HTML reader over arbitrary pages (seed pages in fuzz/corpus/webview_html).
kw_fuzz(webview_html SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/webview_html_fuzz.cpp LIBS kwwebview_objects kwplatform)
