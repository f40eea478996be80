# The recorder's reading of a window's shape into its window record.
kw_fuzz(recorder_window_shape SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recorder_window_shape_fuzz.cpp LIBS vidrecorder_objects)
target_include_directories(fuzz_recorder_window_shape PRIVATE ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/Recorder/VidRecorder)
# The self recorder's hot-key file.
kw_fuzz(recorder_hotkeys SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/recorder_hotkeys_fuzz.cpp LIBS kwrecorder_objects kwmeetctl_objects
        wideuilib_gdishared_objects)
target_include_directories(fuzz_recorder_hotkeys PRIVATE ${CMAKE_SOURCE_DIR}/src/ConfApp/Components/Recorder/KwRecorder)
