/*
 * Turns an existing button window into an owner-drawn one: subclassing changes its style and
 * creates the tooltip, OnDrawItem picks a bitmap by the item's state, and the mouse handlers keep
 * the hot flag. Mouse messages are relayed to the tooltip and also start the tracking that later
 * brings WM_MOUSELEAVE, which ends the hot look. Pictures can be set before there is a window, but
 * SetToolTipText has no effect until SubclassWindow has made the tooltip.
 */
#include "CMPBitmapButton.h"

#include <vector>

#include "CMPSession.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwControlsToolTips.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

CMPBitmapButton::~CMPBitmapButton()
{
    FreePictures();
}

void CMPBitmapButton::FreePictures()
{
    for (HBITMAP& picture : m_pictures) {
        if (picture != nullptr)
            ::DeleteObject(picture);
        // Cleared so that the destructor or the next SetPictures does not delete the same handle
        // twice.
        picture = nullptr;
    }
}

BOOL CMPBitmapButton::SubclassWindow(HWND aWindow)
{
    if (!CWindowImpl<CMPBitmapButton>::SubclassWindow(aWindow))
        return FALSE;
    // The button's type is a value within BS_TYPEMASK and not a separate flag, so the old type is
    // masked out before BS_OWNERDRAW goes in.
    const DWORD style = static_cast<DWORD>(::GetWindowLongW(aWindow, GWL_STYLE));
    ::SetWindowLongW(aWindow, GWL_STYLE, static_cast<LONG>((style & ~BS_TYPEMASK) | BS_OWNERDRAW));
    m_tip = ::CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0,
                              aWindow, nullptr, nullptr, nullptr);
    if (m_tip != nullptr) {
        TOOLINFOW tool{};
        tool.cbSize = sizeof(tool);
        // The button window itself is the tool, identified by hwnd and uId together;
        // SetToolTipText has to pass the same pair to reach it. TTF_SUBCLASS is not set, which is
        // why OnMouseRelay forwards the mouse messages.
        tool.uFlags = TTF_IDISHWND;
        tool.hwnd = aWindow;
        tool.uId = reinterpret_cast<UINT_PTR>(aWindow);
        tool.lpszText = const_cast<LPWSTR>(u"");
        ::SendMessageW(m_tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
    }
    return TRUE;
}

HWND CMPBitmapButton::UnsubclassWindow()
{
    if (m_tip != nullptr) {
        ::DestroyWindow(m_tip);
        // SetToolTipText and OnMouseRelay test this pointer and do nothing more with the tooltip
        // from here on.
        m_tip = nullptr;
    }
    return CWindowImpl<CMPBitmapButton>::UnsubclassWindow();
}

void CMPBitmapButton::SetPictures(UINT aNormal, UINT aPressed, UINT aHot, UINT aDisabled)
{
    FreePictures();
    const UINT ids[kCount] = {aNormal, aPressed, aHot, aDisabled};
    for (int i = 0; i < kCount; ++i)
        m_pictures[i] = ::LoadBitmapW(MPResourceInstance(), MAKEINTRESOURCEW(ids[i]));
    // No erasing is needed, since the picture or the drawn face covers the whole button.
    if (m_hWnd != nullptr)
        Invalidate(FALSE);
}

void CMPBitmapButton::SetToolTipText(const std::u16string& aText)
{
    if (m_tip == nullptr || m_hWnd == nullptr)
        return;
    TOOLINFOW tool{};
    tool.cbSize = sizeof(tool);
    tool.uFlags = TTF_IDISHWND;
    tool.hwnd = m_hWnd;
    tool.uId = reinterpret_cast<UINT_PTR>(m_hWnd);
    tool.lpszText = const_cast<LPWSTR>(aText.c_str());
    ::SendMessageW(m_tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&tool));
}

// A picture the library lacks: the button face in a one-pixel highlight frame, with the button's text.
void CMPBitmapButton::DrawFace(HDC aDc, const RECT& aRect, bool aDisabled) const
{
    HBRUSH frame = ::CreateSolidBrush(::GetSysColor(COLOR_HIGHLIGHT));
    ::FillRect(aDc, &aRect, frame);
    ::DeleteObject(frame);
    // The frame is what the inner fill leaves uncovered: on a button of 18 by 14 pixels the face
    // takes 16 by 12.
    RECT inside{aRect.left + 1, aRect.top + 1, aRect.right - 1, aRect.bottom - 1};
    HBRUSH face = ::CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
    ::FillRect(aDc, &inside, face);
    ::DeleteObject(face);
    std::vector<WCHAR> text(1025, 0);
    ::GetWindowTextW(m_hWnd, text.data(), 1024);
    // Mode, colour and font are remembered and put back, because the device context belongs to the
    // sender of the draw message.
    const int mode = ::SetBkMode(aDc, TRANSPARENT);
    const COLORREF colour = ::SetTextColor(aDc, aDisabled ? RGB(128, 128, 128) : RGB(0, 0, 0));
    HGDIOBJ font = ::SelectObject(aDc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::DrawTextW(aDc, text.data(), -1, &inside, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    ::SelectObject(aDc, font);
    ::SetTextColor(aDc, colour);
    ::SetBkMode(aDc, mode);
}

LRESULT CMPBitmapButton::OnDrawItem(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(aLParam);
    if (item == nullptr)
        return FALSE;
    const bool disabled = (item->itemState & ODS_DISABLED) != 0;
    HBITMAP picture = nullptr;
    // Pressed comes before disabled, and disabled before hot, so a disabled button never lights up
    // under the mouse.
    if ((item->itemState & ODS_SELECTED) != 0)
        picture = m_pictures[kPressed];
    else if (disabled)
        picture = m_pictures[kDisabled];
    else if (m_hot && m_pictures[kHot] != nullptr)
        picture = m_pictures[kHot];
    else
        picture = m_pictures[kNormal];
    const RECT& rect = item->rcItem;
    if (picture == nullptr) {
        DrawFace(item->hDC, rect, disabled);
        return TRUE;
    }
    BITMAP info{};
    ::GetObjectW(picture, sizeof(info), &info);
    HDC source = ::CreateCompatibleDC(item->hDC);
    // The previous bitmap is selected back before the context is deleted; a bitmap still selected
    // could not be deleted by FreePictures.
    HGDIOBJ old = ::SelectObject(source, picture);
    ::StretchBlt(item->hDC, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, source, 0, 0,
                 info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
    return TRUE;
}

LRESULT CMPBitmapButton::OnMouseRelay(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    // Left unhandled so that the button's own procedure still sees the mouse and produces its
    // clicks.
    aHandled = FALSE;
    if (m_tip != nullptr) {
        MSG relayed{m_hWnd, aMessage, aWParam, aLParam, 0, {}};
        ::SendMessageW(m_tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    if (aMessage == WM_MOUSEMOVE && !m_tracking) {
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        // Windows reports leaving once per request, so the request is made on the first move after
        // each entry. Should it fail, m_tracking stays FALSE and the next move tries again.
        m_tracking = ::TrackMouseEvent(&track);
        m_hot = TRUE;
        Invalidate(FALSE);
    } else if (aMessage == WM_LBUTTONDOWN && m_tracking) {
        // Cancels hover tracking only; the leave request stays, so the hot look still ends when
        // the mouse goes.
        TRACKMOUSEEVENT cancel{sizeof(TRACKMOUSEEVENT), TME_HOVER | TME_CANCEL, m_hWnd, 0};
        ::TrackMouseEvent(&cancel);
    }
    return 0;
}

LRESULT CMPBitmapButton::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Clearing this lets the next move ask for tracking again.
    m_tracking = FALSE;
    m_hot = FALSE;
    Invalidate(FALSE);
    aHandled = FALSE;
    return 0;
}

LRESULT CMPBitmapButton::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Losing the focus in the middle of a press would otherwise leave the mouse captured by this
    // button.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    aHandled = FALSE;
    return 0;
}
