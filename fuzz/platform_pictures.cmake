# The drawing layer's BMP and ICO / CUR readers over arbitrary files.
kw_fuzz(platform_pictures SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_pictures_fuzz.cpp LIBS kwgdi)
