#include "USkinHeaderCtrl.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "internal/UNFlatHeader.h"

CUSkinHeaderCtrl::CUSkinHeaderCtrl()
    : m_clrText(GetSysColor(COLOR_BTNTEXT)), m_clrBack(RGB(255, 255, 255)), m_clrSeparator(RGB(207, 228, 233))
{}

// A copy is a new, unbound header with the same look.
CUSkinHeaderCtrl::CUSkinHeaderCtrl(const CUSkinHeaderCtrl& aOther)
    : CWindowImpl<CUSkinHeaderCtrl, CWindow>(), m_hFont(aOther.m_hFont), m_clrText(aOther.m_clrText),
      m_clrBack(aOther.m_clrBack), m_clrSeparator(aOther.m_clrSeparator)
{}

CUSkinHeaderCtrl& CUSkinHeaderCtrl::operator=(const CUSkinHeaderCtrl& aOther)
{
    if (this != &aOther) {
        m_hFont = aOther.m_hFont;
        m_clrText = aOther.m_clrText;
        m_clrBack = aOther.m_clrBack;
        m_clrSeparator = aOther.m_clrSeparator;
    }
    return *this;
}

void CUSkinHeaderCtrl::Redraw()
{
    if (m_hWnd != nullptr) {
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void CUSkinHeaderCtrl::SetFont(HFONT aFont)
{
    m_hFont = aFont;
    Redraw();
}

void CUSkinHeaderCtrl::SetFontColor(COLORREF aColor)
{
    m_clrText = aColor;
    Redraw();
}

void CUSkinHeaderCtrl::SetBackColor(COLORREF aColor)
{
    m_clrBack = aColor;
    Redraw();
}

LRESULT CUSkinHeaderCtrl::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUSkinHeaderCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    UNPaintFlatHeader(m_hWnd, {m_hFont, m_clrText, m_clrBack, m_clrSeparator}, false, 2,
                      DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    return 0;
}
