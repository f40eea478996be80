#include "util/QDXPenScope.h"

#include "KwGdiDc.h"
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
    if (m_hOldPen != nullptr)
        SelectObject(m_hDc, m_hOldPen);
    if (m_hPen != nullptr)
        DeleteObject(m_hPen);
    RestoreDC(m_hDc, m_nSaved);
}
