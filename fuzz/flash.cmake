# The Flash control stand-in's movie header reader over arbitrary bytes.
kw_fuzz(flash_swfheader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/flash_swfheader_fuzz.cpp LIBS kwflash)
