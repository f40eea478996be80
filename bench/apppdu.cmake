# The video data unit (64 KiB packet) encoded and decoded, beside a memcpy of its payload.
kw_bench(apppdu_units SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/apppdu_units.cpp LIBS QuenSessionCommon)
