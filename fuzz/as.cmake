# The application sharing component's own units 103 to 109 (and the engine's types it only routes) from peers,
# through the sharing manager's receive path on a session double.
kw_fuzz(as_units SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/as_units_fuzz.cpp LIBS kwas_objects kwmeetctl_objects
        wideuilib_gdishared_objects kwtestchild)
add_dependencies(fuzz_as_units kwcomptres)
