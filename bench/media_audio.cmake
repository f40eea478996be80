# The audio engine's codec wrappers beside the raw codec libraries they wrap, and G.711 beside libavcodec's
# encoder and decoder; the echo canceller and noise suppression of the record chain beside raw speexdsp and webrtc's
# audio processing.
find_library(KW_BENCH_AUDIO_AVCODEC avcodec)
find_library(KW_BENCH_AUDIO_AVUTIL avutil)
find_path(KW_BENCH_AUDIO_AVCODEC_INCLUDE libavcodec/avcodec.h)
find_library(KW_BENCH_AUDIO_SPEEX speex)
find_library(KW_BENCH_AUDIO_SPEEXDSP speexdsp)
find_library(KW_BENCH_AUDIO_BCG729 bcg729)
if(TARGET DravoAudio_objects AND KW_BENCH_AUDIO_AVCODEC AND KW_BENCH_AUDIO_AVUTIL AND KW_BENCH_AUDIO_AVCODEC_INCLUDE)
  kw_bench(media_audio_codecs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_audio_codecs.cpp
           LIBS DravoAudio_objects dravort kwsound ${KW_BENCH_AUDIO_SPEEX} ${KW_BENCH_AUDIO_BCG729}
                ${KW_BENCH_AUDIO_AVCODEC} ${KW_BENCH_AUDIO_AVUTIL})
else()
  message(WARNING "media_audio_codecs bench left out: libavcodec-dev is needed")
endif()
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(KW_BENCH_WEBRTC_APM QUIET IMPORTED_TARGET webrtc-audio-processing)
endif()
if(TARGET DravoAudio_objects AND KW_BENCH_WEBRTC_APM_FOUND)
  kw_bench(media_audio_echo SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_audio_echo.cpp
           LIBS DravoAudio_objects dravort kwsound ${KW_BENCH_AUDIO_SPEEXDSP} PkgConfig::KW_BENCH_WEBRTC_APM)
else()
  message(WARNING "media_audio_echo bench left out: libwebrtc-audio-processing-dev is needed")
endif()
if(TARGET DravoAudio_objects AND KW_BENCH_AUDIO_SPEEXDSP)
  kw_bench(media_audio_jitter SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_audio_jitter.cpp
           LIBS DravoAudio_objects dravort kwsound ${KW_BENCH_AUDIO_SPEEXDSP})
  # The network traces are the engine's tests' own.
  target_include_directories(media_audio_jitter PRIVATE ${PROJECT_SOURCE_DIR}/src/media/audio/Engine/tests)
endif()
find_library(KW_BENCH_AUDIO_SPANDSP spandsp)
find_path(KW_BENCH_AUDIO_SPANDSP_INCLUDE spandsp/plc.h)
if(TARGET DravoAudio_objects AND KW_BENCH_AUDIO_SPANDSP AND KW_BENCH_AUDIO_SPANDSP_INCLUDE)
  kw_bench(media_audio_conceal SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_audio_conceal.cpp
           LIBS DravoAudio_objects dravort kwsound ${KW_BENCH_AUDIO_SPANDSP})
else()
  message(WARNING "media_audio_conceal bench left out: libspandsp-dev is needed")
endif()
if(TARGET DravoAudio_objects)
  kw_bench(media_audio_mix SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_audio_mix.cpp
           LIBS DravoAudio_objects dravort kwsound)
endif()
