#include "records/QDXClip.h"
#include "records/QDXRecordRefs.h"
#include "records/QDXRegion.h"
#include "render/QDXGdiDraw.h"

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

void CQDXClip::Draw(void* aContext)
{
    if (aContext == nullptr)
        return;
    const auto* region = m_header.regionId != 0
                             ? static_cast<const CQDXRegion*>(QDXFindRecord(m_pDocument, m_header.regionId, 35))
                             : nullptr;
    QDXDrawClip(static_cast<HDC*>(aContext), m_header.mode, region);
}
