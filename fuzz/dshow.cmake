# The media objects: the WMA decoder over arbitrary frames, and type negotiation over arbitrary formats.
kw_fuzz(dshow_wmadecode SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dshow_wmadecode_fuzz.cpp LIBS kwdshow)
kw_fuzz(dshow_types SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dshow_types_fuzz.cpp LIBS kwdshow)
