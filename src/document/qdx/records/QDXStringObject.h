#pragma once
// String record (type 48): 8-bit or UTF-16 characters with their terminator.
#include "records/QDXIDObject.h"
#include "records/QDXRecordBuffer.h"

struct QDXStringHeader
{
    QDXObjectHead head;
    BYTE encoding; // 0 8-bit, 1 UTF-16
    DWORD count;
};

class CQDXStringObject : public CQDXIDObject
{
public:
    CQDXStringObject();
    DWORD GetDataLength() override { return 20 + m_text.m_nLength; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool IsEqual(CQDXIDObject* aOther) override;

    // Copies the header without its record head, then sets the type.
    void SetData(const QDXStringHeader& aHeader);
    // A copy of aCount characters and a terminator; no buffer for a count of 0.
    bool SetString(const void* aChars, bool aWide, DWORD aCount);
    const QDXStringHeader& GetHeader() const { return m_header; }
    const QDXRecordBuffer& GetText() const { return m_text; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    uint64_t TextBytes() const;

    QDXStringHeader m_header{};
    QDXRecordBuffer m_text;
};
