/*
 * Stores a pen with its optional dash data, reading and writing both in one field order. The dash
 * buffer belongs to m_styleData, while count gives its stored size, so a caller that sets style 7
 * has to keep count and buffer in step.
 */
#include "records/QDXPen.h"

CQDXPen::CQDXPen()
{
    m_head.kind = 32;
}

DWORD CQDXPen::GetDataLength()
{
    return 24 + (m_header.style == 7 ? m_styleData.m_nLength : 0);
}

void CQDXPen::SetData(const QDXPenHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
    m_head.kind = 32;
    m_header.head = m_head;
}

void CQDXPen::SetStyleData(BYTE* aData, DWORD aLength)
{
    m_styleData.Take(aData, aLength);
}

// The dash data goes out only for style 7, exactly as the reader takes it back.
void CQDXPen::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_header.style).WriteWord(m_header.width).WriteDWord(m_header.color).WriteByte(m_header.count);
    if (m_header.style == 7)
        m_styleData.WriteTo(aArchive, DWORD(m_header.count) * 4);
}

bool CQDXPen::SerializeToArchive(CQDXArchive& aArchive)
{
    return WriteFramed(aArchive);
}

bool CQDXPen::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    m_header.head = m_head;
    aArchive.ReadByte(m_header.style).ReadWord(m_header.width).ReadDWord(m_header.color).ReadByte(m_header.count);
    // Dropped for every style, so that an object read a second time keeps no dashes of its former
    // pen.
    m_styleData.Free();
    // The count read just before sizes the dash data: 3 entries take 12 bytes. A failure here
    // fails the record.
    if (m_header.style == 7)
        return m_styleData.ReadFrom(aArchive, DWORD(m_header.count) * 4);
    return true;
}

bool CQDXPen::IsEqual(CQDXIDObject* aOther)
{
    if (aOther == nullptr || aOther->GetType() != GetType())
        return false;
    // The type test above is what makes this cast valid.
    const CQDXPen* other = static_cast<const CQDXPen*>(aOther);
    const QDXPenHeader& a = m_header;
    const QDXPenHeader& b = other->m_header;
    if (a.style != b.style || a.width != b.width || a.color != b.color || a.count != b.count)
        return false;
    return m_styleData.m_nLength == 0 || m_styleData.Equals(other->m_styleData);
}
