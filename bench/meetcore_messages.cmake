# Conference messages between two client cores through the loopback conference server (a handclap, a roll-call
# answer), with the bare message of conference_meeting.cpp linked in as its reference (run both:
# --benchmark_filter='BM_ConfMessageRoundTrip/2$|BM_MeetCore').
find_package(Threads REQUIRED)
if(TARGET kwmeetcore AND TARGET kwconfserverlib)
  kw_bench(meetcore_messages SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_messages.cpp
           ${CMAKE_CURRENT_SOURCE_DIR}/conference_meeting.cpp LIBS kwmeetcore kwconfserverlib kwconfsess Threads::Threads)
endif()
