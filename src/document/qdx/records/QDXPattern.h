#pragma once
// Pattern record (type 2): a rectangle filled by a pattern transfer of a ternary raster operation with a brush.
#include "records/QDXIDObject.h"

struct QDXPatternHeader
{
    QDXObjectHead head;
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    BYTE background[3];
    BYTE text[3];
    BYTE ropIndex;
    DWORD brushId;
};

class CQDXPattern : public CQDXIDObject
{
public:
    CQDXPattern();
    DWORD GetDataLength() override { return 40; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void SetData(const QDXPatternHeader& aHeader);
    // aContext: the target, a pointer to the surface's DC.
    void Draw(void* aContext) override;
    const QDXPatternHeader& GetHeader() const { return m_header; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXPatternHeader m_header{};
};
