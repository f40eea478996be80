# The voice component's packet paths beside memcpy of the copies they must make (over the test doubles).
if(TARGET kwtestavdoubles)
  kw_bench(av_voice_paths SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/av_voice_paths.cpp
           LIBS kwav_objects kwtestavdoubles kwmeetctl_objects wideuilib_gdishared_objects)
endif()
