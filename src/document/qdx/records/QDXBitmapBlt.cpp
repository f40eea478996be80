#include "records/QDXBitmapBlt.h"
#include "KwGdiTypes.h"
#include "records/QDXBitmap.h"
#include "records/QDXBrush.h"
#include "records/QDXRecordRefs.h"
#include "render/QDXGdiDraw.h"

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

void CQDXBitmapBlt::Draw(void* aContext)
{
    if (aContext == nullptr)
        return;
    const QDXBitmapBltHeader& h = m_header;
    std::unique_ptr<CQDXBrush> inlineBrush;
    const CQDXBrush* brush = QDXResolveBrush(m_pDocument, h.brushId, inlineBrush);
    // Looked up on every draw: the picture may be replaced.
    const auto* bitmap = static_cast<const CQDXBitmap*>(QDXFindRecord(m_pDocument, h.bitmapId, 34));
    QDXDrawBitBlt(static_cast<HDC*>(aContext), h.rect[0], h.rect[1], h.rect[4], h.rect[5], h.rect[2], h.rect[3],
                  h.rect[6], h.rect[7], RGB(h.background[0], h.background[1], h.background[2]),
                  RGB(h.text[0], h.text[1], h.text[2]), h.ropIndex, brush, bitmap, m_pDocument);
}
