#pragma once
// Region-draw record (type 4): fill, frame, invert or paint of a region record with a brush.
#include "records/QDXIDObject.h"

struct QDXRegionDrawHeader
{
    QDXObjectHead head;
    BYTE operation; // 0 fill, 1 frame, 2 invert, 3 paint
    WORD frameWidth;
    WORD frameHeight;
    BYTE background[3];
    BYTE text[3];
    BYTE rop2;
    DWORD brushId;
    DWORD regionId;
};

class CQDXRegionDraw : public CQDXIDObject
{
public:
    CQDXRegionDraw();
    DWORD GetDataLength() override { return 36; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    void SetData(const QDXRegionDrawHeader& aHeader);
    // aContext: the target, a pointer to the surface's DC.
    void Draw(void* aContext) override;
    const QDXRegionDrawHeader& GetHeader() const { return m_header; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXRegionDrawHeader m_header{};
};
