#include "records/QDXDrawingGlyph.h"

CQDXDrawingGlyph::CQDXDrawingGlyph()
{
    m_head.kind = 7;
}

void CQDXDrawingGlyph::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteDWord(m_dw1).WriteDWord(m_dw2);
    aArchive.Write(m_bytes, sizeof(m_bytes));
    aArchive.WriteDWord(m_dw3);
}

bool CQDXDrawingGlyph::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    aArchive.ReadDWord(m_dw1).ReadDWord(m_dw2);
    aArchive.Read(m_bytes, sizeof(m_bytes));
    aArchive.ReadDWord(m_dw3);
    return true;
}
