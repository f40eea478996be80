# Server data units (type 119) beside a plain memcpy of the same payload.
kw_bench(session_units SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/session_units.cpp LIBS QuenSessionCommon)
