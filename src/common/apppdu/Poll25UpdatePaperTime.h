#pragma once
// The remaining time of a poll (type 4111, protocol 2.5): paper id, remaining time (32 bits each). Written
// in 10 bytes; GetStreamLength asks for 12. Thread: the unit's.
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "PollingPdu.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CPoll25UpdatePaperTime : public CPollingPdu
{
public:
    CPoll25UpdatePaperTime() : m_dwPaperID(0), m_dwRemainTime(0) {}

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override { return 12; }
    WORD GetPduType() const override { return POLL25_PDU_UPDATE_PAPER_TIME; }

    DWORD GetPaperID() const { return m_dwPaperID; }
    void SetPaperID(DWORD aId) { m_dwPaperID = aId; }
    DWORD GetRemainTime() const { return m_dwRemainTime; }
    void SetRemainTime(DWORD aTime) { m_dwRemainTime = aTime; }

private:
    DWORD m_dwPaperID;
    DWORD m_dwRemainTime;
};
