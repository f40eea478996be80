# The meeting window's attendee list with 500 attendees redrawn, beside a plain report list view with the same rows.
if(TARGET kwmeetcore)
  kw_bench(meetcore_redraw SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_redraw.cpp LIBS kwmeetcore)
endif()
