#include "palette/AtnBitmapButton.h"

#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "internal/AtnModule.h"
#include "palette/CPellamToolTip.h"

namespace {

HBITMAP LoadFromResources(UINT aId)
{
    HINSTANCE resources = AtnGetResourceInstance();
    return aId != 0 && resources != nullptr ? LoadBitmapA(resources, MAKEINTRESOURCEA(aId)) : nullptr;
}

void DeleteBitmap(HBITMAP& aBitmap)
{
    if (aBitmap != nullptr) {
        DeleteObject(aBitmap);
        aBitmap = nullptr;
    }
}

} // namespace

CAtnBitmapButton::CAtnBitmapButton() = default;

CAtnBitmapButton::~CAtnBitmapButton()
{
    if (m_pToolTip != nullptr && m_pToolTip->m_hWnd != nullptr && ::IsWindow(m_pToolTip->m_hWnd)) {
        m_pToolTip->DestroyWindow();
    }
    m_pToolTip.reset();
    DeleteBitmaps();
    DeleteBitmap(m_hDisabled);
}

void CAtnBitmapButton::DeleteBitmaps()
{
    DeleteBitmap(m_hNormal);
    DeleteBitmap(m_hPressed);
    DeleteBitmap(m_hHover);
}

void CAtnBitmapButton::SetBitmaps(UINT aNormal, UINT aPressed, UINT aHover)
{
    DeleteBitmaps();
    m_hNormal = LoadFromResources(aNormal);
    m_hPressed = LoadFromResources(aPressed);
    m_hHover = LoadFromResources(aHover);
    m_nNormalId = aNormal;
    m_nPressedId = aPressed;
    m_nHoverId = aHover;
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
    }
}

void CAtnBitmapButton::SetDisabledBitmap(UINT aDisabled)
{
    DeleteBitmap(m_hDisabled);
    m_hDisabled = LoadFromResources(aDisabled);
}

BOOL CAtnBitmapButton::SetToolTipText(const char* aText)
{
    if (aText == nullptr) {
        m_ToolTipText.clear();
        return TRUE;
    }
    m_ToolTipText = aText;
    if (m_pToolTip == nullptr) {
        m_pToolTip = std::make_unique<CPellamToolTip>();
        m_pToolTip->Create(nullptr, RECT{0, 0, 0, 0}, nullptr, WS_POPUP | WS_VISIBLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
        ::ShowWindow(m_pToolTip->m_hWnd, SW_HIDE);
    }
    return TRUE;
}

void CAtnBitmapButton::SetChecked(BOOL aState)
{
    if (aState == m_bToggleState) {
        return;
    }
    m_bToggleState = aState;
    SetBitmaps(m_nNormalId, m_nPressedId, m_nHoverId);
}

void CAtnBitmapButton::HideToolTip()
{
    if (m_pToolTip != nullptr) {
        m_pToolTip->Hide();
    }
}

void CAtnBitmapButton::SetAutoSize(BOOL aOn)
{
    m_bAutoSize = aOn;
    if (!aOn || m_hWnd == nullptr || m_hNormal == nullptr) {
        return;
    }
    BITMAP info{};
    GetObjectA(m_hNormal, sizeof(info), &info);
    RECT rect{0, 0, info.bmWidth, info.bmHeight};
    DWORD style = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_STYLE));
    DWORD exStyle = static_cast<DWORD>(::GetWindowLongW(m_hWnd, GWL_EXSTYLE));
    ::AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, rect.right - rect.left, rect.bottom - rect.top,
                   SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

UINT CAtnBitmapButton::GetState() const
{
    return static_cast<UINT>(::SendMessageW(m_hWnd, BM_GETSTATE, 0, 0));
}

void CAtnBitmapButton::SetState(BOOL aPushed)
{
    ::SendMessageW(m_hWnd, BM_SETSTATE, aPushed, 0);
}

LRESULT CAtnBitmapButton::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    SetChecked(!m_bToggleState);
    if (m_bHover) {
        TRACKMOUSEEVENT track{sizeof(track), TME_CANCEL | TME_LEAVE, m_hWnd, 0};
        ::TrackMouseEvent(&track);
        m_bHover = false;
    }
    m_bPressing = true;
    if (m_bDropDown) {
        ::SetTimer(m_hWnd, kLongPressTimer, kLongPressMs, nullptr);
    }
    return 0;
}

LRESULT CAtnBitmapButton::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    m_bPressing = false;
    ::KillTimer(m_hWnd, kLongPressTimer);
    return 0;
}

LRESULT CAtnBitmapButton::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    if (m_bPressing && ::GetCapture() == m_hWnd) {
        POINT cursor{0, 0};
        ::GetCursorPos(&cursor);
        RECT window;
        ::GetWindowRect(m_hWnd, &window);
        bool over = ::PtInRect(&window, cursor) != FALSE;
        if (!over) {
            ::KillTimer(m_hWnd, kLongPressTimer);
        }
        bool pushed = (GetState() & BST_PUSHED) != 0;
        if (over != pushed) {
            SetState(over ? TRUE : FALSE);
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
    } else if (!m_bPressing && !m_bHover) {
        TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, m_hWnd, 0};
        if (::TrackMouseEvent(&track)) {
            m_bHover = true;
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
        }
    }
    ShowHoverTip();
    return 0;
}

LRESULT CAtnBitmapButton::OnMouseHover(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    ShowHoverTip();
    return 0;
}

void CAtnBitmapButton::ShowHoverTip()
{
    m_bHoverSeen = true;
    if (!m_ToolTipText.empty() && m_pToolTip != nullptr && m_pToolTip->m_hWnd != nullptr) {
        m_pToolTip->SetText(m_ToolTipText.c_str());
        m_pToolTip->Show();
    }
}

LRESULT CAtnBitmapButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    m_bHover = false;
    m_bHoverSeen = false;
    HideToolTip();
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    return 0;
}

LRESULT CAtnBitmapButton::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    if (::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        m_bPressing = false;
    }
    return 0;
}

LRESULT CAtnBitmapButton::OnSetCursor(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_hCursor == nullptr) {
        aHandled = FALSE;
        return 0;
    }
    ::SetCursor(m_hCursor);
    return TRUE;
}

LRESULT CAtnBitmapButton::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    if (aWParam == kLongPressTimer) {
        ::KillTimer(m_hWnd, kLongPressTimer);
        ::SendMessageW(::GetParent(m_hWnd), kOpenListMessage, static_cast<WPARAM>(m_nIndex), 0);
    } else if (aWParam == kAutoSizeTimer) {
        ::KillTimer(m_hWnd, kAutoSizeTimer);
        SetAutoSize(TRUE);
    }
    return 0;
}

LRESULT CAtnBitmapButton::OnRButtonDown(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    ::SendMessageW(::GetParent(m_hWnd), kOpenListMessage, static_cast<WPARAM>(m_nIndex), 0);
    return 0;
}

LRESULT CAtnBitmapButton::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    if (m_pToolTip != nullptr && m_pToolTip->m_hWnd != nullptr && ::IsWindow(m_pToolTip->m_hWnd)) {
        m_pToolTip->DestroyWindow();
    }
    m_pToolTip.reset();
    return 0;
}

LRESULT CAtnBitmapButton::OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    auto* item = reinterpret_cast<LPDRAWITEMSTRUCT>(aLParam);
    if (!::IsWindowEnabled(m_hWnd) && m_hDisabled != nullptr) {
        PaintBitmap(item->hDC, item->rcItem, m_hDisabled);
        return TRUE;
    }
    if (m_bPressing && ::GetCapture() == m_hWnd) {
        POINT cursor{0, 0};
        ::GetCursorPos(&cursor);
        bool over = ::WindowFromPoint(cursor) == m_hWnd;
        bool pushed = (GetState() & BST_PUSHED) != 0;
        if (over && !pushed) {
            SetState(TRUE);
            return TRUE;
        }
        if (!over && pushed) {
            SetState(FALSE);
            return TRUE;
        }
    }
    HBITMAP bitmap = m_hNormal;
    if ((item->itemState & ODS_SELECTED) != 0) {
        bitmap = m_hPressed;
    } else if (m_bToggle) {
        bitmap = m_bToggleState ? m_hPressed : m_hNormal;
    } else if (m_bHover) {
        bitmap = m_hHover != nullptr ? m_hHover : m_hNormal;
    }
    PaintBitmap(item->hDC, item->rcItem, bitmap);
    return TRUE;
}

void CAtnBitmapButton::PaintBitmap(HDC aDC, const RECT& aRect, HBITMAP aBitmap)
{
    int width = aRect.right - aRect.left;
    int height = aRect.bottom - aRect.top;
    HDC memory = CreateCompatibleDC(aDC);
    HBITMAP temporary = nullptr;
    int sourceWidth = width;
    int sourceHeight = height;
    if (aBitmap == nullptr) {
        temporary = CreateCompatibleBitmap(aDC, width, height);
        aBitmap = temporary;
    } else {
        BITMAP info{};
        GetObjectA(aBitmap, sizeof(info), &info);
        sourceWidth = info.bmWidth;
        sourceHeight = info.bmHeight;
    }
    HGDIOBJ old = SelectObject(memory, aBitmap);
    if (temporary != nullptr) {
        HBRUSH fallback = CreateSolidBrush(kFallbackColor);
        RECT all{0, 0, width, height};
        FillRect(memory, &all, fallback);
        DeleteObject(fallback);
    }
    if (m_bDropDown) {
        // The mark goes into the bitmap itself, at the bottom-right of the button's client area.
        RECT client;
        ::GetClientRect(m_hWnd, &client);
        HPEN pen = CreatePen(PS_SOLID, 1, RGB(70, 70, 70));
        HBRUSH brush = CreateSolidBrush(RGB(70, 70, 70));
        HGDIOBJ oldPen = SelectObject(memory, pen);
        HGDIOBJ oldBrush = SelectObject(memory, brush);
        POINT mark[3] = {{client.right - 4, client.bottom - 2},
                         {client.right - 6, client.bottom - 6},
                         {client.right - 2, client.bottom - 6}};
        Polygon(memory, mark, 3);
        SelectObject(memory, oldPen);
        SelectObject(memory, oldBrush);
        DeleteObject(pen);
        DeleteObject(brush);
    }
    StretchBlt(aDC, aRect.left, aRect.top, width, height, memory, 0, 0, sourceWidth, sourceHeight, SRCCOPY);
    SelectObject(memory, old);
    DeleteDC(memory);
    if (temporary != nullptr) {
        DeleteObject(temporary);
    }
    if (!m_Text.empty()) {
        RECT rect = aRect;
        ::SetBkMode(aDC, TRANSPARENT);
        HGDIOBJ oldFont = m_hFont != nullptr ? SelectObject(aDC, m_hFont) : nullptr;
        if (!::IsWindowEnabled(m_hWnd)) {
            ::SetTextColor(aDC, RGB(172, 168, 153));
        }
        UINT format = DT_SINGLELINE | (m_bTextNotCentred ? 0u : DT_CENTER);
        if (m_bTextAtBottom) {
            rect.bottom -= 4;
            format |= DT_BOTTOM;
        } else {
            format |= DT_VCENTER;
        }
        DrawTextA(aDC, m_Text.c_str(), static_cast<int>(m_Text.size()), &rect, format);
        if (oldFont != nullptr) {
            SelectObject(aDC, oldFont);
        }
    }
}
