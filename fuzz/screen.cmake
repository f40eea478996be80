# The screen sharing engine's viewer: units 113 and 114 as a peer sends them, and the frame decoder on its own.
kw_fuzz(screen_units SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/screen_units_fuzz.cpp LIBS kwscreenengine_objects)
