# The client's text converter over arbitrary bytes, as ANSI (code pages 1252 and 936), UTF-8 and UTF-16 input.
kw_fuzz(meetctl_codeconvert SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetctl_codeconvert_fuzz.cpp
        LIBS kwmeetctl_objects wideuilib_gdishared_objects)
