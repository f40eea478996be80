/*
 * Stores the measurements and logical font settings of a font as one flat header, filled either by
 * SetData or from an archive. Writing and reading walk the header field by field in the same
 * order, and comparison looks at the settings alone.
 */
#include "records/QDXFontDescriptor.h"

#include <cstring>

CQDXFontDescriptor::CQDXFontDescriptor()
{
    m_head.kind = 36;
}

void CQDXFontDescriptor::SetData(const QDXFontDescriptorHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
    // The caller's head may carry another kind, so 36 is forced here and the result copied back,
    // which keeps m_head and m_header.head the same.
    m_head.kind = 36;
    m_header.head = m_head;
}

void CQDXFontDescriptor::WriteBody(CQDXArchive& aArchive)
{
    for (WORD value : m_header.metrics)
        aArchive.WriteWord(value);
    aArchive.WriteByte(m_header.byte1);
    for (WORD value : m_header.words)
        aArchive.WriteWord(value);
    aArchive.WriteByte(m_header.byte2).WriteWord(m_header.escapement);
    for (DWORD value : m_header.dwords)
        aArchive.WriteDWord(value);
    aArchive.Write(m_header.bytes, sizeof(m_header.bytes));
}

bool CQDXFontDescriptor::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    // Clearing the header also wipes its head, so the head just read is put back from m_head.
    m_header = QDXFontDescriptorHeader{};
    m_header.head = m_head;
    for (WORD& value : m_header.metrics)
        aArchive.ReadWord(value);
    aArchive.ReadByte(m_header.byte1);
    for (WORD& value : m_header.words)
        aArchive.ReadWord(value);
    aArchive.ReadByte(m_header.byte2).ReadWord(m_header.escapement);
    for (DWORD& value : m_header.dwords)
        aArchive.ReadDWord(value);
    aArchive.Read(m_header.bytes, sizeof(m_header.bytes));
    return true;
}

bool CQDXFontDescriptor::IsEqual(CQDXIDObject* aOther)
{
    if (aOther == nullptr || aOther->GetType() != GetType())
        return false;
    const QDXFontDescriptorHeader& a = m_header;
    const QDXFontDescriptorHeader& b = static_cast<const CQDXFontDescriptor*>(aOther)->m_header;
    // The head stays out of the comparison, so two descriptors with different ids can still be
    // equal. Comparing per field also keeps struct padding out of the result.
    return std::memcmp(a.metrics, b.metrics, sizeof(a.metrics)) == 0 && a.byte1 == b.byte1 &&
           std::memcmp(a.words, b.words, sizeof(a.words)) == 0 && a.byte2 == b.byte2 && a.escapement == b.escapement &&
           std::memcmp(a.dwords, b.dwords, sizeof(a.dwords)) == 0 &&
           std::memcmp(a.bytes, b.bytes, sizeof(a.bytes)) == 0;
}
