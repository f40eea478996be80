# Log archives: CLogZipper packing 50 MB of log lines beside zlib's own deflate at the same level.
find_package(ZLIB REQUIRED)
kw_bench(diagnose_zip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/diagnose_zip.cpp LIBS KWDiagnose kwplatform ZLIB::ZLIB)
