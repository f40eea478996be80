#include "records/QDXBitmapBlt.h"

CQDXBitmapBlt::CQDXBitmapBlt()
{
    m_head.kind = 3;
}

void CQDXBitmapBlt::SetData(const QDXBitmapBltHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
    m_head.kind = 3;
    m_header.head = m_head;
}

void CQDXBitmapBlt::WriteBody(CQDXArchive& aArchive)
{
    for (int32_t value : m_header.rect)
        aArchive.WriteDWord(DWORD(value));
    aArchive.WriteByte(m_header.ropIndex).WriteDWord(m_header.bitmapId).WriteDWord(m_header.brushId);
}

bool CQDXBitmapBlt::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    m_header = QDXBitmapBltHeader{};
    m_header.head = m_head;
    for (int32_t& value : m_header.rect) {
        DWORD v = 0;
        aArchive.ReadDWord(v);
        value = int32_t(v);
    }
    aArchive.ReadByte(m_header.ropIndex).ReadDWord(m_header.bitmapId).ReadDWord(m_header.brushId);
    return true;
}
