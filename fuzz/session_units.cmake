# The conference server unit factory over arbitrary received messages.
kw_fuzz(session_units SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/session_units_fuzz.cpp LIBS QuenSessionCommon)
