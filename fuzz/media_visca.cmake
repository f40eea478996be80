# The camera control tool's reply reader over arbitrary line bytes; the engine exports nothing by name, so the target
# links its objects, as its tests do.
kw_fuzz(media_visca SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_visca_fuzz.cpp LIBS DravoVideo_objects dravort)
