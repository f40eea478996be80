# The audio engine's readers of received bytes: the RTP header view and each decoder plug-in. The engine exports
# nothing by name, so the targets link its objects, as its tests do.
foreach(reader IN ITEMS rtp wideband g729 g711 jitter)
  kw_fuzz(media_audio_${reader} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_audio_${reader}_fuzz.cpp
          LIBS DravoAudio_objects dravort)
endforeach()
# The whole receiving path of a running engine, on the test sound devices.
kw_fuzz(media_audio_receive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_audio_receive_fuzz.cpp
        LIBS DravoAudio_objects dravort kwsound)
