#pragma once
// Region record (type 35): its rectangles (left, top, right, bottom).
#include "records/QDXIDObject.h"
#include "records/QDXRecordBuffer.h"

struct QDXRegionHeader
{
    QDXObjectHead head;
    WORD count;
};

class CQDXRegion : public CQDXIDObject
{
public:
    CQDXRegion();
    DWORD GetDataLength() override { return 16 + m_rects.m_nLength; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool IsEqual(CQDXIDObject* aOther) override;

    void SetData(const QDXRegionHeader& aHeader);
    // Takes ownership of a QDXAlloc buffer of rectangles (16 bytes each).
    void SetRegionData(BYTE* aRects, DWORD aLength);
    WORD GetCount() const { return m_header.count; }
    const QDXRecordBuffer& GetRects() const { return m_rects; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXRegionHeader m_header{};
    QDXRecordBuffer m_rects;
};
