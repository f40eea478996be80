# The client control family's hot paths: DrawTransparentBitmap of a 256x256 and a 1920x1080 picture beside
# pixman's masked composite of the same pixels, and CCodeConvert of 1,000 roster names beside bare iconv.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KW_MEETCTL_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
kw_bench(meetctl_controls SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/meetctl_controls.cpp
         LIBS kwmeetctl_objects wideuilib_gdishared_objects PkgConfig::KW_MEETCTL_PIXMAN)
