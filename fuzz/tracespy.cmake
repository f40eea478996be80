# The log keeper's reading of log names and date tags.
kw_fuzz(tracespy_names SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tracespy_names_fuzz.cpp LIBS tracespy)
