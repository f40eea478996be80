#pragma once
// Pen record (type 32): style, width, colour word with join and cap, and the dash data of a user style (7).
#include "records/QDXIDObject.h"
#include "records/QDXRecordBuffer.h"

struct QDXPenHeader
{
    QDXObjectHead head;
    BYTE style;
    WORD width;
    DWORD color; // red in the low byte; bits 24-27 join, 28-31 cap
    BYTE count; // dash entries (u32 each) of style 7
};

class CQDXPen : public CQDXIDObject
{
public:
    CQDXPen();
    DWORD GetDataLength() override;
    bool SerializeToArchive(CQDXArchive& aArchive) override;
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool IsEqual(CQDXIDObject* aOther) override;

    void SetData(const QDXPenHeader& aHeader);
    // Takes ownership of a QDXAlloc buffer.
    void SetStyleData(BYTE* aData, DWORD aLength);
    const QDXPenHeader& GetHeader() const { return m_header; }
    const QDXRecordBuffer& GetStyleData() const { return m_styleData; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXPenHeader m_header{};
    QDXRecordBuffer m_styleData;
};
