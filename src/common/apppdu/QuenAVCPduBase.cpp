/*
 * Reads the type byte of an audio/video block, creates the matching unit and lets it decode the
 * rest. DecodePDU first checks the type, then creates the unit, then goes through QuenAVCPduVisit,
 * since Decode is not virtual. The type check and the creation switch must accept the same types.
 */
#include "QuenAVCPduBase.h"

#include <new>

#include "AppPduCodec.h"
#include "KwDebug.h"
#include "KwError.h"
#include "QuenAVCPdu.h"

namespace {

CQuenAVCPduBase* CreateAVCPduOfType(BYTE aType)
{
    switch (aType) {
    case QUEN_AVC_SPEAKER_ACTIVE_NOTIFY:
        return new (std::nothrow) CQuenAVCPduSpeakerActiveNotify();
    case QUEN_AVC_SPEAKER_MUTE_RQST:
        return new (std::nothrow) CQuenAVCPduSpeakerMuteRqst();
    case QUEN_AVC_AUDIO_COMBINE_DATA:
        return new (std::nothrow) CQuenAVCPduAudioCombineData();
    case QUEN_AVC_VIDEO_DATA:
        return new (std::nothrow) CQuenAVCPduVideoData();
    case QUEN_AVC_RTCP_SR:
        return new (std::nothrow) CQuenSvrSessRtcpSR();
    case QUEN_AVC_RTCP_RR:
        return new (std::nothrow) CQuenSvrSessRtcpRR();
    case QUEN_AVC_SUBSCRIBE:
        return new (std::nothrow) CQuenAVCPduSubScribe();
    case QUEN_AVC_PASS_OR_BACK_MICRO:
        return new (std::nothrow) CQuenAVCPduPassOrBackMicro();
    case QUEN_AVC_NEW_SPEAKER:
        return new (std::nothrow) CQuenAVCPduNewSpeaker();
    case QUEN_AVC_NEW_SHOW:
        return new (std::nothrow) CQuenAVCPduNewShow();
    case QUEN_AVC_POP_SHOW:
        return new (std::nothrow) CQuenAVCPduPopShow();
    case QUEN_AVC_AUDIO_CODEC_CHANGE_RQST:
        return new (std::nothrow) CQuenAVAudioCodecChangRqst();
    case QUEN_AVC_VIDEO_LOOP:
        return new (std::nothrow) CQuenAVCPduVideoLoop();
    case QUEN_AVC_VIDEO_PARAM:
        return new (std::nothrow) CQuenAVCPduVideoParam();
    case QUEN_AVC_VIDEO_FILTER_PARAM:
        return new (std::nothrow) CQuenAVCPduVideoFilterParam();
    case QUEN_AVC_VIDEO_H323_INDICATION:
        return new (std::nothrow) CQuenAVCPduVideoH323Indication();
    case QUEN_AVC_VIDEO_SYNC_INDICATION:
        return new (std::nothrow) CQuenAVCPduVideoSyncIndication();
    case QUEN_AVC_VOIP_PARAM:
        return new (std::nothrow) CQuenAVCPduVoipParam();
    case QUEN_AVC_VIDEO_CTRL_INDICATION:
        return new (std::nothrow) CQuenAVCPduVideoCtrlIndication();
    case QUEN_AVC_START_VIDEO_BFRAME:
        return new (std::nothrow) CQuenAVCPduStartVideoBFrame();
    case QUEN_AVC_VIDEO_PARAM_INIT:
        return new (std::nothrow) CQuenAVCPduVideoParamInit();
    default:
        return NULL;
    }
}

bool IsAVCPduType(BYTE aType)
{
    // The accepted types are 11 to 32 without 20, a value inside the range that has no unit. A
    // type accepted here but lacking a case in CreateAVCPduOfType would be reported as out of
    // memory.
    return aType >= QUEN_AVC_SPEAKER_ACTIVE_NOTIFY && aType <= QUEN_AVC_VIDEO_PARAM_INIT && aType != 20;
}

} // namespace

int CQuenAVCPduBase::Encode(CKwMessageBlock& aBlock) const
{
    EncodeType(aBlock);
    return KW_OK;
}

int CQuenAVCPduBase::EncodeType(CKwMessageBlock& aBlock) const
{
    return AppPduEncodeType(aBlock, m_byType);
}

int CQuenAVCPduBase::Decode(CKwMessageBlock& aBlock)
{
    AppPduDecodeType(aBlock, m_byType);
    return KW_OK;
}

int CQuenAVCPduBase::DecodePDU(CKwMessageBlock& aBlock, CQuenAVCPduBase*& aPdu)
{
    aPdu = NULL;
    // A plain base object serves to read the type before the real class is known. With an empty
    // block it keeps type 10, which is below the accepted range, so the result is 0 with a NULL
    // unit.
    CQuenAVCPduBase head;
    if (aBlock.GetChainedLength() != 0) {
        head.Decode(aBlock);
    }
    const BYTE byType = head.GetType();
    if (!IsAVCPduType(byType)) {
        return KW_OK;
    }
    // Declared outside the try block so that the handler can free the unit when decoding throws.
    CQuenAVCPduBase* pdu = NULL;
    try {
        pdu = CreateAVCPduOfType(byType);
        if (pdu == NULL) {
            KW_ASSERTE(pdu);
            return KW_ERROR_OUT_OF_MEMORY;
        }
        // Handed over before decoding, so the caller holds the unit even when Decode returns an
        // error and must delete it then too.
        aPdu = pdu;
        // The visit picks the unit's own Decode, which continues right after the type byte that
        // head consumed from the same block.
        return QuenAVCPduVisit(*pdu, [&aBlock](auto& aUnit) { return aUnit.Decode(aBlock); });
    } catch (...) {
        delete pdu;
        // The unit has just been deleted, so the caller's pointer is cleared; otherwise the
        // caller, who deletes what it receives, would free it a second time.
        aPdu = NULL;
        return KW_ERROR_FAILURE;
    }
}
