# The updater's readers of what a mirror sends: file lines of the description, and the version list it merges.
kw_fuzz(upgrader_file_line SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upgrader_file_line_fuzz.cpp LIBS upgrader_objects kwplatform)
kw_fuzz(upgrader_version_list SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upgrader_version_list_fuzz.cpp
        LIBS upgrader_objects kwplatform)
kw_fuzz(upgrader_description SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upgrader_description_fuzz.cpp
        LIBS upgrader_objects kwplatform)
kw_fuzz(upgrader_zip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/upgrader_zip_fuzz.cpp LIBS upgrader_objects kwplatform)
