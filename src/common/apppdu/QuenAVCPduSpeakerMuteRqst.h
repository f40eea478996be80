#pragma once
// Muting a speaker (type 12, voice session): source id, muted speaker id, muted flag (i32). 29 bytes.
// Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduSpeakerMuteRqst : public CQuenAVCPduBase
{
public:
    CQuenAVCPduSpeakerMuteRqst() : CQuenAVCPduBase(QUEN_AVC_SPEAKER_MUTE_RQST), m_nMuted(0) {}
    CQuenAVCPduSpeakerMuteRqst(const CQuenSID& aSrc, const CQuenSID& aMutedSpeaker, int aMuted)
        : CQuenAVCPduBase(QUEN_AVC_SPEAKER_MUTE_RQST), m_SrcId(aSrc), m_MutedSpeakerId(aMutedSpeaker), m_nMuted(aMuted)
    {}

    // 0, or 10001 when a write failed or an identifier is not valid (nothing is then worth sending).
    int Encode(CKwMessageBlock& aBlock) const;
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 29; }

    const CQuenSID& GetSrcId() const { return m_SrcId; }
    const CQuenSID& GetMutedSpeakerId() const { return m_MutedSpeakerId; }
    int IsMuted() const { return m_nMuted; }

private:
    CQuenSID m_SrcId;
    CQuenSID m_MutedSpeakerId;
    int m_nMuted;
};
