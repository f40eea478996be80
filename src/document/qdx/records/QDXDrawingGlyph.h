#pragma once
// Drawing glyph record (type 7): read from files only and kept as read; it draws nothing.
#include "records/QDXIDObject.h"

class CQDXDrawingGlyph : public CQDXIDObject
{
public:
    CQDXDrawingGlyph();
    DWORD GetDataLength() override { return 32; }
    bool SerializeToArchive(CQDXArchive& aArchive) override { return WriteFramed(aArchive); }
    bool SerializeFromArchive(CQDXArchive& aArchive) override;

protected:
    void WriteBody(CQDXArchive& aArchive) override;

private:
    DWORD m_dw1 = 0;
    DWORD m_dw2 = 0;
    BYTE m_bytes[6] = {};
    DWORD m_dw3 = 0;
};
