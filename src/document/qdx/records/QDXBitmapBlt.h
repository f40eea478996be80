#pragma once
// Bit-blt record (type 3): a block transfer from a bitmap record (or a pattern-only transfer) with a brush.
#include "records/QDXIDObject.h"

struct QDXBitmapBltHeader
{
    QDXObjectHead head;
    int32_t rect[8]; // destination left, top, width, height; source left, top, width, height
    BYTE background[3];
    BYTE text[3];
    BYTE ropIndex;
    DWORD bitmapId; // 0xFFFFFFFF: pattern only
    DWORD brushId;
};

class CQDXBitmapBlt : public CQDXIDObject
{
public:
    CQDXBitmapBlt();
    DWORD GetDataLength() override { return 60; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void SetData(const QDXBitmapBltHeader& aHeader);
    // aContext: the target, a pointer to the surface's DC.
    void Draw(void* aContext) override;
    const QDXBitmapBltHeader& GetHeader() const { return m_header; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXBitmapBltHeader m_header{};
};
