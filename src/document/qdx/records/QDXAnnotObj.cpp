/*
 * Picks an annotation's drawing colour and moves length and id between the object head and record
 * copies; the length is read only after the framed write.
 */
#include "records/QDXAnnotObj.h"

#include "util/QDXUtil.h"

DWORD CQDXAnnotObj::DrawColor(BYTE aRed, BYTE aGreen, BYTE aBlue)
{
    if (IsSelected())
        return 0x00FFFFu;
    return QDXColorRGB(DWORD(aRed) | (DWORD(aGreen) << 8) | (DWORD(aBlue) << 16));
}

void CQDXAnnotObj::TakeHead(DWORD aLength, DWORD aId)
{
    m_head.length = aLength;
    m_head.id = aId;
}

bool CQDXAnnotObj::WriteFramedTo(CQDXArchive& aArchive, DWORD& aLength)
{
    bool written = WriteFramed(aArchive);
    aLength = m_head.length;
    return written;
}
