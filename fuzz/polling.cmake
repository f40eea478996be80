# The polling component's outside input: vote blocks through PushData (seed blocks in fuzz/corpus/polling_votes).
kw_fuzz(polling_votes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/polling_votes_fuzz.cpp LIBS kwpolling_objects)
add_dependencies(fuzz_polling_votes kwcomptres)
# Units from peers through the component's OnReceiveData (seed units in fuzz/corpus/polling_component).
kw_fuzz(polling_component SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/polling_component_fuzz.cpp LIBS kwpolling_objects)
add_dependencies(fuzz_polling_component kwcomptres)
