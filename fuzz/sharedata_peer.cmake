# A peer's received messages through the peer handler: before and after authentication, over a real block store.
kw_fuzz(sharedata_peer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sharedata_peer_fuzz.cpp LIBS sharedclient)
