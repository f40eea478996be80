#pragma once
// How an annotation draws: the device context saved, no clip, a transparent background and a solid pen of the
// mark's width and colour selected; all put back when the scope ends.
#include "KwGdiTypes.h"

// The pointer's arrow: a ten-point polygon pointing right in a aWidth x aHeight box at (aX, aY), drawn with the
// context's pen and brush.
void QDXDrawPointerShape(HDC aDc, int aWidth, int aHeight, int aX, int aY);

class CQDXPenScope
{
public:
    CQDXPenScope(HDC aDc, int aWidth, COLORREF aColor);
    ~CQDXPenScope();
    CQDXPenScope(const CQDXPenScope&) = delete;
    CQDXPenScope& operator=(const CQDXPenScope&) = delete;

private:
    HDC m_hDc;
    int m_nSaved;
    HPEN m_hPen;
    HGDIOBJ m_hOldPen;
};
