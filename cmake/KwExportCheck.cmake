# kw_export_check(): for every shared library of kw_library with public headers, the program kw_export_check_<name>
# (part of every build) takes the address of each function and object those headers declare for other libraries
# and links against lib<name>.so alone, as a user of the library would (cmake/KwExportCheck.py says what counts).
# A missing export fails the build with an undefined reference; the tests link the libraries' objects and cannot
# see one. Each program is one generated file of symbol names and compiles in a moment.
function(kw_export_check)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  get_property(libraries GLOBAL PROPERTY KW_LIBRARIES)
  set(dir ${CMAKE_BINARY_DIR}/kw-export-check)
  foreach(name IN LISTS libraries)
    set(code ${name})
    if(TARGET ${name}_objects)
      get_target_property(objects_of ${name}_objects KW_OBJECTS_OF)
      if(objects_of STREQUAL name)
        set(code ${name}_objects)
      endif()
    endif()
    kw_public_headers(${code} headers)
    if(NOT headers)
      continue()
    endif()
    list(JOIN headers "\n" text)
    file(CONFIGURE OUTPUT ${dir}/${name}.headers CONTENT "${text}\n" @ONLY)
    set(src ${dir}/${name}.cpp)
    add_custom_command(OUTPUT ${src}
                       COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/KwExportCheck.py ${src} ${name}
                               ${dir}/${name}.headers $<TARGET_OBJECTS:${code}>
                       DEPENDS ${CMAKE_SOURCE_DIR}/cmake/KwExportCheck.py ${dir}/${name}.headers ${headers}
                               $<TARGET_OBJECTS:${code}>
                       COMMENT "Exports of lib${name}.so" COMMAND_EXPAND_LISTS VERBATIM)
    set(check kw_export_check_${name})
    add_executable(${check} ${src})
    # The library's file alone: not its target, whose usage requirements may bring its objects along.
    target_link_libraries(${check} PRIVATE $<TARGET_FILE:${name}>)
    target_link_options(${check} PRIVATE -Wl,-rpath-link,${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
    add_dependencies(${check} ${name})
    set_target_properties(${check} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${dir} BUILD_RPATH ${CMAKE_LIBRARY_OUTPUT_DIRECTORY})
    if(KW_BUILD_TESTS)
      add_test(NAME KwExports.${name} COMMAND ${check})
      # The libraries log from the moment they load: into the build's folder, as the tests do.
      set_tests_properties(KwExports.${name} PROPERTIES ENVIRONMENT "KW_APPDATA_DIR=${CMAKE_BINARY_DIR}/test-appdata")
    endif()
  endforeach()
  if(KW_BUILD_TESTS)
    add_test(NAME KwExports.CheckFailsOnAMissingExport
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/tests/KwExportCheckTest.py ${CMAKE_CXX_COMPILER})
    set_tests_properties(KwExports.CheckFailsOnAMissingExport PROPERTIES ENVIRONMENT
                         "KW_TEST_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch")
  endif()
endfunction()
