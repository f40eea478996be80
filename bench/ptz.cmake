# PTZ adapter: a frame through the serial port's writer thread to the far end of a pseudo-terminal, beside a direct
# write on the terminal and read at the far end.
if(TARGET ptzbridge)
  kw_bench(ptz_serial SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ptz_serial.cpp LIBS ptzbridge kwtestchild)
endif()
