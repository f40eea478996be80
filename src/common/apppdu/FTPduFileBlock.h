#pragma once
// A block of a shared file (type 4100): file name, file handle, current block handle (u32).
// 12 + name length. Thread: the unit's.
#include "FTPduFileBase.h"
#include "KwByteStream.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "QuenSessionCommonExport.h"

class QSC_EXPORT CFTPduFileBlock : public CFTPduFileBase
{
public:
    CFTPduFileBlock() : m_dwCurrBlockHandle(0) {}
    CFTPduFileBlock(const CKwString& aFileName, DWORD aFileHandle, DWORD aCurrBlockHandle)
        : CFTPduFileBase(aFileName, aFileHandle), m_dwCurrBlockHandle(aCurrBlockHandle)
    {}

    int StreamFrom(CKwByteStream& aStream) override;
    int StreamTo(CKwByteStream& aStream) const override;
    DWORD GetStreamLength() const override { return GetFileStreamLength() + 4; }
    WORD GetPduType() const override { return FT_PDU_FILE_BLOCK; }

    DWORD GetCurrBlockHandle() const { return m_dwCurrBlockHandle; }

private:
    DWORD m_dwCurrBlockHandle;
};
