# The voice component's received session data and units, over the recording voice engine and the session and
# container doubles (its objects, as its tests link them).
if(TARGET kwtestavdoubles)
  kw_fuzz(av_voice_receive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/av_voice_receive_fuzz.cpp
          LIBS kwav_objects kwtestavdoubles kwmeetctl_objects wideuilib_gdishared_objects)
endif()
# The video component's received units over the recording video engine (its test double, header only).
if(TARGET kwtestavdoubles)
  kw_fuzz(av_video_receive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/av_video_receive_fuzz.cpp
          LIBS kwav_objects kwtestavdoubles kwmeetctl_objects wideuilib_gdishared_objects)
  if(TARGET fuzz_av_video_receive)
    target_include_directories(fuzz_av_video_receive PRIVATE
                               ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/AV/avComponent/tests)
  endif()
endif()
# Resource and channel updates as the session reports them to the video component, over the same doubles.
if(TARGET kwtestavdoubles)
  kw_fuzz(av_video_updates SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/av_video_updates_fuzz.cpp
          LIBS kwav_objects kwtestavdoubles kwmeetctl_objects wideuilib_gdishared_objects)
  if(TARGET fuzz_av_video_updates)
    target_include_directories(fuzz_av_video_updates PRIVATE
                               ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/AV/avComponent/tests)
  endif()
endif()
