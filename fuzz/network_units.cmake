# The package layer's two readers over bytes as they arrive from a peer.
kw_fuzz(network_units SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_units_fuzz.cpp LIBS kwnetwork)
kw_fuzz(network_frames SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_frames_fuzz.cpp LIBS kwnetwork)
