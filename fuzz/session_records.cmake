# Every decoder of the session records, identifiers and the byte stream, plus the outgoing package buffers.
kw_fuzz(session_records SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/session_records_fuzz.cpp LIBS QuenSessionCommon)
