# The voice engine's paths beside what they wrap: the audio engine's back end through IVoiceEngine beside the audio
# engine called directly, and the voice kit's step beside its codec called directly.
find_library(KW_BENCH_VOICE_SPEEX speex)
if(TARGET kwvoip_objects AND KW_BENCH_VOICE_SPEEX)
  kw_bench(voice_paths SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/voice_paths.cpp
           LIBS kwvoip_objects kwframework kwvoicekit dravort DravoAudio_interface kwsound ${KW_BENCH_VOICE_SPEEX})
  add_dependencies(voice_paths DravoAudio)
endif()
