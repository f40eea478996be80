# The voice engine's entry for received packets, over both back ends (its objects, as its tests link them).
kw_fuzz(voice_receive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/voice_receive_fuzz.cpp
        LIBS kwvoip_objects kwframework kwvoicekit dravort DravoAudio_interface kwsound)
add_dependencies(fuzz_voice_receive DravoAudio)
