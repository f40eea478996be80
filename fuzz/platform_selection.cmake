# The X11 presenter's reading of another program's selection as clipboard text.
kw_fuzz(platform_selection SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_selection_fuzz.cpp LIBS kwx11)
