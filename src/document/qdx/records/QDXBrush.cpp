#include "records/QDXBrush.h"

#include <cstring>

CQDXBrush::CQDXBrush()
{
    m_head.kind = 33;
    m_header.head = m_head;
}

CQDXBrush::CQDXBrush(DWORD aColor)
{
    m_head.kind = 33;
    m_head.id = 0xFFFFFFFFu;
    m_header.head = m_head;
    m_header.red = BYTE(aColor);
    m_header.green = BYTE(aColor >> 8);
    m_header.blue = BYTE(aColor >> 16);
}

void CQDXBrush::SetData(const QDXBrushHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
}

void CQDXBrush::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_header.style).WriteByte(m_header.red).WriteByte(m_header.green).WriteByte(m_header.blue);
    aArchive.WriteByte(m_header.hatch);
    if (m_header.style == 2)
        aArchive.Write(m_header.extra, 3);
    else if (m_header.style == 3)
        aArchive.Write(m_header.extra, 1);
    else if (m_header.style == 5 || m_header.style == 128)
        aArchive.WriteDWord(m_header.bitmapId);
}

bool CQDXBrush::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    m_header = QDXBrushHeader{};
    m_header.head = m_head;
    aArchive.ReadByte(m_header.style).ReadByte(m_header.red).ReadByte(m_header.green).ReadByte(m_header.blue);
    aArchive.ReadByte(m_header.hatch);
    if (m_header.style == 2)
        aArchive.Read(m_header.extra, 3);
    else if (m_header.style == 3)
        aArchive.Read(m_header.extra, 1);
    else if (m_header.style == 5 || m_header.style == 128)
        aArchive.ReadDWord(m_header.bitmapId);
    return true;
}

bool CQDXBrush::IsEqual(CQDXIDObject* aOther)
{
    if (aOther == nullptr || aOther->GetType() != GetType())
        return false;
    const QDXBrushHeader& a = m_header;
    const QDXBrushHeader& b = static_cast<const CQDXBrush*>(aOther)->m_header;
    return a.style == b.style && a.red == b.red && a.green == b.green && a.blue == b.blue && a.hatch == b.hatch &&
           std::memcmp(a.extra, b.extra, sizeof(a.extra)) == 0 && a.bitmapId == b.bitmapId;
}
