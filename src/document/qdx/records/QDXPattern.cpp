/*
 * Keeps a pattern fill record, moves it to and from the archive and paints it on a DC. The fields
 * live in m_header, whose head is kept equal to m_head. WriteBody and SerializeFromArchive have to
 * name the fields in the same order.
 */
#include "records/QDXPattern.h"
#include "KwGdiTypes.h"
#include "records/QDXBrush.h"
#include "records/QDXRecordRefs.h"
#include "render/QDXGdiDraw.h"

CQDXPattern::CQDXPattern()
{
    m_head.kind = 2;
}

void CQDXPattern::SetData(const QDXPatternHeader& aHeader)
{
    m_header = aHeader;
    m_head = aHeader.head;
    // The kind is forced to 2 whatever head the caller passed, then copied back so that both heads
    // agree.
    m_head.kind = 2;
    m_header.head = m_head;
}

void CQDXPattern::WriteBody(CQDXArchive& aArchive)
{
    aArchive.WriteDWord(DWORD(m_header.left)).WriteDWord(DWORD(m_header.top)).WriteDWord(DWORD(m_header.width));
    aArchive.WriteDWord(DWORD(m_header.height)).WriteByte(m_header.ropIndex).WriteDWord(m_header.brushId);
}

bool CQDXPattern::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    m_header = QDXPatternHeader{};
    m_header.head = m_head;
    // Signed fields travel as DWORDs: a left of -5 is stored as 0xFFFFFFFB and the cast below
    // restores it.
    DWORD v[4] = {0, 0, 0, 0};
    aArchive.ReadDWord(v[0]).ReadDWord(v[1]).ReadDWord(v[2]).ReadDWord(v[3]);
    aArchive.ReadByte(m_header.ropIndex).ReadDWord(m_header.brushId);
    m_header.left = int32_t(v[0]);
    m_header.top = int32_t(v[1]);
    m_header.width = int32_t(v[2]);
    m_header.height = int32_t(v[3]);
    return true;
}

void CQDXPattern::Draw(void* aContext)
{
    if (aContext == nullptr)
        return;
    const QDXPatternHeader& h = m_header;
    // Declared out here so that a brush it comes to own lives until the draw call returns.
    std::unique_ptr<CQDXBrush> inlineBrush;
    const CQDXBrush* brush = QDXResolveBrush(m_pDocument, h.brushId, inlineBrush);
    QDXDrawPattern(static_cast<HDC*>(aContext), POINT{h.left, h.top}, SIZE{h.width, h.height},
                   RGB(h.background[0], h.background[1], h.background[2]), RGB(h.text[0], h.text[1], h.text[2]),
                   h.ropIndex, brush, m_pDocument);
}
