# The readers of outside proxy settings: the connection-settings blob, prefs.js and profiles.ini texts, the
# Mozilla registry file, and the answers of proxy auto-configuration scripts.
kw_fuzz(proxy_settings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_proxy_settings_fuzz.cpp LIBS kwnetwork)
kw_fuzz(proxy_regfile SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_proxy_regfile_fuzz.cpp LIBS kwnetwork)
kw_fuzz(pac_answer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/network_pac_answer_fuzz.cpp LIBS kwnetwork)
