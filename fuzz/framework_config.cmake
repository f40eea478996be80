# The settings-file reader and the message-block chain operations over arbitrary input.
kw_fuzz(framework_config SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/framework_config_fuzz.cpp LIBS kwframework)
