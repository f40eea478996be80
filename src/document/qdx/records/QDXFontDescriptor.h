#pragma once
// Font descriptor record (type 36): metrics, escapement, the face-name string's id and the logical font.
#include "records/QDXIDObject.h"

struct QDXFontDescriptorHeader
{
    QDXObjectHead head;
    WORD metrics[3]; // ascent, descent, cell height
    BYTE byte1;
    WORD words[4];
    BYTE byte2;
    WORD escapement; // tenths of a degree
    DWORD dwords[7]; // face-name string id, one more, height, width, escapement, orientation, weight
    BYTE bytes[8]; // italic, underline, strike-out, charset, out precision, clip precision, quality, pitch/family
};

class CQDXFontDescriptor : public CQDXIDObject
{
public:
    CQDXFontDescriptor();
    DWORD GetDataLength() override { return 68; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;
    bool HitTest(int, int, ULONG_PTR) override { return true; }
    bool IsEqual(CQDXIDObject* aOther) override;

    void SetData(const QDXFontDescriptorHeader& aHeader);
    const QDXFontDescriptorHeader& GetHeader() const { return m_header; }

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    QDXFontDescriptorHeader m_header{};
};
