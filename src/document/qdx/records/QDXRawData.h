/*
 * Declares a record around one owned QDXRecordBuffer, which releases the bytes when the record is
 * destroyed.
 */
#pragma once
// Raw data record (type 16): bytes such as a whole picture file.
#include "records/QDXIDObject.h"
#include "records/QDXRecordBuffer.h"

class CQDXRawData : public CQDXIDObject
{
public:
    CQDXRawData();
    ~CQDXRawData() override;
    // Follows the buffer's current length: 100 bytes of data give 116.
    DWORD GetDataLength() override { return 16 + m_data.m_nLength; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool IsEqual(CQDXIDObject* aOther) override;

    // Copies the bytes, so the caller keeps its own memory. Null or zero length empties the record
    // and still returns true.
    bool SetRawData(const void* aData, DWORD aLength) { return m_data.Copy(aData, aLength); }
    const QDXRecordBuffer& GetRawData() const { return m_data; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXRecordBuffer m_data;
};
