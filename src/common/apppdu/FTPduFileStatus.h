#pragma once
// Status of a shared file (type 4099): file name, file handle, reason (i32). 12 + name length.
// Thread: the unit's.
#include "FTPduFileBase.h"
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CFTPduFileStatus : public CFTPduFileBase
{
public:
    CFTPduFileStatus() : m_nReason(0) {}
    CFTPduFileStatus(const CKwString& aFileName, DWORD aFileHandle, int aReason)
        : CFTPduFileBase(aFileName, aFileHandle), m_nReason(aReason)
    {}

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override { return GetFileStreamLength() + 4; }
    WORD GetPduType() const override { return FT_PDU_FILE_STATUS; }

    int GetReason() const { return m_nReason; }

private:
    int m_nReason;
};
