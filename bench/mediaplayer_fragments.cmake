# The media player's fragmentation and reassembly of 1 MB video frames beside memcpy.
if(TARGET kwmp_objects)
  kw_bench(mediaplayer_fragments SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mediaplayer_fragments.cpp
           LIBS kwmp_objects kwmpcodec_objects avcenc2 avcdec2 kwflash kwsound kwmeetctl_objects
               wideuilib_gdishared_objects kwtestchild)
  target_include_directories(mediaplayer_fragments PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  add_dependencies(mediaplayer_fragments kwcomptres)
endif()
