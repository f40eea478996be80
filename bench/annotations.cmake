# Annotation hit tests and drawing: the eraser's hit test over 10,000 objects beside a plain point-to-segment
# loop, and 1,000 objects drawn on a 1280x720 surface beside cairo drawing the same lines.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KW_ATN_CAIRO REQUIRED IMPORTED_TARGET cairo)
kw_bench(annotations_drawing SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/annotations_drawing.cpp LIBS kwannotations_objects
         PkgConfig::KW_ATN_CAIRO)
add_dependencies(annotations_drawing kwcomptres)
