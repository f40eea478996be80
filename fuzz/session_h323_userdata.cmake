# The H.323 invitation's user data (inviter and name) as a peer sends it.
kw_fuzz(session_h323_userdata SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/session_h323_userdata_fuzz.cpp LIBS QuenSessionCommon)
