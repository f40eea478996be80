# Text from outside: Base64 (HTTP authentication) and "host:port" addresses.
kw_fuzz(framework_base64 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/framework_base64_fuzz.cpp LIBS kwframework)
kw_fuzz(framework_inetaddr SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/framework_inetaddr_fuzz.cpp LIBS kwframework)
