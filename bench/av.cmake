# The voice component's packet paths beside memcpy of the copies they must make (over the test doubles).
if(TARGET kwtestavdoubles)
  kw_bench(av_voice_paths SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/av_voice_paths.cpp
           LIBS kwav_objects kwtestavdoubles kwmeetctl_objects wideuilib_gdishared_objects)
endif()
# The video component's packet paths beside memcpy of their copies (over the recording video engine).
if(TARGET kwtestavdoubles)
  kw_bench(av_video_paths SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/av_video_paths.cpp
           LIBS kwav_objects kwtestavdoubles kwmeetctl_objects wideuilib_gdishared_objects)
  if(TARGET av_video_paths)
    target_include_directories(av_video_paths PRIVATE ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/AV/avComponent/tests)
  endif()
endif()
# The video panel's paint of sixteen play windows over the real video engine's views, beside plain BitBlts of
# their pictures (the engine is loaded from bin/).
if(TARGET kwav_objects AND TARGET DravoVideo)
  kw_bench(av_panel_paint SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/av_panel_paint.cpp
           LIBS kwav_objects kwmeetctl_objects wideuilib_gdishared_objects dravort DravoVideo_interface)
  if(TARGET av_panel_paint)
    add_dependencies(av_panel_paint DravoVideo kwcomptres)
  endif()
endif()
# A step of the video loop with fifty loop windows beside moving the same views directly (recording engine).
if(TARGET kwtestavdoubles)
  kw_bench(av_video_loop SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/av_video_loop.cpp
           LIBS kwav_objects kwtestavdoubles kwmeetctl_objects wideuilib_gdishared_objects)
  if(TARGET av_video_loop)
    target_include_directories(av_video_loop PRIVATE ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/AV/avComponent/tests)
    add_dependencies(av_video_loop kwcomptres)
  endif()
endif()
