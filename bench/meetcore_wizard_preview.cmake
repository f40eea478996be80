# The settings wizard's preview: a 640x480 picture from a capture thread into the video page's view at 30 frames a
# second, beside the runtime's bare blit of the same picture (run both; the real video engine is loaded from bin/).
find_package(Threads REQUIRED)
if(TARGET kwmeetcore AND TARGET DravoVideo AND TARGET kwcamera)
  kw_bench(meetcore_wizard_preview SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetcore_wizard_preview.cpp
           LIBS kwmeetcore dravort kwcamera kwplatform DravoVideo_interface Threads::Threads)
  add_dependencies(meetcore_wizard_preview DravoVideo kwConfRes)
endif()
