# The voice component's received session data and units, over the recording voice engine and the session and
# container doubles (its objects, as its tests link them).
if(TARGET kwtestavdoubles)
  kw_fuzz(av_voice_receive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/av_voice_receive_fuzz.cpp
          LIBS kwav_objects kwtestavdoubles kwmeetctl_objects wideuilib_gdishared_objects)
endif()
