# The application units: one target per family reader (each with its seed inputs in fuzz/corpus/apppdu_<family>
# and a 64 MB allocation limit in fuzz/corpus/apppdu_<family>.options).
foreach(t av conf chat ft qa ds polling pollmodel archive)
  kw_fuzz(apppdu_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/apppdu_${t}_fuzz.cpp LIBS QuenSessionCommon)
endforeach()
