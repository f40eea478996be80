# The application sharing component's own units 103 to 109 (and the engine's types it only routes) from peers,
# through the sharing manager's receive path on a session double.
kw_fuzz(as_units SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/as_units_fuzz.cpp LIBS kwas_objects kwmeetctl_objects
        wideuilib_gdishared_objects kwtestchild)
add_dependencies(fuzz_as_units kwcomptres)
# Received comment units (106) into a host's object map.
kw_fuzz(as_comments SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/as_comments_fuzz.cpp LIBS kwas_objects kwmeetctl_objects
        wideuilib_gdishared_objects)
add_dependencies(fuzz_as_comments kwcomptres)
# The engine's screen information into the viewer's fit rule and picture size.
kw_fuzz(as_layout SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/as_layout_fuzz.cpp LIBS kwas_objects kwmeetctl_objects
        wideuilib_gdishared_objects)
add_dependencies(fuzz_as_layout kwcomptres)
