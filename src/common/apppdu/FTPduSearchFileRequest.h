#pragma once
// Search for a shared file (type 4101): file name, file handle, file type (u16: whether the searcher
// downloads or uploads). 10 + name length. Thread: the unit's.
#include "FTPduFileBase.h"
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CFTPduSearchFileRequest : public CFTPduFileBase
{
public:
    CFTPduSearchFileRequest() : m_wFileType(0) {}
    CFTPduSearchFileRequest(const CKwString& aFileName, DWORD aFileHandle, WORD aFileType)
        : CFTPduFileBase(aFileName, aFileHandle), m_wFileType(aFileType)
    {}

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override { return GetFileStreamLength() + 2; }
    WORD GetPduType() const override { return FT_PDU_SEARCH_FILE_REQUEST; }

    WORD GetFileType() const { return m_wFileType; }

private:
    WORD m_wFileType;
};
