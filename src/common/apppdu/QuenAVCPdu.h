/*
 * Maps a unit's type byte to its concrete class at run time and calls the given function with the
 * unit cast to that class. This stands in for virtual dispatch, and the factory's DecodePDU relies
 * on it to reach the right Decode. The function is compiled for each class in the switch and for
 * the base, so it must be valid for them all. A new unit needs its case here, a case in the
 * factory's creation switch and a place in the factory's type range check.
 */
#pragma once
// Every audio/video unit, and the visit that calls an operation on the class a unit's type names (the units'
// Encode, Decode and GetLength are not virtual).
#include "AppPduVisit.h"
#include "QuenAVCPduBase.h"
#include "QuenAVAudioCodecChangRqst.h"
#include "QuenAVCPduAudioCombineData.h"
#include "QuenAVCPduNewShow.h"
#include "QuenAVCPduNewSpeaker.h"
#include "QuenAVCPduPassOrBackMicro.h"
#include "QuenAVCPduPopShow.h"
#include "QuenAVCPduSpeakerActiveNotify.h"
#include "QuenAVCPduSpeakerMuteRqst.h"
#include "QuenAVCPduStartVideoBFrame.h"
#include "QuenAVCPduSubScribe.h"
#include "QuenAVCPduVideoCtrlIndication.h"
#include "QuenAVCPduVideoData.h"
#include "QuenAVCPduVideoFilterParam.h"
#include "QuenAVCPduVideoH323Indication.h"
#include "QuenAVCPduVideoLoop.h"
#include "QuenAVCPduVideoParam.h"
#include "QuenAVCPduVideoParamInit.h"
#include "QuenAVCPduVideoSyncIndication.h"
#include "QuenAVCPduVoipParam.h"
#include "QuenSvrSessRtcp.h"

// aFunc(unit) with the unit as the class of its type, or as the base for a type that names no unit. Only
// for units of that class: the factory makes them so.
template <class Base, class Func>
decltype(auto) QuenAVCPduVisit(Base& aPdu, Func&& aFunc)
{
    // The return type is deduced from every branch, so aFunc must return the same type for all the
    // classes. A generic lambda that simply returns GetLength() does not compile, since the base
    // gives a WORD and CQuenAVAudioCodecChangRqst a DWORD; it needs an explicit return type.
    switch (aPdu.GetType()) {
    case QUEN_AVC_SPEAKER_ACTIVE_NOTIFY:
        return aFunc(AppPduAs<CQuenAVCPduSpeakerActiveNotify>(aPdu));
    case QUEN_AVC_SPEAKER_MUTE_RQST:
        return aFunc(AppPduAs<CQuenAVCPduSpeakerMuteRqst>(aPdu));
    case QUEN_AVC_AUDIO_COMBINE_DATA:
        return aFunc(AppPduAs<CQuenAVCPduAudioCombineData>(aPdu));
    case QUEN_AVC_VIDEO_DATA:
        return aFunc(AppPduAs<CQuenAVCPduVideoData>(aPdu));
    case QUEN_AVC_RTCP_SR:
        return aFunc(AppPduAs<CQuenSvrSessRtcpSR>(aPdu));
    case QUEN_AVC_RTCP_RR:
        return aFunc(AppPduAs<CQuenSvrSessRtcpRR>(aPdu));
    case QUEN_AVC_SUBSCRIBE:
        return aFunc(AppPduAs<CQuenAVCPduSubScribe>(aPdu));
    case QUEN_AVC_PASS_OR_BACK_MICRO:
        return aFunc(AppPduAs<CQuenAVCPduPassOrBackMicro>(aPdu));
    case QUEN_AVC_NEW_SPEAKER:
        return aFunc(AppPduAs<CQuenAVCPduNewSpeaker>(aPdu));
    case QUEN_AVC_NEW_SHOW:
        return aFunc(AppPduAs<CQuenAVCPduNewShow>(aPdu));
    case QUEN_AVC_POP_SHOW:
        return aFunc(AppPduAs<CQuenAVCPduPopShow>(aPdu));
    case QUEN_AVC_AUDIO_CODEC_CHANGE_RQST:
        // For type 23, GetLength called through this branch gives 2, while the same call on the
        // base reference would give 1, because the static type picks the method.
        return aFunc(AppPduAs<CQuenAVAudioCodecChangRqst>(aPdu));
    case QUEN_AVC_VIDEO_LOOP:
        return aFunc(AppPduAs<CQuenAVCPduVideoLoop>(aPdu));
    case QUEN_AVC_VIDEO_PARAM:
        return aFunc(AppPduAs<CQuenAVCPduVideoParam>(aPdu));
    case QUEN_AVC_VIDEO_FILTER_PARAM:
        return aFunc(AppPduAs<CQuenAVCPduVideoFilterParam>(aPdu));
    case QUEN_AVC_VIDEO_H323_INDICATION:
        return aFunc(AppPduAs<CQuenAVCPduVideoH323Indication>(aPdu));
    case QUEN_AVC_VIDEO_SYNC_INDICATION:
        return aFunc(AppPduAs<CQuenAVCPduVideoSyncIndication>(aPdu));
    case QUEN_AVC_VOIP_PARAM:
        return aFunc(AppPduAs<CQuenAVCPduVoipParam>(aPdu));
    case QUEN_AVC_VIDEO_CTRL_INDICATION:
        return aFunc(AppPduAs<CQuenAVCPduVideoCtrlIndication>(aPdu));
    case QUEN_AVC_START_VIDEO_BFRAME:
        return aFunc(AppPduAs<CQuenAVCPduStartVideoBFrame>(aPdu));
    case QUEN_AVC_VIDEO_PARAM_INIT:
        return aFunc(AppPduAs<CQuenAVCPduVideoParamInit>(aPdu));
    default:
        // The base class also has Decode, so a unit whose case is missing above still compiles and
        // lands here. Its Decode would then take the first byte of the body as another type byte
        // and overwrite m_byType.
        return aFunc(aPdu);
    }
}
