#pragma once
// Base and factory of the audio/video units, which travel as session application data of the voice and
// video sessions. Every unit begins with its type byte; a unit's Decode reads what follows it (the factory
// has read the type already).
//
// Ownership: a unit from DecodePDU belongs to the caller, who deletes it, also when the result is not 0. A
// unit built to be sent may live on the sender's stack. Encode, Decode and GetLength are not virtual: the
// caller works on the class that GetType names. Thread: units are single-thread objects of the thread that
// made them.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "KwReferenceControl.h"
#include "QuenSessionCommonExport.h"

enum QUEN_AVC_PDU_TYPE : BYTE
{
    QUEN_AVC_PDU_NONE = 10,
    QUEN_AVC_SPEAKER_ACTIVE_NOTIFY = 11,
    QUEN_AVC_SPEAKER_MUTE_RQST = 12,
    QUEN_AVC_AUDIO_COMBINE_DATA = 13,
    QUEN_AVC_VIDEO_DATA = 14,
    QUEN_AVC_RTCP_SR = 15,
    QUEN_AVC_RTCP_RR = 16,
    QUEN_AVC_SUBSCRIBE = 17,
    QUEN_AVC_PASS_OR_BACK_MICRO = 18,
    QUEN_AVC_NEW_SPEAKER = 19,
    QUEN_AVC_NEW_SHOW = 21,
    QUEN_AVC_POP_SHOW = 22,
    QUEN_AVC_AUDIO_CODEC_CHANGE_RQST = 23,
    QUEN_AVC_VIDEO_LOOP = 24,
    QUEN_AVC_VIDEO_PARAM = 25,
    QUEN_AVC_VIDEO_FILTER_PARAM = 26,
    QUEN_AVC_VIDEO_H323_INDICATION = 27,
    QUEN_AVC_VIDEO_SYNC_INDICATION = 28,
    QUEN_AVC_VOIP_PARAM = 29,
    QUEN_AVC_VIDEO_CTRL_INDICATION = 30,
    QUEN_AVC_START_VIDEO_BFRAME = 31,
    QUEN_AVC_VIDEO_PARAM_INIT = 32
};

class QSC_EXPORT CQuenAVCPduBase : public CKwReferenceControlT<CKwMutexNullSingleThread>
{
public:
    // Type 10.
    CQuenAVCPduBase() : m_byType(QUEN_AVC_PDU_NONE) {}
    ~CQuenAVCPduBase() override {}

    // The type byte alone; 0 whatever the block did.
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    WORD GetLength() const { return 1; }
    BYTE GetType() const { return m_byType; }

    // The factory. Reads the type byte; for a known type makes the unit, decodes the rest into it and returns
    // the unit's Decode result with the unit in aPdu (the caller deletes it either way). 0 and NULL for a type
    // that names no unit (an empty block counts as type 10); 10007 and NULL when the unit cannot be made;
    // 10001 and NULL when decoding threw.
    static int DecodePDU(CKwMessageBlock& aBlock, CQuenAVCPduBase*& aPdu);

protected:
    explicit CQuenAVCPduBase(BYTE aType) : m_byType(aType) {}
    // The type byte; 0, or 10001 when the block had no room for it.
    int EncodeType(CKwMessageBlock& aBlock) const;

    BYTE m_byType;
};
