# One helper per kind of target. Sources are the .cpp files of the folder (tests/ and bench/ excluded),
# so adding a class means adding its .h/.cpp pair and nothing else.

# kw_library(<name> [FOLDER dir] [PUBLIC libs...] [PRIVATE libs...] [INCLUDES dirs...] [EXTRA_SOURCES files...])
# Builds lib<name>.so from the .cpp files of the current folder. PUBLIC include dir is the folder itself.
function(kw_library name)
  cmake_parse_arguments(KW "" "" "PUBLIC;PRIVATE;INCLUDES;EXTRA_SOURCES;EXCLUDE" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(ex IN LISTS KW_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  add_library(${name} SHARED ${srcs} ${KW_EXTRA_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${KW_INCLUDES})
  target_link_libraries(${name} PUBLIC ${KW_PUBLIC} PRIVATE ${KW_PRIVATE})
  string(TOUPPER ${name} up)
  target_compile_definitions(${name} PRIVATE KW_BUILDING_${up}=1)
  # clang's sanitizer runtime lives in the executables of the fuzz build, so libraries leave those symbols open.
  if(NOT KW_BUILD_FUZZ)
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY KW_LIBRARIES ${name})
endfunction()

# kw_program(<name> SOURCES files... [LIBS libs...])
function(kw_program name)
  cmake_parse_arguments(KW "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KW_SOURCES})
  target_link_libraries(${name} PRIVATE ${KW_LIBS})
endfunction()

# kw_test(<name> SOURCES files... [LIBS libs...] [TIMEOUT seconds] [GMOCK])
# One test program; every TEST is its own CTest case and runs in its own process, which suits
# process-wide singletons that cannot be re-created.
function(kw_test name)
  if(NOT KW_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(KW "GMOCK" "TIMEOUT" "SOURCES;LIBS" ${ARGN})
  if(NOT KW_TIMEOUT)
    set(KW_TIMEOUT 60)
  endif()
  add_executable(${name} ${KW_SOURCES})
  # The test support brings the one main and the shared helpers.
  target_link_libraries(${name} PRIVATE ${KW_LIBS} kwtestsupport)
  # gmock only where a test uses it: its headers are the heaviest part of a test's compile.
  if(KW_GMOCK)
    target_link_libraries(${name} PRIVATE GTest::gmock)
  endif()
  # Tests run through env so that they see the build's folders and keep their files (logs, settings) inside it.
  # The folder must exist, or the log falls back to a folder outside the build.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-appdata)
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;KW_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/bin;KW_APPDATA_DIR=${CMAKE_BINARY_DIR}/test-appdata")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES TIMEOUT ${KW_TIMEOUT})
endfunction()

# kw_bench(<name> SOURCES files... [LIBS libs...])
function(kw_bench name)
  cmake_parse_arguments(KW "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${KW_SOURCES})
  target_link_libraries(${name} PRIVATE ${KW_LIBS} benchmark::benchmark)
endfunction()

# Layering: an include may not reach upwards. Checked at configure time over the source tree.
function(kw_layer_check)
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${CMAKE_SOURCE_DIR} -P ${CMAKE_SOURCE_DIR}/cmake/KwLayerCheck.cmake
                  RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "include layering check failed")
  endif()
endfunction()
