/*
 * Holds the parameters of one region drawing operation and refers to its brush and region by id.
 * The ids are resolved at each draw through the owning document, so the record owns neither
 * object.
 */
#include "records/QDXRegionDraw.h"
#include "KwGdiTypes.h"
#include "records/QDXBrush.h"
#include "records/QDXRecordRefs.h"
#include "records/QDXRegion.h"
#include "render/QDXGdiDraw.h"

CQDXRegionDraw::CQDXRegionDraw()
{
    m_head.kind = 4;
}

void CQDXRegionDraw::SetData(const QDXRegionDrawHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
    // Forces type 4 over the caller's head, then copies it back so that both heads agree.
    m_head.kind = 4;
    m_header.head = m_head;
}

void CQDXRegionDraw::WriteBody(CQDXArchive& aArchive)
{
    // SerializeFromArchive reads these fields in the same order and widths, so the two must change
    // together.
    aArchive.WriteByte(m_header.operation).WriteWord(m_header.frameWidth).WriteWord(m_header.frameHeight);
    aArchive.WriteByte(m_header.rop2).WriteDWord(m_header.brushId).WriteDWord(m_header.regionId);
}

bool CQDXRegionDraw::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    // Clears the background and text colours too, which the body does not carry.
    m_header = QDXRegionDrawHeader{};
    m_header.head = m_head;
    aArchive.ReadByte(m_header.operation).ReadWord(m_header.frameWidth).ReadWord(m_header.frameHeight);
    aArchive.ReadByte(m_header.rop2).ReadDWord(m_header.brushId).ReadDWord(m_header.regionId);
    return true;
}

void CQDXRegionDraw::Draw(void* aContext)
{
    if (aContext == nullptr)
        return;
    const QDXRegionDrawHeader& h = m_header;
    // Owns a brush made from an inline id and so has to live until QDXDrawRegion returns.
    std::unique_ptr<CQDXBrush> inlineBrush;
    const CQDXBrush* brush = QDXResolveBrush(m_pDocument, h.brushId, inlineBrush);
    // Asking for type 35 makes the cast valid; an id that is not found or has another type passes
    // a null region on.
    const auto* region = static_cast<const CQDXRegion*>(QDXFindRecord(m_pDocument, h.regionId, 35));
    QDXDrawRegion(static_cast<HDC*>(aContext), h.operation, h.frameWidth, h.frameHeight,
                  RGB(h.background[0], h.background[1], h.background[2]), RGB(h.text[0], h.text[1], h.text[2]), h.rop2,
                  brush, region, m_pDocument);
}
