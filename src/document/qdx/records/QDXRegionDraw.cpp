#include "records/QDXRegionDraw.h"

CQDXRegionDraw::CQDXRegionDraw()
{
    m_head.kind = 4;
}

void CQDXRegionDraw::SetData(const QDXRegionDrawHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
    m_head.kind = 4;
    m_header.head = m_head;
}

void CQDXRegionDraw::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteByte(m_header.operation).WriteWord(m_header.frameWidth).WriteWord(m_header.frameHeight);
    aArchive.WriteByte(m_header.rop2).WriteDWord(m_header.brushId).WriteDWord(m_header.regionId);
}

bool CQDXRegionDraw::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    m_header = QDXRegionDrawHeader{};
    m_header.head = m_head;
    aArchive.ReadByte(m_header.operation).ReadWord(m_header.frameWidth).ReadWord(m_header.frameHeight);
    aArchive.ReadByte(m_header.rop2).ReadDWord(m_header.brushId).ReadDWord(m_header.regionId);
    return true;
}
