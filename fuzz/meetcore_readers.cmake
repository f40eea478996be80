# The client core's readers of outside bytes: the bulletin record off the wire, the conference messages of the other
# participants, the branding file and the H.323 address files.
kw_fuzz(meetcore_bulletin SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_bulletin_fuzz.cpp LIBS kwmeetcore)
kw_fuzz(meetcore_confmsg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_confmsg_fuzz.cpp LIBS kwmeetcore)
kw_fuzz(meetcore_custom SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_custom_fuzz.cpp LIBS kwmeetcore)
kw_fuzz(meetcore_h323file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_h323file_fuzz.cpp LIBS kwmeetcore)
# The settings wizard's reading of the audio/video settings file: sections named by cameras, values out of range.
kw_fuzz(meetcore_wizard SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_wizard_fuzz.cpp LIBS kwmeetcore)
if(TARGET fuzz_meetcore_wizard)
  target_include_directories(fuzz_meetcore_wizard PRIVATE ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/AV/WizardAV)
endif()
