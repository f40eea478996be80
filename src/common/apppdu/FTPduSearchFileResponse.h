#pragma once
// Answer to a search (type 4102): file name, file handle, file type (u16), result (u16). 12 + name length.
// Thread: the unit's.
#include "FTPduFileBase.h"
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CFTPduSearchFileResponse : public CFTPduFileBase
{
public:
    CFTPduSearchFileResponse() : m_wFileType(0), m_wResult(0) {}
    CFTPduSearchFileResponse(const CKwString& aFileName, DWORD aFileHandle, WORD aFileType, WORD aResult)
        : CFTPduFileBase(aFileName, aFileHandle), m_wFileType(aFileType), m_wResult(aResult)
    {}

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override { return GetFileStreamLength() + 4; }
    WORD GetPduType() const override { return FT_PDU_SEARCH_FILE_RESPONSE; }

    WORD GetFileType() const { return m_wFileType; }
    WORD GetResult() const { return m_wResult; }

private:
    WORD m_wFileType;
    WORD m_wResult;
};
