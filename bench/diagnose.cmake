# Log archives: CLogZipper packing 50 MB of log lines beside zlib's own deflate at the same level.
find_package(ZLIB REQUIRED)
kw_bench(diagnose_zip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/diagnose_zip.cpp LIBS KWDiagnose kwplatform ZLIB::ZLIB)

# From a fault to the end of the process with the report written, beside the same fault ended by the default action.
kw_bench(diagnose_crash SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/diagnose_crash.cpp)
add_executable(diagnose_crash_child ${CMAKE_CURRENT_SOURCE_DIR}/diagnose_crash_child.cpp)
# The window layer registers from its start-up (the crash box's answer comes from its script): kept linked.
target_link_options(diagnose_crash_child PRIVATE -Wl,--no-as-needed)
target_link_libraries(diagnose_crash_child PRIVATE KWDiagnose kwuser)
target_compile_options(diagnose_crash_child PRIVATE -fno-omit-frame-pointer)
add_dependencies(diagnose_crash diagnose_crash_child)
