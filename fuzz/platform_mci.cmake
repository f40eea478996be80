# The MCI length readers over arbitrary files: a WAVE header's chunks and a MIDI file's tracks and tempo map.
kw_fuzz(platform_mci SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/platform_mci_fuzz.cpp LIBS kwsound)
