# The meeting parameter file's reader over arbitrary files.
kw_fuzz(meetcore_paramfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_paramfile_fuzz.cpp LIBS kwmeetcore)
