#include "records/QDXClip.h"

CQDXClip::CQDXClip()
{
    m_head.kind = 6;
}

void CQDXClip::SetData(const QDXClipHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
    m_head.kind = 6;
    m_header.head = m_head;
}

void CQDXClip::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_header.mode).WriteDWord(m_header.regionId);
}

bool CQDXClip::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    m_header.head = m_head;
    aArchive.ReadByte(m_header.mode).ReadDWord(m_header.regionId);
    return true;
}
