#pragma once
// A pen (and optionally a brush) made for one drawing, selected into a DC and put back and deleted at the end.
#include "KwGdiDc.h"
#include "KwGdiObjects.h"

class CAtnDrawScope
{
public:
    CAtnDrawScope(HDC aDC, HPEN aPen, HBRUSH aBrush, bool aOwnsBrush)
        : m_hDC(aDC), m_hPen(aPen), m_hBrush(aBrush), m_bOwnsBrush(aOwnsBrush)
    {
        m_hOldPen = m_hPen != nullptr ? SelectObject(aDC, m_hPen) : nullptr;
        m_hOldBrush = m_hBrush != nullptr ? SelectObject(aDC, m_hBrush) : nullptr;
    }
    ~CAtnDrawScope()
    {
        if (m_hOldBrush != nullptr) {
            SelectObject(m_hDC, m_hOldBrush);
        }
        if (m_hOldPen != nullptr) {
            SelectObject(m_hDC, m_hOldPen);
        }
        if (m_hPen != nullptr) {
            DeleteObject(m_hPen);
        }
        if (m_bOwnsBrush && m_hBrush != nullptr) {
            DeleteObject(m_hBrush);
        }
    }
    CAtnDrawScope(const CAtnDrawScope&) = delete;
    CAtnDrawScope& operator=(const CAtnDrawScope&) = delete;

private:
    HDC m_hDC;
    HPEN m_hPen;
    HBRUSH m_hBrush;
    bool m_bOwnsBrush;
    HGDIOBJ m_hOldPen;
    HGDIOBJ m_hOldBrush;
};
