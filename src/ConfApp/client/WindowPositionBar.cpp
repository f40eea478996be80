/*
 * Puts six picture buttons in one window and turns a click on one of them into a WM_COMMAND for
 * the main window. The button objects exist from construction, but they get their windows only in
 * OnCreate, which runs while Create is still in progress. OnSize then places them from the client
 * rectangle, and OnCommand finds the clicked one by its window handle. A choice or a loss of focus
 * only hides the bar; the button windows last until OnDestroy.
 */
#include "WindowPositionBar.h"

#include <cstdio>

#include "CPellamBmpButton.h"
#include "ConfManage.h"
#include "ConfSuperclass.h"
#include "KwGdiDraw.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

// Normal and pressed pictures 168 to 173, hover pictures 292 to 297, in button order.
constexpr UINT kFirstPicture = 168;
constexpr UINT kFirstHoverPicture = 292;

} // namespace

CWindowPositionBar::CWindowPositionBar(CConfManage* aManage) : m_pManage(aManage)
{
    // The other methods dereference the entries without a null test, so all six must be filled
    // here.
    for (auto& button : m_Buttons) {
        button = std::make_unique<CPellamBmpButton>();
    }
}

CWindowPositionBar::~CWindowPositionBar()
{
    // A window left behind would send its last messages to a freed object.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
}

HWND CWindowPositionBar::Create(HWND aParent, const RECT& aRect, DWORD aStyle)
{
    return CWindowImpl<CWindowPositionBar>::Create(aParent, aRect, nullptr, aStyle);
}

HWND CWindowPositionBar::GetButton(int aIndex) const
{
    if (aIndex < 0 || aIndex >= kButtonCount) {
        return nullptr;
    }
    return m_Buttons[static_cast<size_t>(aIndex)]->m_hWnd;
}

void CWindowPositionBar::SetHandCursors()
{
    HCURSOR hand = ::LoadCursorA(nullptr, IDC_HAND);
    for (auto& button : m_Buttons) {
        button->SetCursor(hand);
    }
}

LRESULT CWindowPositionBar::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    for (int i = 0; i < kButtonCount; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "WINDOWS_POSITION%d", i + 1);
        HWND button = KwConfCreateSuperclassChild(m_hWnd, name, "BUTTON", 0);
        CPellamBmpButton& picture = *m_Buttons[static_cast<size_t>(i)];
        // A button that fails to be created or subclassed is left without a window and the loop
        // goes on: OnSize skips it and GetButton returns null for it.
        if (button != nullptr && picture.SubclassWindow(button)) {
            const UINT face = kFirstPicture + static_cast<UINT>(i);
            picture.SetBitmaps(face, face, kFirstHoverPicture + static_cast<UINT>(i));
        }
    }
    return 0;
}

LRESULT CWindowPositionBar::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    // Two columns, three rows, stacked up from the bottom edge: buttons 5 and 6 in the bottom row.
    for (int i = 0; i < kButtonCount; ++i) {
        CPellamBmpButton& button = *m_Buttons[static_cast<size_t>(i)];
        if (!button.IsWindow()) {
            continue;
        }
        // For a client height of 244, button 0 has two rows below it, so its bottom is 244 - 7 - 2
        // * 79 = 79 and its top 7; button 4 has none, with bottom 237 and top 165.
        const int rowsBelow = 2 - i / 2;
        const int bottom = client.bottom - kMargin - rowsBelow * (kButtonHeight + kMargin);
        const int x = (i % 2 == 0) ? kMargin : kRightColumn;
        button.MoveWindow(x, bottom - kButtonHeight, kButtonWidth, kButtonHeight);
    }
    return 0;
}

LRESULT CWindowPositionBar::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT client{};
    GetClientRect(&client);
    ::FillRect(reinterpret_cast<HDC>(aWParam), &client, m_pManage->m_hBrushDark);
    // A nonzero result tells Windows that the background has been erased.
    return 1;
}

LRESULT CWindowPositionBar::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    // Nothing of its own to draw; BeginPaint validates and has the background erased.
    PAINTSTRUCT paint;
    ::BeginPaint(m_hWnd, &paint);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CWindowPositionBar::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    aHandled = FALSE;
    // Only a click (code 0) sent by a control goes on. The test for a zero lParam also keeps such
    // a command from matching a button that has no window, for which GetButton returns null.
    if (HIWORD(aWParam) != 0 || aLParam == 0) {
        return 0;
    }
    for (int i = 0; i < kButtonCount; ++i) {
        if (reinterpret_cast<HWND>(aLParam) == GetButton(i)) {
            aHandled = TRUE;
            ::SendMessageA(m_pManage->m_hMainWnd, WM_COMMAND, MAKEWPARAM(kFirstCommand + static_cast<UINT>(i), 0), 0);
            ShowWindow(SW_HIDE);
            break;
        }
    }
    return 0;
}

LRESULT CWindowPositionBar::OnKillFocus(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    // The attendee list's layout button opens and closes the bar itself; losing the focus to it must not hide
    // the bar first.
    const HWND next = reinterpret_cast<HWND>(aWParam);
    const HWND layoutButton = m_pManage->m_VLWindow.m_hLayoutButton;
    // The focus can go to no window at all, which makes next null. Without the separate null test,
    // that would equal a missing layout button and leave the bar open.
    if (IsWindowVisible() && (layoutButton == nullptr || next != layoutButton)) {
        ShowWindow(SW_HIDE);
    }
    if (m_pManage->m_VLWindow.IsWindow()) {
        m_pManage->m_VLWindow.Invalidate();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CWindowPositionBar::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    for (auto& button : m_Buttons) {
        if (button->IsWindow()) {
            // Windows sends WM_DESTROY to a parent before it destroys the children, so the buttons
            // still have their windows here.
            button->DestroyWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}
