/*
 * Sets up a device context for drawing with one solid pen and puts it back afterwards; the arrow
 * drawer is independent of that scope and uses whatever pen and brush are current.
 */
#include "util/QDXPenScope.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"

CQDXPenScope::CQDXPenScope(HDC aDc, int aWidth, COLORREF aColor) : m_hDc(aDc), m_nSaved(SaveDC(aDc))
{
    SelectClipRgn(aDc, nullptr);
    SetBkMode(aDc, TRANSPARENT);
    m_hPen = CreatePen(PS_SOLID, aWidth, aColor);
    m_hOldPen = m_hPen != nullptr ? SelectObject(aDc, m_hPen) : nullptr;
}

CQDXPenScope::~CQDXPenScope()
{
    // GDI does not delete a pen that is still selected, so the old one goes back first.
    if (m_hOldPen != nullptr)
        SelectObject(m_hDc, m_hOldPen);
    if (m_hPen != nullptr)
        DeleteObject(m_hPen);
    RestoreDC(m_hDc, m_nSaved);
}

void QDXDrawPointerShape(HDC aDc, int aWidth, int aHeight, int aX, int aY)
{
    const int w = aWidth, h = aHeight;
    // With w = 20 the tip lies at x = 19 and the head's edge at x = 6.
    POINT p[10] = {{w - 1, (h - 1) / 2}, {w - 12, 1},     {w - 14, 1},     {w - 14, 6},     {0, 6},
                   {0, h - 7},           {w - 14, h - 7}, {w - 14, h - 2}, {w - 12, h - 2}, {w - 1, (h - 1) / 2}};
    for (POINT& point : p)
        point.x += aX, point.y += aY;
    Polygon(aDc, p, 10);
}
