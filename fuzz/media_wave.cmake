# The media base library's WAVE reader over arbitrary files: the reader and the RIFF layer under it are compiled
# into the target (their copies win over the libraries'), so the fuzzer sees their branches.
kw_fuzz(media_wave SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_wave_fuzz.cpp
        ${PROJECT_SOURCE_DIR}/src/media/zrbase/Source/ZrWaveFile.cpp ${PROJECT_SOURCE_DIR}/src/platform/core/KwPlatformMmio.cpp
        LIBS zrbase kwplatform)
