/*
 * Holds raw font bytes and one extra DWORD as a cachable record, with the bytes owned by a record
 * buffer.
 */
#pragma once
// Font record (type 37): font bytes read from files (importers never make one).
#include "records/QDXCachableObject.h"
#include "records/QDXRecordBuffer.h"

class CQDXFont : public CQDXCachableObject
{
public:
    CQDXFont();
    // Follows the buffer's current length: 100 bytes of font data give 120.
    DWORD GetDataLength() override { return 20 + m_data.m_nLength; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool IsEqual(CQDXIDObject* aOther) override;

    bool SetFontData(const void* aData, DWORD aLength, DWORD aSecond);

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    DWORD m_dwSecond = 0;
    QDXRecordBuffer m_data;
};
