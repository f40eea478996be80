# A peer's received messages through the peer handler: before and after authentication, over a real block store.
kw_fuzz(sharedata_peer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sharedata_peer_fuzz.cpp LIBS sharedclient)
# What a client group's server sends, with the retrieve pump between messages.
kw_fuzz(sharedata_client SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sharedata_client_fuzz.cpp LIBS sharedclient)
