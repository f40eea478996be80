# The private-profile reader and writer over arbitrary files.
kw_fuzz(platform_profile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_profile_fuzz.cpp LIBS kwplatform)
