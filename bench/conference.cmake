# The conference client on the loopback conference server: join time and the conference-message round trip for 1
# and 50 clients, beside plain blocking-socket references (a connect plus one exchange; an echo fanned out).
find_package(Threads REQUIRED)
if(TARGET kwconfserverlib)
  kw_bench(conference_meeting SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/conference_meeting.cpp
           LIBS kwconfserverlib kwconfsess Threads::Threads)
endif()
