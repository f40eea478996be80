# Two players in two processes following one file for 30 s: how far the viewer stays behind the owner.
if(TARGET kwmp)
  kw_bench(mediaplayer_peers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/mediaplayer_peers.cpp LIBS kwtestchild)
  target_include_directories(mediaplayer_peers PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  add_dependencies(mediaplayer_peers kwmp kwcomptres kwconfserver)
  if(TARGET kwcomphost)
    add_dependencies(mediaplayer_peers kwcomphost)
  endif()
endif()
