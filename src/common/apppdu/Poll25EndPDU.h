#pragma once
// The end of a poll (type 4110, protocol 2.5): paper id (32 bits), the name of who ended it (string).
// Written in 8 + name length bytes; GetStreamLength asks for 10 + name length. Thread: the unit's.
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "PollingPdu.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CPoll25EndPDU : public CPollingPdu
{
public:
    CPoll25EndPDU() : m_dwPaperID(0) {}

    int StreamFrom(CKwByteStream& aStream) override;
    // 1; the stream fails when the block has no room or the name is 0x7FFF bytes or more.
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override { return 10 + static_cast<DWORD>(m_strCmderName.size()); }
    WORD GetPduType() const override { return POLL25_PDU_END; }

    DWORD GetPaperID() const { return m_dwPaperID; }
    void SetPaperID(DWORD aId) { m_dwPaperID = aId; }
    const CKwString& GetCmderName() const { return m_strCmderName; }
    void SetCmderName(const CKwString& aName) { m_strCmderName = aName; }

private:
    DWORD m_dwPaperID;
    CKwString m_strCmderName;
};
