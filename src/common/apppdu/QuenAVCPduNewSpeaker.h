#pragma once
// New speakers (type 19): source id, a count (u16), that many speaker ids, the new speaker flag (i32).
// 19 + 12 per speaker.
//
// Built with arguments, the unit refers to the caller's array of identifiers and never frees it; decoded,
// it owns its array. Thread: the unit's.
#include "KwMessageBlock.h"
#include "KwPlatformTypes.h"
#include "QuenAVCPduBase.h"
#include "QuenSID.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CQuenAVCPduNewSpeaker : public CQuenAVCPduBase
{
public:
    CQuenAVCPduNewSpeaker();
    CQuenAVCPduNewSpeaker(const CQuenSID& aSrc, CQuenSID* aSpeakers, WORD aCount, int aNewSpeaker);
    ~CQuenAVCPduNewSpeaker() override;

    // 0, or 10001 when a write failed or an identifier is not valid.
    int Encode(CKwMessageBlock& aBlock) const;
    // 0; 10001 when a read failed or the count passes the end; 10007 when the array cannot be allocated.
    int Decode(CKwMessageBlock& aBlock);
    DWORD GetLength() const { return 19 + 12 * static_cast<DWORD>(m_wCount); }

    const CQuenSID& GetSrcId() const { return m_SrcId; }
    WORD GetSpeakerNum() const { return m_wCount; }
    // The first of GetSpeakerNum identifiers (NULL when there are none).
    CQuenSID* GetSpeakerId() const { return m_pNewSpeakerId; }
    int IsNewSpeaker() const { return m_nNewSpeaker; }

private:
    CQuenAVCPduNewSpeaker(const CQuenAVCPduNewSpeaker&) = delete;
    CQuenAVCPduNewSpeaker& operator=(const CQuenAVCPduNewSpeaker&) = delete;
    void FreeOwned();

    CQuenSID m_SrcId;
    WORD m_wCount;
    CQuenSID* m_pNewSpeakerId;
    bool m_bOwned;
    int m_nNewSpeaker;
};
