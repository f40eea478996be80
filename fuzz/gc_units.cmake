# The global controller's unit decoder over arbitrary answers of a controller.
kw_fuzz(gc_units SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gc_units_fuzz.cpp LIBS kwconfsess)
