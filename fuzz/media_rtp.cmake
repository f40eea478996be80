# The video engine's RTP header check and RTCP compound walk over arbitrary packets; the engine exports nothing by
# name, so the target links its objects, as its tests do.
kw_fuzz(media_rtp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_rtp_fuzz.cpp LIBS DravoVideo_objects dravort)
