# One helper per kind of target. Sources are the .cpp files of the folder (tests/ and bench/ excluded),
# so adding a class means adding its .h/.cpp pair and nothing else.

# kw_library(<name> [PUBLIC libs...] [PRIVATE libs...] [INCLUDES dirs...] [EXTRA_SOURCES files...] [EXCLUDE files...]
#            [INTERNAL headers...] [UNITY | NO_UNITY] [ALONE files...] [OBJECTS] [FOLDERS dirs...])
# Builds lib<name>.so from the .cpp files of the current folder and of its FOLDERS (subfolders by family, whose
# headers are included as "family/X.h" over the one include path of the folder). Its public headers (FILE_SET HEADERS) are the .h
# files of the folder and of the INCLUDES folders, less the INTERNAL ones and the ...ForTesting.h ones: other
# libraries may not include those (KwLayers.IncludesStayInTheLinkClosure), the library's own files and its tests may.
# Headers no other target may see at all live in the folder's internal/ subfolder, included as "internal/X.h" from
# the library's own files: no include path names that folder, and the include check rejects "internal/X.h" from a
# target made outside the library's folder (its objects and tests are made there) and from the library's public
# headers (INTERNAL headers beside the public ones are kept off by the include check only, and tests reach them). With KW_LIBRARY_UNITY (and always with
# UNITY) the sources compile in batches of KW_UNITY_BATCH, since the headers they share cost more than most files; ALONE
# files stay out of the batches and NO_UNITY keeps every file apart (each caller says why: names at file scope that
# clash, or system headers that the platform's own declarations may not meet).
# OBJECTS builds the code as <name>_objects first, for tests to link in place of the shared library: a test that
# links a library's objects must not also load that library through another one (KwLayers.EachLibraryOnceInAProcess),
# so its code and singletons exist once in the process.
function(kw_library name)
  cmake_parse_arguments(KW "UNITY;NO_UNITY;OBJECTS" "" "PUBLIC;PRIVATE;INCLUDES;EXTRA_SOURCES;EXCLUDE;INTERNAL;ALONE;FOLDERS"
                        ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  foreach(sub IN LISTS KW_FOLDERS)
    file(GLOB more CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/${sub}/*.c)
    list(APPEND srcs ${more})
  endforeach()
  foreach(ex IN LISTS KW_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "/${ex}$")
  endforeach()
  list(APPEND srcs ${KW_EXTRA_SOURCES})
  set(unity_warnings "")
  if(KW_UNITY OR (KW_LIBRARY_UNITY AND NOT KW_NO_UNITY))
    set(alone "")
    foreach(f IN LISTS KW_ALONE)
      list(FILTER srcs EXCLUDE REGEX "/${f}$")
      list(APPEND alone ${CMAKE_CURRENT_SOURCE_DIR}/${f})
    endforeach()
    kw_unity_batch(${name} batch)
    kw_unity_sources(srcs ${name} ${batch} ${srcs})
    list(APPEND srcs ${alone})
    # Every file is an included one there, so g++ takes a type in an anonymous namespace for one in a header.
    set(unity_warnings $<$<AND:$<COMPILE_LANGUAGE:CXX>,$<CXX_COMPILER_ID:GNU>>:-Wno-subobject-linkage>)
  endif()
  if(KW_OBJECTS)
    # The code as objects that tests link directly (reaching classes the library does not export); the shared
    # library is those objects, and hands their usage requirements on.
    set(code ${name}_objects)
    add_library(${code} OBJECT ${srcs})
    add_library(${name} SHARED)
    target_link_libraries(${name} PUBLIC ${code})
    set_property(TARGET ${code} PROPERTY KW_OBJECTS_OF ${name})
  else()
    set(code ${name})
    add_library(${name} SHARED ${srcs})
  endif()
  # One header set per folder (the sets' folders may not nest).
  set(n 0)
  foreach(dir IN ITEMS ${CMAKE_CURRENT_SOURCE_DIR} ${KW_INCLUDES})
    file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
    if(n EQUAL 0)
      foreach(sub IN LISTS KW_FOLDERS)
        file(GLOB more CONFIGURE_DEPENDS ${dir}/${sub}/*.h)
        list(APPEND headers ${more})
      endforeach()
    endif()
    foreach(in IN LISTS KW_INTERNAL)
      list(FILTER headers EXCLUDE REGEX "/${in}$")
    endforeach()
    # Test seams live in ...ForTesting.h headers: for the library and its tests only.
    list(FILTER headers EXCLUDE REGEX "ForTesting\\.h$")
    if(n EQUAL 0)
      target_sources(${code} PUBLIC FILE_SET HEADERS BASE_DIRS ${dir} FILES ${headers})
    else()
      target_sources(${code} PUBLIC FILE_SET kw_headers_${n} TYPE HEADERS BASE_DIRS ${dir} FILES ${headers})
    endif()
    math(EXPR n "${n} + 1")
  endforeach()
  target_include_directories(${code} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_compile_options(${code} PRIVATE ${unity_warnings})
  set(header_dirs ${KW_INCLUDES})
  foreach(sub IN LISTS KW_FOLDERS)
    list(APPEND header_dirs ${CMAKE_CURRENT_SOURCE_DIR}/${sub})
  endforeach()
  if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/internal)
    # Its headers are the library's own (for the include check: not in its public set, so internal).
    list(APPEND header_dirs ${CMAKE_CURRENT_SOURCE_DIR}/internal)
  endif()
  set_property(TARGET ${code} PROPERTY KW_HEADER_DIRS ${header_dirs})
  target_link_libraries(${code} PUBLIC ${KW_PUBLIC} PRIVATE ${KW_PRIVATE})
  kw_library_pch(${code})
  string(TOUPPER ${name} up)
  target_compile_definitions(${code} PRIVATE KW_BUILDING_${up}=1)
  # clang's sanitizer runtime lives in the executables (fuzz and sanitizer builds), so libraries leave those
  # symbols open there; the plain build keeps the check.
  if(NOT KW_BUILD_FUZZ AND NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_BUILD_TYPE MATCHES "^(Asan|Tsan)$"))
    target_link_options(${name} PRIVATE -Wl,--no-undefined)
  endif()
  set_property(GLOBAL APPEND PROPERTY KW_LIBRARIES ${name})
endfunction()

# With KW_LIBRARY_PCH (clang only: the sanitizer builds) the libraries' C++ code shares one precompiled header of the
# standard headers most files include, a seventh of a library unit's compile under Asan. clang takes a header only
# from a compile of the same code-generation options, so the fuzzer's coverage gets a header of its own
# (kw_fuzz_coverage switches those targets to it), and a file with options of its own compiles without one. The
# header is forced into every file, so a file that forgets one of these includes still builds here: the gcc build,
# which every landing makes, has none and catches it.
set(KW_LIBRARY_PCH_HEADERS <algorithm> <atomic> <cctype> <cerrno> <chrono> <climits> <cmath> <condition_variable>
    <cstddef> <cstdint> <cstdio> <cstdlib> <cstring> <deque> <fstream> <functional> <iterator> <list> <map> <memory>
    <mutex> <new> <set> <sstream> <string> <thread> <unordered_map> <utility> <vector>)
# kw_shared_pch(<name> <kind> [options...] [HEADERS headers...]): a target whose only job is the precompiled header of
# those headers and KW_LIBRARY_PCH_HEADERS, built as a <kind> (OBJECT for library code, EXECUTABLE for programs) with
# the given compile options; others reuse it.
function(kw_shared_pch name kind)
  if(TARGET ${name})
    return()
  endif()
  cmake_parse_arguments(KW "" "" "HEADERS" ${ARGN})
  file(WRITE ${CMAKE_BINARY_DIR}/${name}.cpp "int main()\n{\n    return 0;\n}\n")
  if(kind STREQUAL "EXECUTABLE")
    add_executable(${name} EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/${name}.cpp)
  else()
    add_library(${name} OBJECT EXCLUDE_FROM_ALL ${CMAKE_BINARY_DIR}/${name}.cpp)
  endif()
  # C++ only (the libraries' C files go without): each header in a condition on the language, its closing bracket
  # written as $<ANGLE-R> so that it does not end the condition.
  set(headers "")
  foreach(h IN LISTS KW_HEADERS KW_LIBRARY_PCH_HEADERS)
    string(REPLACE ">" "$<ANGLE-R>" h "${h}")
    list(APPEND headers "$<$<COMPILE_LANGUAGE:CXX>:${h}>")
  endforeach()
  target_precompile_headers(${name} PRIVATE ${headers})
  target_compile_options(${name} PRIVATE ${KW_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${KW_TEST_LAUNCHER}")
endfunction()
# kw_library_pch(<target> [EXECUTABLE]): the library code's shared header for the target (a program's: one built as
# a program's code); its sources with compile options of their own (set in the folder after the target, so looked
# at once the folder is done) go without it.
function(kw_library_pch t)
  if(NOT KW_LIBRARY_PCH OR NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    return()
  endif()
  if("${ARGV1}" STREQUAL "EXECUTABLE")
    set(pch kw_program_pch)
    set(kind EXECUTABLE)
  else()
    set(pch kw_library_pch)
    set(kind OBJECT)
  endif()
  kw_shared_pch(${pch} ${kind})
  set_target_properties(${t} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM ${pch}
                        CXX_COMPILER_LAUNCHER "${KW_TEST_LAUNCHER}")
  # A deferred call's arguments are read when it runs: the name goes in as text.
  cmake_language(EVAL CODE "cmake_language(DEFER CALL kw_library_pch_exceptions [[${t}]])")
endfunction()
function(kw_library_pch_exceptions t)
  get_target_property(srcs ${t} SOURCES)
  foreach(src IN LISTS srcs)
    get_source_file_property(opts ${src} COMPILE_OPTIONS)
    # A batch's include path of the tree's top (kw_unity_sources) is no option of code generation.
    list(REMOVE_ITEM opts -iquote ${CMAKE_SOURCE_DIR})
    if(opts)
      set_source_files_properties(${src} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()

# The targets whose files, sixteen to a batch, meet names of each other's at file scope (constants, helpers and test
# fixtures of one name in two files): batches of 8 keep them apart.
set(KW_UNITY_BATCH_8 kwplatform kwframework kwgdi wideuilib dravort kwmeetcore kwframework_tests kwmeetcore_tests
    upgrader_tests)
# kw_unity_batch(<name> <out>): the files per batch of a target.
function(kw_unity_batch name out)
  if(name IN_LIST KW_UNITY_BATCH_8)
    set(${out} 8 PARENT_SCOPE)
  else()
    set(${out} ${KW_UNITY_BATCH} PARENT_SCOPE)
  endif()
endfunction()

# kw_unity_sources(<out> <name> <batch> files...): the C++ files in batches of <batch>, as generated sources that
# include them by paths from the top of the tree, found through -iquote of that folder (other files pass through).
# The compiler cache keys on a batch's text: CMake's own unity sources name the files by absolute path, so every other
# checkout compiled each batch again, and paths relative to the batch differ with the build folder's place.
function(kw_unity_sources out name batch)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name}.unity)
  set(result "")
  set(batches "")
  set(text "")
  set(count 0)
  set(n 0)
  foreach(f IN LISTS ARGN)
    if(f MATCHES "^\\$<" OR f MATCHES "^${CMAKE_BINARY_DIR}/")
      # Objects of another target and generated files pass through as they are.
      list(APPEND result ${f})
      continue()
    endif()
    get_filename_component(abs ${f} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    if(NOT abs MATCHES "\\.(cpp|cc|cxx)$")
      list(APPEND result ${abs})
      continue()
    endif()
    # Code for an instruction set keeps its small vector helpers per file, under the file's own target options (the
    # intrinsics' header included directly or through a header of its own, such as internal/DrAvx512Intrinsics.h).
    file(STRINGS ${abs} intrinsics LIMIT_COUNT 1 REGEX "^#include [<\"][A-Za-z0-9/]*[Ii]ntrin[a-z]*\\.h[>\"]")
    if(intrinsics)
      list(APPEND result ${abs})
      continue()
    endif()
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${abs})
    string(APPEND text "#include \"${rel}\"\n")
    math(EXPR count "${count} + 1")
    if(count EQUAL batch)
      file(CONFIGURE OUTPUT ${dir}/batch_${n}.cxx CONTENT "${text}" @ONLY)
      list(APPEND result ${dir}/batch_${n}.cxx)
      list(APPEND batches ${dir}/batch_${n}.cxx)
      math(EXPR n "${n} + 1")
      set(text "")
      set(count 0)
    endif()
  endforeach()
  if(count GREATER 0)
    file(CONFIGURE OUTPUT ${dir}/batch_${n}.cxx CONTENT "${text}" @ONLY)
    list(APPEND result ${dir}/batch_${n}.cxx)
    list(APPEND batches ${dir}/batch_${n}.cxx)
  endif()
  set_source_files_properties(${batches} PROPERTIES COMPILE_OPTIONS "-iquote;${CMAKE_SOURCE_DIR}")
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# kw_headers(<name> HEADERS files... [PUBLIC libs...]): the header face of sources that several libraries carry;
# the headers' folder reaches only the targets that link it.
function(kw_headers name)
  cmake_parse_arguments(KW "" "" "HEADERS;PUBLIC" ${ARGN})
  add_library(${name} INTERFACE)
  target_sources(${name} INTERFACE FILE_SET HEADERS BASE_DIRS ${CMAKE_CURRENT_SOURCE_DIR} FILES ${KW_HEADERS})
  target_link_libraries(${name} INTERFACE ${KW_PUBLIC})
endfunction()

# kw_objects(<name> SOURCES files... [PUBLIC libs...] [PRIVATE libs...]): sources that several libraries build into
# themselves, compiled once; each library that links it PRIVATE carries its own hidden copy.
function(kw_objects name)
  cmake_parse_arguments(KW "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} OBJECT ${KW_SOURCES})
  target_link_libraries(${name} PUBLIC ${KW_PUBLIC} PRIVATE ${KW_PRIVATE})
  kw_library_pch(${name})
endfunction()

# kw_public_headers(<target> <out>): every header of the target's header sets.
function(kw_public_headers t out)
  set(all "")
  get_target_property(sets ${t} HEADER_SETS)
  if(NOT sets)
    set(sets "")
  endif()
  foreach(set IN LISTS sets)
    if(set STREQUAL "HEADERS")
      get_target_property(hs ${t} HEADER_SET)
    else()
      get_target_property(hs ${t} HEADER_SET_${set})
    endif()
    if(hs)
      list(APPEND all ${hs})
    endif()
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

# kw_header_check(): the target kw_header_check compiles every public header alone (one generated source each), so
# a header that leans on what its includer happened to include first fails there.
function(kw_header_check)
  kw_collect_targets(${CMAKE_SOURCE_DIR} all)
  add_custom_target(kw_header_check)
  set(done "")
  foreach(t IN LISTS all)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "EXECUTABLE" OR type STREQUAL "UTILITY")
      continue()
    endif()
    kw_public_headers(${t} headers)
    set(srcs "")
    foreach(h IN LISTS headers)
      if(h IN_LIST done)
        continue()
      endif()
      list(APPEND done ${h})
      file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${h})
      set(src ${CMAKE_BINARY_DIR}/kw-header-check/${rel}.cpp)
      if(NOT EXISTS ${src})
        file(WRITE ${src} "#include \"${h}\"\n")
      endif()
      list(APPEND srcs ${src})
    endforeach()
    if(srcs)
      add_library(${t}_header_check OBJECT EXCLUDE_FROM_ALL ${srcs})
      target_link_libraries(${t}_header_check PRIVATE ${t})
      add_dependencies(kw_header_check ${t}_header_check)
    endif()
  endforeach()
endfunction()

# kw_fuzz_coverage(): the fuzzer's coverage for the code of the fuzz targets' link closure (their libraries, those
# libraries' objects and the object libraries built into them) and for nothing else: about a fifth of a unit's compile
# time, spent only where a fuzzer reads it.
function(kw_fuzz_coverage)
  kw_collect_targets(${CMAKE_SOURCE_DIR} all)
  set(todo "")
  foreach(t IN LISTS all)
    if(t MATCHES "^fuzz_")
      get_target_property(ls ${t} LINK_LIBRARIES)
      list(APPEND todo ${ls})
    endif()
  endforeach()
  set(seen "")
  while(todo)
    list(POP_FRONT todo l)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
    if(NOT TARGET "${l}" OR l IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${l})
    get_target_property(imported ${l} IMPORTED)
    get_target_property(type ${l} TYPE)
    if(imported)
      continue()
    endif()
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      target_compile_options(${l} PRIVATE -fsanitize=fuzzer-no-link)
      get_target_property(pch ${l} PRECOMPILE_HEADERS_REUSE_FROM)
      if(pch STREQUAL "kw_library_pch")
        kw_shared_pch(kw_library_pch_coverage OBJECT -fsanitize=fuzzer-no-link)
        set_property(TARGET ${l} PROPERTY PRECOMPILE_HEADERS_REUSE_FROM kw_library_pch_coverage)
      endif()
      get_target_property(ls ${l} LINK_LIBRARIES)
      if(ls)
        list(APPEND todo ${ls})
      endif()
      get_target_property(srcs ${l} SOURCES)
      foreach(src IN LISTS srcs)
        if(src MATCHES "^\\$<TARGET_OBJECTS:([^>]+)>$")
          list(APPEND todo ${CMAKE_MATCH_1})
        endif()
      endforeach()
    endif()
    get_target_property(ls ${l} INTERFACE_LINK_LIBRARIES)
    if(ls)
      list(APPEND todo ${ls})
    endif()
  endwhile()
  message(STATUS "Fuzzer coverage: ${seen}")
endfunction()

# kw_program(<name> SOURCES files... [LIBS libs...])
function(kw_program name)
  cmake_parse_arguments(KW "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${KW_SOURCES})
  target_link_libraries(${name} PRIVATE ${KW_LIBS})
  kw_library_pch(${name} EXECUTABLE)
endfunction()

# With KW_TEST_PCH the test programs share one precompiled header (GoogleTest and the heavy standard headers), built
# once per build folder. g++ writes a different .gch each time (a few bytes of its own state), and ccache hashes the
# .gch into every compile that uses it, so the tests hit the cache only because ccache also caches the creation of the
# header itself (its sloppiness must ignore the header's defines and time stamps): a fresh build folder or clone takes
# the cached .gch, byte for byte, and then hits for every test.
set(KW_TEST_PCH_HEADERS <gtest/gtest.h> <algorithm> <atomic> <chrono> <condition_variable> <cstring> <functional>
    <map> <memory> <mutex> <set> <sstream> <string> <thread> <vector>)
if(KW_CCACHE)
  set(KW_TEST_LAUNCHER env CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
      ${KW_CCACHE})
endif()
# CMake hands clang the header as -Xclang -include -Xclang /absolute/path, which ccache neither understands nor makes
# relative to the checkout, so with clang every unit of the tests hashed the checkout's folder and a fresh clone missed.
# The driver's own -include and -include-pch are options ccache rewrites. The header's compile must not find its own
# output beside it (the driver would take header.pch for a precompiled prefix and chain the new header onto the old
# one), hence an extension the driver does not probe for; without its time stamp, a header taken from the cache is
# valid in a checkout whose files have other times. The header carries the text of the files it was made from: clang
# otherwise reads them back at their absolute paths, and a header taken from the cache named the folder of the
# checkout that made it, so once that checkout was gone every unit that missed the cache failed to compile.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  set(CMAKE_PCH_EXTENSION .kwpch)
  set(CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -emit-pch -Xclang -fno-pch-timestamp -Xclang
      -fmodules-embed-all-files -include <PCH_HEADER> -x c++-header)
  set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -include-pch <PCH_FILE>)
endif()
# g++ 12 loses the standard headers' system-header status inside a .gch, so warnings it would keep quiet there
# (std::string's inlined copies seen as overflowing) reach the tests; only these two, only for tests under it.
set(KW_TEST_PCH_OPTIONS $<$<CXX_COMPILER_ID:GNU>:-Wno-array-bounds;-Wno-stringop-overflow>)
# In the sanitizer builds the test programs' own code is not optimised: it compiles in a third of the time, and what
# most tests run hard is the libraries' code, which keeps the build's level. The shared header gets the same level.
# The files whose own code does the heavy work (references over every colour or every misalignment) are named in
# OPTIMIZED_FILES (a whole program: OPTIMIZED); a program's other files stay unoptimised.
set(KW_TEST_OPTIMIZE $<$<CONFIG:Asan,Tsan>:-O0>)
# Where the build also makes the fuzz targets, the tests' own code goes without the fuzzer's coverage.
set(KW_TEST_COVERAGE $<$<BOOL:${KW_BUILD_FUZZ}>:-fno-sanitize=fuzzer-no-link>)
# Under Asan the tests' own code keeps the address checks but not the undefined-behaviour ones, and carries no line
# tables: together they cost a fifth to a half of a test file's compile. The libraries keep both, and a failed
# expectation names its line anyway; a report in test code still names the function.
set(KW_TEST_SANITIZE $<$<CONFIG:Asan>:-fno-sanitize=undefined;-g0>)
function(kw_test_pch)
  if(TARGET kw_test_pch)
    return()
  endif()
  # A program like the tests, so the header is built with their flags (position-independent executable code).
  file(WRITE ${CMAKE_BINARY_DIR}/kw_test_pch.cpp "int main()\n{\n    return 0;\n}\n")
  add_executable(kw_test_pch ${CMAKE_BINARY_DIR}/kw_test_pch.cpp)
  target_link_libraries(kw_test_pch PRIVATE GTest::gtest)
  target_precompile_headers(kw_test_pch PRIVATE ${KW_TEST_PCH_HEADERS})
  target_compile_options(kw_test_pch PRIVATE ${KW_TEST_PCH_OPTIONS} ${KW_TEST_OPTIMIZE} ${KW_TEST_COVERAGE}
    ${KW_TEST_SANITIZE})
  set_target_properties(kw_test_pch PROPERTIES CXX_COMPILER_LAUNCHER "${KW_TEST_LAUNCHER}")
endfunction()

# kw_test(<name> SOURCES files... [LIBS libs...] [TIMEOUT seconds] [GMOCK] [OPTIMIZED | OPTIMIZED_FILES files...]
#         [COMPILE_OPTIONS opts...] [ALONE files...] [LOCK name] [SERIAL])
# One test program; every TEST is its own CTest case and runs in its own process, which suits process-wide
# singletons that cannot be re-created.
# With KW_TEST_UNITY its files compile in batches of KW_UNITY_BATCH (GoogleTest's headers cost more than most
# test files); ALONE files stay out of the batches (each caller says why: names at file scope that clash).
# A program with COMPILE_OPTIONS or OPTIMIZED builds a precompiled header of its own (the shared one suits the shared
# flags only).
# LOCK: its cases never run beside each other (they share fixed addresses or ports).
# SERIAL: its cases run with nothing else of the suite beside them (they load the whole machine and measure it).
function(kw_test name)
  if(NOT KW_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(KW "GMOCK;OPTIMIZED;SERIAL" "TIMEOUT;LOCK" "SOURCES;LIBS;COMPILE_OPTIONS;ALONE;OPTIMIZED_FILES" ${ARGN})
  if(NOT KW_TIMEOUT)
    set(KW_TIMEOUT 60)
  endif()
  if(KW_OPTIMIZED AND KW_OPTIMIZED_FILES)
    message(FATAL_ERROR "${name}: OPTIMIZED or OPTIMIZED_FILES, not both")
  endif()
  if(NOT CMAKE_BUILD_TYPE MATCHES "^(Asan|Tsan)$")
    # Only the sanitizer builds leave the tests' own code unoptimised.
    set(KW_OPTIMIZED_FILES "")
  endif()
  set(srcs ${KW_SOURCES})
  set(optimized ${KW_OPTIMIZED_FILES})
  if(KW_TEST_UNITY)
    set(batched ${KW_SOURCES})
    foreach(f IN LISTS KW_ALONE KW_OPTIMIZED_FILES)
      list(REMOVE_ITEM batched ${f})
    endforeach()
    kw_unity_batch(${name} batch)
    kw_unity_sources(srcs ${name} ${batch} ${batched})
    list(APPEND srcs ${KW_ALONE})
    if(KW_OPTIMIZED_FILES)
      kw_unity_sources(optimized ${name}_optimized ${batch} ${KW_OPTIMIZED_FILES})
      list(APPEND srcs ${optimized})
    endif()
  endif()
  if(optimized)
    # OPTIMIZED_FILES: only these files' own code does the heavy work, so only they keep the sanitizer builds' level
    # (-O1), outside the shared header, which carries the level of the rest.
    set_property(SOURCE ${optimized} APPEND PROPERTY COMPILE_OPTIONS $<$<CONFIG:Asan,Tsan>:-O1>)
    set_property(SOURCE ${optimized} PROPERTY SKIP_PRECOMPILE_HEADERS ON)
  endif()
  add_executable(${name} ${srcs})
  # The test support brings the one main and the shared helpers.
  target_link_libraries(${name} PRIVATE ${KW_LIBS} kwtestsupport)
  set_property(TARGET ${name} PROPERTY KW_IS_TEST ON)
  target_compile_options(${name} PRIVATE ${KW_TEST_COVERAGE} ${KW_TEST_SANITIZE})
  if(NOT KW_OPTIMIZED)
    target_compile_options(${name} PRIVATE ${KW_TEST_OPTIMIZE})
  endif()
  if(KW_COMPILE_OPTIONS)
    target_compile_options(${name} PRIVATE ${KW_COMPILE_OPTIONS})
  endif()
  if(KW_TEST_UNITY)
    # Every test file is an included one there, so g++ takes a fixture in an anonymous namespace for one in a header.
    target_compile_options(${name} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
  endif()
  if(KW_TEST_PCH)
    if(KW_COMPILE_OPTIONS OR KW_OPTIMIZED)
      target_precompile_headers(${name} PRIVATE ${KW_TEST_PCH_HEADERS})
    else()
      kw_test_pch()
      target_precompile_headers(${name} REUSE_FROM kw_test_pch)
    endif()
    target_compile_options(${name} PRIVATE ${KW_TEST_PCH_OPTIONS})
    set_target_properties(${name} PROPERTIES CXX_COMPILER_LAUNCHER "${KW_TEST_LAUNCHER}")
  endif()
  # gmock only where a test uses it: its headers are the heaviest part of a test's compile.
  if(KW_GMOCK)
    target_link_libraries(${name} PRIVATE GTest::gmock)
  endif()
  # Tests run through env so that they see the build's folders and keep their files (logs, settings) inside it.
  # The log makes the folder when it is missing; it is made here as well for tests that look into it first. Each
  # program has its own: every process of it writes a log file, and every start lists the log folder for its clean-up,
  # which one folder for the whole suite made a tenth or more of a test program's start.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-appdata/${name})
  # The folders go by the environment, not by definitions, so no compile names a checkout (KwTestFolders.h). The
  # cache folder too: a program the tests start (confhost) makes the user's cache folder, else under the home.
  set_target_properties(${name} PROPERTIES CROSSCOMPILING_EMULATOR
    "env;KW_TEST_BIN_DIR=${CMAKE_BINARY_DIR}/bin;KW_APPDATA_DIR=${CMAKE_BINARY_DIR}/test-appdata/${name};KW_CACHE_DIR=${CMAKE_BINARY_DIR}/test-cache;KW_TEST_SOURCE_DIR=${CMAKE_CURRENT_SOURCE_DIR}/tests;KW_TEST_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch")
  set(props TIMEOUT ${KW_TIMEOUT})
  if(KW_LOCK)
    list(APPEND props RESOURCE_LOCK ${KW_LOCK})
  endif()
  if(KW_SERIAL)
    list(APPEND props RUN_SERIAL TRUE)
  endif()
  if(name IN_LIST KW_TSAN_TESTS)
    list(APPEND props LABELS tsan)
    add_dependencies(kw_tsan_tests ${name})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST PROPERTIES ${props})
endfunction()

# kw_bench(<name> SOURCES files... [LIBS libs...])
function(kw_bench name)
  cmake_parse_arguments(KW "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${KW_SOURCES})
  target_link_libraries(${name} PRIVATE ${KW_LIBS} benchmark::benchmark)
  # A sanitizer build only compiles and links them (they run in a plain build): their own code goes without
  # optimisation, instrumentation or debug information there, in about 60 % of the time.
  set(options $<$<CONFIG:Asan,Tsan>:-O0 -g0 -fno-sanitize=all>)
  target_compile_options(${name} PRIVATE ${options})
  # Parsing the benchmark library's header and the standard ones is most of what is left there: they share a
  # precompiled header (clang's builds).
  if(KW_LIBRARY_PCH AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    if(NOT TARGET kw_bench_pch)
      kw_shared_pch(kw_bench_pch EXECUTABLE ${options} HEADERS <benchmark/benchmark.h>)
      target_link_libraries(kw_bench_pch PRIVATE benchmark::benchmark)
    endif()
    set_target_properties(${name} PROPERTIES PRECOMPILE_HEADERS_REUSE_FROM kw_bench_pch
                          CXX_COMPILER_LAUNCHER "${KW_TEST_LAUNCHER}")
  endif()
endfunction()

# Layering by the build: writes every target's folder, public headers and links to kw_layers.json; the test
# KwLayers.IncludesStayInTheLinkClosure fails when a compiled file includes a header of a library outside its target's
# link closure, or another library's internal header (cmake/KwLayers.py).
function(kw_collect_targets dir out)
  get_property(ts DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subs)
    kw_collect_targets(${sub} more)
    list(APPEND ts ${more})
  endforeach()
  set(${out} ${ts} PARENT_SCOPE)
endfunction()

function(kw_json_list out)
  set(items "")
  foreach(v IN LISTS ARGN)
    list(APPEND items "\"${v}\"")
  endforeach()
  list(JOIN items ", " joined)
  set(${out} "[${joined}]" PARENT_SCOPE)
endfunction()

function(kw_include_check)
  kw_collect_targets(${CMAKE_SOURCE_DIR} all)
  set(entries "")
  foreach(t IN LISTS all)
    get_target_property(type ${t} TYPE)
    if(type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(dir ${t} SOURCE_DIR)
    set(links "")
    foreach(prop LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(ls ${t} ${prop})
      foreach(l IN LISTS ls)
        string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" l "${l}")
        if(TARGET "${l}")
          list(APPEND links ${l})
        endif()
      endforeach()
    endforeach()
    list(REMOVE_DUPLICATES links)
    get_target_property(dirs ${t} KW_HEADER_DIRS)
    if(NOT dirs)
      set(dirs "")
    endif()
    set(headers "")
    if(NOT type STREQUAL "EXECUTABLE")
      kw_public_headers(${t} headers)
    endif()
    get_target_property(is_test ${t} KW_IS_TEST)
    get_target_property(objects_of ${t} KW_OBJECTS_OF)
    if(NOT objects_of)
      set(objects_of "")
    endif()
    kw_json_list(links_j ${links})
    kw_json_list(dirs_j ${dirs})
    kw_json_list(headers_j ${headers})
    set(test_j false)
    if(is_test)
      set(test_j true)
    endif()
    list(APPEND entries "\"${t}\": {\"type\": \"${type}\", \"dir\": \"${dir}\", \"dirs\": ${dirs_j}, \"headers\": ${headers_j}, \"links\": ${links_j}, \"test\": ${test_j}, \"objects_of\": \"${objects_of}\"}")
  endforeach()
  list(JOIN entries ",\n  " body)
  file(WRITE ${CMAKE_BINARY_DIR}/kw_layers.json.new "{\"source_dir\": \"${CMAKE_SOURCE_DIR}\", \"targets\": {\n  ${body}\n}}\n")
  file(COPY_FILE ${CMAKE_BINARY_DIR}/kw_layers.json.new ${CMAKE_BINARY_DIR}/kw_layers.json ONLY_IF_DIFFERENT)
  if(KW_BUILD_TESTS)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_test(NAME KwLayers.IncludesStayInTheLinkClosure
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/KwLayers.py ${CMAKE_BINARY_DIR}/kw_layers.json
                     ${CMAKE_BINARY_DIR}/compile_commands.json)
    add_test(NAME KwLayers.EachLibraryOnceInAProcess
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/KwLayers.py --once ${CMAKE_BINARY_DIR}/kw_layers.json
                     ${CMAKE_BINARY_DIR}/bin)
    add_test(NAME KwLayers.ConstantsHaveOneHome
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/KwLayers.py --homes ${CMAKE_SOURCE_DIR})
    add_test(NAME KwLayers.CheckFailsOnAWrongInclude
             COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/cmake/tests/KwLayersTest.py)
    set_tests_properties(KwLayers.CheckFailsOnAWrongInclude PROPERTIES ENVIRONMENT
                         "KW_TEST_SCRATCH=${CMAKE_BINARY_DIR}/test-scratch")
  endif()
endfunction()

# kw_resource_table(<target> <source.kwres>): the resource table (src/platform/user/KwUserResources.h) that the
# kwrc tool makes from the source and the pictures beside it, compiled into <target>, whose module handle finds it.
function(kw_resource_table target source)
  get_filename_component(src ${source} ABSOLUTE)
  get_filename_component(dir ${src} DIRECTORY)
  file(GLOB beside CONFIGURE_DEPENDS ${dir}/*)
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_table.cpp)
  add_custom_command(OUTPUT ${out} COMMAND kwrc ${src} ${out} DEPENDS kwrc ${beside}
                     COMMENT "Resource table of ${target}" VERBATIM)
  target_sources(${target} PRIVATE ${out})
  target_link_libraries(${target} PRIVATE kwresformat)
endfunction()

# kw_resource_module(<name> <source.kwres>): lib<name>.so, a resource module that is only its table;
# LoadLibraryA("<name>.dll") finds it.
function(kw_resource_module name source)
  add_library(${name} SHARED)
  kw_resource_table(${name} ${source})
endfunction()

# kw_version_record(<target> [VERSION a.b.c.d]): the version record of one of our modules, which
# GetFileVersionInfoA (src/platform/core/KwPlatformVersionInfo.h) reads from the file; KW_PRODUCT_VERSION unless
# given.
set(KW_PRODUCT_VERSION "1.0.0.1" CACHE STRING "Version recorded in the project's own modules")
function(kw_version_record target)
  cmake_parse_arguments(KW "" "VERSION" "" ${ARGN})
  if(NOT KW_VERSION)
    set(KW_VERSION ${KW_PRODUCT_VERSION})
  endif()
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.c)
  file(CONFIGURE OUTPUT ${out} CONTENT
       "/* The version record of ${target}. */\n__attribute__((used, retain, section(\".kwversion\"))) static const char kRecord[] =\n    \"KwVersionRecord 1\\nProductName=${PROJECT_NAME}\\nFileVersion=${KW_VERSION}\\n\";\n")
  target_sources(${target} PRIVATE ${out})
endfunction()
