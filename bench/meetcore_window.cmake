# The client core from LaunchConf to its meeting window shown, with the bare join of conference_meeting.cpp linked in
# as its reference (run both: --benchmark_filter='BM_ConfJoin/1$|BM_LaunchConfToWindow').
find_package(Threads REQUIRED)
if(TARGET kwmeetcore AND TARGET kwconfserverlib)
  kw_bench(meetcore_window SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_window.cpp
           ${CMAKE_CURRENT_SOURCE_DIR}/conference_meeting.cpp LIBS kwmeetcore kwconfserverlib kwconfsess Threads::Threads)
endif()
