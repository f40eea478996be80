#include "CDsBmpButton.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "CPellamToolTip.h"
#include "DsDrawFunctions.h"
#include "DsLibrary.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformModules.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

CDsBmpButton::~CDsBmpButton()
{
    for (int i = 0; i < SLOT_COUNT; ++i) {
        Free(i);
    }
    delete m_pToolTip;
    std::free(m_pToolTipText);
}

BOOL CDsBmpButton::SubclassWindow(HWND aWindow)
{
    m_bMouseOver = FALSE;
    m_bCaptured = FALSE;
    m_bChecked = FALSE;
    if (!CWindowImpl<CDsBmpButton>::SubclassWindow(aWindow)) {
        return FALSE;
    }
    DWORD style = static_cast<DWORD>(::GetWindowLongW(aWindow, GWL_STYLE));
    ::SetWindowLongW(aWindow, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | BS_OWNERDRAW));
    ::GetWindowTextA(aWindow, m_szCaption, kCaptionLength + 1);
    return TRUE;
}

void CDsBmpButton::Free(int aSlot)
{
    if (m_bOwned[aSlot] && m_hBitmaps[aSlot] != nullptr) {
        ::DeleteObject(m_hBitmaps[aSlot]);
    }
    m_hBitmaps[aSlot] = nullptr;
    m_bOwned[aSlot] = FALSE;
}

void CDsBmpButton::Replace(int aSlot, HBITMAP aBitmap, BOOL aOwn)
{
    if (m_hBitmaps[aSlot] != aBitmap) {
        Free(aSlot);
    }
    m_hBitmaps[aSlot] = aBitmap;
    m_bOwned[aSlot] = aOwn;
}

void CDsBmpButton::SetBitmaps(UINT aNormal, UINT aPushed, UINT aOver)
{
    const UINT ids[3] = {aNormal, aPushed, aOver};
    for (int i = 0; i < 3; ++i) {
        Free(i);
        m_hBitmaps[i] = ::LoadBitmapA(DsResourceInstance(), MAKEINTRESOURCEA(ids[i]));
        m_bOwned[i] = m_hBitmaps[i] != nullptr;
    }
}

void CDsBmpButton::SetCheck(BOOL aChecked)
{
    m_bChecked = aChecked;
    if (m_hWnd != nullptr) {
        Invalidate(FALSE);
    }
}

void CDsBmpButton::SetToolTip(const char* aText)
{
    std::free(m_pToolTipText);
    m_pToolTipText = aText != nullptr && *aText != 0 ? strdup(aText) : nullptr;
}

void CDsBmpButton::Draw(HDC aDc, const RECT& aRect, HBITMAP aBitmap, bool aDisabled) const
{
    int width = aRect.right - aRect.left;
    int height = aRect.bottom - aRect.top;
    if (aBitmap == nullptr) {
        HBRUSH fill = ::CreateSolidBrush(m_FillColor);
        ::FillRect(aDc, &aRect, fill);
        ::DeleteObject(fill);
    } else {
        SIZE size{};
        GetBitmapSize(aBitmap, &size);
        HDC source = ::CreateCompatibleDC(aDc);
        HGDIOBJ old = ::SelectObject(source, aBitmap);
        ::StretchBlt(aDc, aRect.left, aRect.top, width, height, source, 0, 0, size.cx, size.cy, SRCCOPY);
        ::SelectObject(source, old);
        ::DeleteDC(source);
    }
    if (m_szCaption[0] == 0) {
        return;
    }
    HGDIOBJ oldFont = ::SelectObject(aDc, m_hFont != nullptr ? m_hFont : ::GetStockObject(DEFAULT_GUI_FONT));
    int mode = ::SetBkMode(aDc, TRANSPARENT);
    COLORREF colour = ::SetTextColor(aDc, aDisabled ? kDisabledText : ::GetSysColor(COLOR_BTNTEXT));
    RECT text = aRect;
    UINT format = DT_CENTER | DT_SINGLELINE;
    if (m_nTextPos == 1) {
        text.bottom -= kBottomCaptionUp;
        format |= DT_BOTTOM;
    } else {
        format |= DT_VCENTER;
    }
    ::DrawTextA(aDc, m_szCaption, -1, &text, format);
    ::SetTextColor(aDc, colour);
    ::SetBkMode(aDc, mode);
    ::SelectObject(aDc, oldFont);
}

LRESULT CDsBmpButton::OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
    if (item == nullptr) {
        return FALSE;
    }
    bool disabled = (item->itemState & ODS_DISABLED) != 0;
    HBITMAP bitmap = nullptr;
    if (disabled && m_hBitmaps[SLOT_DISABLED] != nullptr) {
        bitmap = m_hBitmaps[SLOT_DISABLED];
    } else if ((item->itemState & ODS_SELECTED) || (m_bCheckLook && m_bChecked)) {
        bitmap = m_hBitmaps[SLOT_PUSHED];
    } else if (m_bMouseOver && !m_bCheckLook) {
        bitmap = m_hBitmaps[SLOT_OVER];
    } else {
        bitmap = m_hBitmaps[SLOT_NORMAL];
    }
    Draw(item->hDC, item->rcItem, bitmap, disabled);
    return TRUE;
}

LRESULT CDsBmpButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (!m_bTracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_bTracking = ::TrackMouseEvent(&track);
    }
    if (!m_bMouseOver) {
        m_bMouseOver = TRUE;
        Invalidate(FALSE);
    }
    if (m_pToolTipText != nullptr) {
        if (m_pToolTip == nullptr) {
            m_pToolTip = new (std::nothrow) CPellamToolTip;
            if (m_pToolTip != nullptr) {
                m_pToolTip->Create(m_hWnd, RECT{0, 0, 0, 0}, nullptr, WS_POPUP | WS_VISIBLE,
                                   WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
                m_pToolTip->SetOwner(m_hWnd);
            }
        }
        if (m_pToolTip != nullptr) {
            m_pToolTip->SetText(m_pToolTipText);
            m_pToolTip->Show();
        }
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CDsBmpButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_bMouseOver = FALSE;
    m_bTracking = FALSE;
    if (m_pToolTip != nullptr) {
        m_pToolTip->Hide();
    }
    Invalidate(FALSE);
    aHandled = FALSE;
    return 0;
}

LRESULT CDsBmpButton::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    TRACKMOUSEEVENT cancel{sizeof(TRACKMOUSEEVENT), TME_LEAVE | TME_CANCEL, m_hWnd, 0};
    ::TrackMouseEvent(&cancel);
    m_bTracking = FALSE;
    m_bCaptured = TRUE;
    aHandled = FALSE;
    return 0;
}

LRESULT CDsBmpButton::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_bCaptured = FALSE;
    aHandled = FALSE;
    return 0;
}

LRESULT CDsBmpButton::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_bCaptured) {
        m_bCaptured = FALSE;
        if (::GetCapture() == m_hWnd) {
            ::ReleaseCapture();
        }
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CDsBmpButton::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_hCursor == nullptr) {
        aHandled = FALSE;
        return 0;
    }
    ::SetCursor(m_hCursor);
    return TRUE;
}

LRESULT CDsBmpButton::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}

LRESULT CDsBmpButton::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_pToolTip != nullptr) {
        if (m_pToolTip->m_hWnd != nullptr) {
            m_pToolTip->DestroyWindow();
        }
        delete m_pToolTip;
        m_pToolTip = nullptr;
    }
    aHandled = FALSE;
    return 0;
}
