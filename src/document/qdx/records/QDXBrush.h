#pragma once
// Brush record (type 33): style, colour, hatch and the style's extra bytes (or its bitmap record's id).
#include "records/QDXIDObject.h"

struct QDXBrushHeader
{
    QDXObjectHead head;
    BYTE style; // 0 solid, 1 hollow, 2 hatched, 3 pattern, 5 bitmap pattern, 128 bitmap
    BYTE red;
    BYTE green;
    BYTE blue;
    BYTE hatch;
    BYTE extra[3]; // style 2: three bytes; style 3: one
    DWORD bitmapId; // styles 5 and 128
};

class CQDXBrush : public CQDXIDObject
{
public:
    CQDXBrush();
    // An inline solid brush of a colour (red in the low byte), id 0xFFFFFFFF.
    explicit CQDXBrush(DWORD aColor);
    DWORD GetDataLength() override { return 28; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool IsEqual(CQDXIDObject* aOther) override;

    // Copies the whole header, its type byte included.
    void SetData(const QDXBrushHeader& aHeader);
    const QDXBrushHeader& GetHeader() const { return m_header; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXBrushHeader m_header{};
};
