# The annotation records: CreateAtnObject over peer bytes (seed records in fuzz/corpus/annotations_object, a 64 MB
# allocation limit in fuzz/corpus/annotations_object.options).
kw_fuzz(annotations_object SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/annotations_object_fuzz.cpp LIBS kwannotations_objects)
add_dependencies(fuzz_annotations_object kwcomptres)
