# The video decoders over received bytes: H.263 pictures and RTP packets, H.264 access units. The engine exports
# nothing by name, so the target links its objects, as its tests do.
kw_fuzz(media_video_decoders SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_video_decoders_fuzz.cpp
        LIBS DravoVideo_objects dravort)
# One play channel over received packets: the receive checks, the RTP session, assembly and the real decoders.
kw_fuzz(media_video_play SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/media_video_play_fuzz.cpp LIBS DravoVideo_objects dravort)
