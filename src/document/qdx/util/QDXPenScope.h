#pragma once
// How an annotation draws: the device context saved, no clip, a transparent background and a solid pen of the
// mark's width and colour selected; all put back when the scope ends.
#include "KwGdiTypes.h"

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
