# The media player component's readers of a peer's bytes: the units a viewer receives, the media information of a
# channel record and the shared-data confirms of a download. The component stands on the tests' session double
# (header only; linking the child helpers, of which it uses nothing, keeps it inside what the target links).
foreach(t units mediainfo shareconfirm)
  kw_fuzz(mediaplayer_${t} SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mediaplayer_${t}_fuzz.cpp
          LIBS kwmp_objects kwmpcodec_objects avcenc2 avcdec2 kwflash kwsound kwmeetctl_objects
               wideuilib_gdishared_objects kwtestchild)
  target_include_directories(fuzz_mediaplayer_${t} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  add_dependencies(fuzz_mediaplayer_${t} kwcomptres)
endforeach()
