#pragma once
// Status of a paper of the older model (type 4100): handle (32 bits), status (16 bits), reason (i32).
// 12 bytes. Thread: the unit's.
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "PollingPdu.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CPollingPduPaperStatus : public CPollingPdu
{
public:
    CPollingPduPaperStatus() : m_dwHandle(0), m_wStatus(0), m_nReason(0) {}
    CPollingPduPaperStatus(DWORD aHandle, WORD aStatus, int aReason)
        : m_dwHandle(aHandle), m_wStatus(aStatus), m_nReason(aReason)
    {}

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override { return 12; }
    WORD GetPduType() const override { return POLLING_PDU_PAPER_STATUS; }

    DWORD GetHandle() const { return m_dwHandle; }
    WORD GetStatus() const { return m_wStatus; }
    int GetReason() const { return m_nReason; }

private:
    DWORD m_dwHandle;
    WORD m_wStatus;
    int m_nReason;
};
