# The attendee list model: a roster of 1,000 users (an add burst, then modifies, then removals), time per update
# beside a std::map keyed the same way.
if(TARGET kwmeetcore)
  kw_bench(meetcore_roster SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_roster.cpp LIBS kwmeetcore)
endif()
