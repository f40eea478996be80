# The client core's readers of outside bytes: the bulletin record off the wire, the conference messages of the other
# participants, the branding file and the H.323 address files.
kw_fuzz(meetcore_bulletin SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_bulletin_fuzz.cpp LIBS kwmeetcore)
kw_fuzz(meetcore_confmsg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_confmsg_fuzz.cpp LIBS kwmeetcore)
kw_fuzz(meetcore_custom SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_custom_fuzz.cpp LIBS kwmeetcore)
kw_fuzz(meetcore_h323file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_h323file_fuzz.cpp LIBS kwmeetcore)
