# The hand-over between sender instances: the platform's head and the sender's payload.
kw_fuzz(sender_handover SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sender_handover_fuzz.cpp LIBS quensendargs kwplatform)
