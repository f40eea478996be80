# The document sharing component: JPEG and PNG page bodies drawn at 1920x1080 beside libjpeg-turbo's and libpng's
# own decoding plus pixman scaling the same picture; packed records beside compress2/uncompress; BitmapToRegion of a
# 1024x768 skin beside pixman_region32_init_rects over the same runs.
find_package(PkgConfig REQUIRED)
pkg_check_modules(KW_BENCH_DS_TURBOJPEG REQUIRED IMPORTED_TARGET libturbojpeg)
pkg_check_modules(KW_BENCH_DS_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
find_package(PNG REQUIRED)
find_package(ZLIB REQUIRED)
kw_bench(ds_pages SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ds_pages.cpp
         LIBS kwds_objects wideuilib_gdishared_objects PkgConfig::KW_BENCH_DS_TURBOJPEG PkgConfig::KW_BENCH_DS_PIXMAN PNG::PNG ZLIB::ZLIB)
add_dependencies(ds_pages kwpack kwjpeg kwpng kwcomptres)
# Like the tests, it reaches the component's own classes.
set_property(TARGET ds_pages PROPERTY KW_IS_TEST ON)
# A 1920x1080 picture page painted turned by 90 degrees as the page view paints it, beside libyuv's ARGBScale and
# ARGBRotate of the same pixels.
find_path(KW_BENCH_DS_LIBYUV_INCLUDE libyuv.h)
find_library(KW_BENCH_DS_LIBYUV yuv)
if(KW_BENCH_DS_LIBYUV_INCLUDE AND KW_BENCH_DS_LIBYUV)
  kw_bench(ds_view_turn SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ds_view_turn.cpp
           LIBS kwds_objects wideuilib_gdishared_objects ${KW_BENCH_DS_LIBYUV})
  target_include_directories(ds_view_turn PRIVATE ${KW_BENCH_DS_LIBYUV_INCLUDE})
  add_dependencies(ds_view_turn kwpack kwjpeg kwpng kwcomptres)
  set_property(TARGET ds_view_turn PROPERTY KW_IS_TEST ON)
else()
  message(WARNING "ds_view_turn bench left out: libyuv-dev is needed")
endif()
# A page with a 2 MB JPEG body from the presenter's new page to the viewer's drawn page, two kwdspeer processes on
# the loopback conference server, beside two --raw kwdspeer pushing and pulling the same bytes through it.
if(TARGET kwconfserver AND TARGET kwdspeer)
  kw_bench(ds_page_transfer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ds_page_transfer.cpp
           LIBS kwtestchild PkgConfig::KW_BENCH_DS_TURBOJPEG)
  add_dependencies(ds_page_transfer kwdspeer kwconfserver kwcomptres kwpack kwjpeg kwpng)
endif()
# Document creation and the metafile engine: ConvertToEmf beside memcpy, DsCompressData beside compress2 and
# DsBmpToJpeg beside tjCompress2.
kw_bench(ds_create SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ds_create.cpp
         LIBS kwds_objects wideuilib_gdishared_objects PkgConfig::KW_BENCH_DS_TURBOJPEG ZLIB::ZLIB)
add_dependencies(ds_create kwpack kwjpeg kwpng kwcomptres)
set_property(TARGET ds_create PROPERTY KW_IS_TEST ON)
