#pragma once
// Answer to a shared file (type 4098): file name, file handle, result (i32), reason (string).
// 14 + the two string lengths. Thread: the unit's.
#include "FTPduFileBase.h"
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CFTPduShareFileResponse : public CFTPduFileBase
{
public:
    CFTPduShareFileResponse() : m_nResult(0) {}
    CFTPduShareFileResponse(const CKwString& aFileName, DWORD aFileHandle, int aResult, const CKwString& aReason)
        : CFTPduFileBase(aFileName, aFileHandle), m_nResult(aResult), m_strReason(aReason)
    {}

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override
    {
        return GetFileStreamLength() + 6 + static_cast<DWORD>(m_strReason.size());
    }
    WORD GetPduType() const override { return FT_PDU_SHARE_FILE_RESPONSE; }

    int GetResult() const { return m_nResult; }
    const CKwString& GetReason() const { return m_strReason; }

private:
    int m_nResult;
    CKwString m_strReason;
};
