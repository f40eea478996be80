# The provider's reading of the first data of an incoming connection (the selector), over chains split anywhere.
kw_fuzz(linkmgr_selector SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/linkmgr_selector_fuzz.cpp LIBS kwlinkmgr)
