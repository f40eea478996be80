#pragma once
// Unit 4109: a paper is closed. Written as the type (2 bytes) and the paper handle (4); its stream length is 10
// and a sender reserves 10 bytes, of which 6 are written. Reading takes the handle only: the dispatcher has read
// the type. Thread: the caller's.
#include "PollingPdu.h"

constexpr WORD POLL25_PDU_CLOSE_PAPER = 4109;

class CPoll25ClosePaperPDU : public CPollingPdu
{
public:
    CPoll25ClosePaperPDU() : m_dwPaperID(0) {}

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override { return 10; }
    WORD GetPduType() const override { return POLL25_PDU_CLOSE_PAPER; }

    DWORD GetPaperID() const { return m_dwPaperID; }
    void SetPaperID(DWORD aId) { m_dwPaperID = aId; }

private:
    DWORD m_dwPaperID;
};
