# Application protocol units: compiled into QuenSessionCommon's batches (its folder lists them), included from there
# after the library is defined; their tests are a program of their own.
target_include_directories(QuenSessionCommon_objects PUBLIC ${CMAKE_CURRENT_LIST_DIR})
file(GLOB apppdu_tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/tests/*.cpp)
if(apppdu_tests)
  # Alone: each poll test has a MakePaper() of its own kind (pointer, owner, value).
  kw_test(apppdu_tests SOURCES ${apppdu_tests} LIBS QuenSessionCommon_objects
          ALONE ${CMAKE_CURRENT_LIST_DIR}/tests/PollModelTest.cpp ${CMAKE_CURRENT_LIST_DIR}/tests/PollingPduTest.cpp)
endif()
if(TARGET apppdu_tests)
  # The session library's test helpers (hex bytes, log probe).
  target_include_directories(apppdu_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests)
endif()
