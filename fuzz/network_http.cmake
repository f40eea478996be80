# The HTTP head parser (responses and requests) and the chunked decoder over arbitrary received bytes.
kw_fuzz(http_head SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_http_head_fuzz.cpp LIBS kwnetwork)
kw_fuzz(http_chunked SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_http_chunked_fuzz.cpp LIBS kwnetwork)
