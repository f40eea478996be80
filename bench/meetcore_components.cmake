# A fake component's load, attach and removal through the component host beside bare dlopen/dlsym/dlclose of the
# same library (the fakes come with the client core's tests).
if(TARGET kwmeetcore AND TARGET kwfake)
  kw_bench(meetcore_components SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_components.cpp LIBS kwmeetcore dl)
  add_dependencies(meetcore_components kwfake)
  target_compile_definitions(meetcore_components PRIVATE KW_FAKE_COMPONENT_DIR="${CMAKE_BINARY_DIR}/bin/fakecomponents/")
endif()
