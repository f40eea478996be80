# The WinINet stand-in's address cracker over arbitrary addresses.
kw_fuzz(inet_crackurl SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/inet_crackurl_fuzz.cpp LIBS kwinet)
