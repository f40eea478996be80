/*
 * Lets the system combo box do its own work and paints a flat frame and drop button over the
 * result. OnCreate subclasses the edit field if there is one, so that box and field can act as one
 * area for the mouse. OnMouseMove and OnMouseLeave keep m_bHot, which selects the button colours
 * in DrawFrame and also makes OnPaint move the drop-down lists above the box.
 */
#include "CZMComboBox.h"

#include <string_view>

#include "DsDrawFunctions.h"
#include "KwControls.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

constexpr int kWindowsXp = 7;

// The window class the system gives to the drop-down list of a combo box.
constexpr char16_t kListClass[] = u"ComboLBox";

// Carries the box's screen rectangle and the process id through the LPARAM of EnumWindows. It may
// live on the caller's stack because the enumeration ends before EnumWindows returns.
struct CKwLift
{
    RECT m_Box;
    DWORD m_Process;
};

BOOL CALLBACK LiftList(HWND aWindow, LPARAM aParam)
{
    const auto* lift = reinterpret_cast<const CKwLift*>(aParam);
    // Long enough for the class name sought; a longer name is cut to 15 characters and cannot
    // match by accident.
    WCHAR name[16] = {};
    DWORD process = 0;
    ::GetWindowThreadProcessId(aWindow, &process);
    if (process != lift->m_Process || ::GetClassNameW(aWindow, name, 16) == 0 ||
        std::u16string_view(reinterpret_cast<const char16_t*>(name)) != kListClass) {
        // TRUE continues the enumeration, so one window that does not match does not end the
        // search.
        return TRUE;
    }
    // Keeps the left edge and puts the bottom on the box's top: for a box at y 300 and a list 120
    // high, the list moves to y 180.
    RECT rect{};
    ::GetWindowRect(aWindow, &rect);
    ::SetWindowLongW(aWindow, GWL_STYLE, ::GetWindowLongW(aWindow, GWL_STYLE) | WS_CHILD);
    ::SetWindowPos(aWindow, nullptr, rect.left, lift->m_Box.top - (rect.bottom - rect.top), 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return TRUE;
}

void ComboFrame(HDC aDc, const RECT& aRect, COLORREF aColour)
{
    HBRUSH brush = CreateSolidBrush(aColour);
    FrameRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

} // namespace

// The edit field is released before the window is destroyed, so its last messages no longer pass
// through m_Edit while this object is going away.
CZMComboBox::~CZMComboBox()
{
    if (m_Edit.m_hWnd != nullptr && ::IsWindow(m_Edit.m_hWnd)) {
        m_Edit.UnsubclassWindow();
    }
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
}

HWND CZMComboBox::CreateCombo(HWND aParent, RECT aRect, DWORD aStyle, DWORD aExStyle, UINT aId)
{
    // A style of 0 selects the default set; any other value replaces that set completely and is
    // not added to it.
    return Create(aParent, aRect, nullptr,
                  aStyle != 0 ? aStyle : WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, aExStyle, aId);
}

LRESULT CZMComboBox::OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // The edit field is a child the system box makes during its own WM_CREATE, so it can be looked
    // up only after this call.
    LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    // A drop-down list has no edit field.
    if (HWND edit = ::GetWindow(m_hWnd, GW_CHILD); edit != nullptr) {
        m_Edit.SubclassWindow(edit);
    }
    return result;
}

LRESULT CZMComboBox::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    LiftDroppedLists();
    aHandled = FALSE;
    return 0;
}

// Every list the process has dropped ends on the box's top edge, keeping its size.
void CZMComboBox::LiftDroppedLists() const
{
    CKwLift lift{{}, ::GetCurrentProcessId()};
    ::GetWindowRect(m_hWnd, &lift.m_Box);
    ::EnumWindows(&LiftList, reinterpret_cast<LPARAM>(&lift));
}

void CZMComboBox::DrawFrame(HDC aDc) const
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // The white ring lies one pixel inside the outer frame and paints over what the system drew
    // there.
    RECT band = client;
    ::InflateRect(&band, -1, -1);
    ComboFrame(aDc, band, RGB(255, 255, 255));
    ComboFrame(aDc, client, kFrame);
    // The button width follows the system metric: if that is 17, the button takes the last 19
    // pixels of the client area.
    int width = ::GetSystemMetrics(SM_CXHTHUMB) + 2;
    RECT button{client.right - width, client.top, client.right, client.bottom};
    HBRUSH fill = ::CreateSolidBrush(m_bHot ? kHotButton : kButton);
    ::FillRect(aDc, &button, fill);
    ::DeleteObject(fill);
    ComboFrame(aDc, button, kFrame);
    // A hot button gets a second, white ring inside its frame, besides the different fill.
    if (m_bHot) {
        RECT inner = button;
        ::InflateRect(&inner, -1, -1);
        ComboFrame(aDc, inner, RGB(255, 255, 255));
    }
    DrawDropArrow(aDc, button.left, button.top, button.right, button.bottom, 0, 3,
                  ::IsWindowEnabled(m_hWnd) ? TRUE : FALSE);
}

LRESULT CZMComboBox::OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // The system box paints first; the frame and button go over it.
    DefWindowProc(aMessage, aWParam, aLParam);
    if (m_bHot) {
        LiftDroppedLists();
    }
    // The default painting has already validated the update region, so BeginPaint would clip
    // everything away; GetDC reaches the whole client area.
    HDC dc = ::GetDC(m_hWnd);
    if (dc != nullptr) {
        DrawFrame(dc);
        ::ReleaseDC(m_hWnd, dc);
    }
    return 0;
}

// Compares screen coordinates with the whole window, so a cursor over the edit field counts as
// inside.
bool CZMComboBox::CursorInside() const
{
    POINT cursor{};
    ::GetCursorPos(&cursor);
    RECT rect{};
    ::GetWindowRect(m_hWnd, &rect);
    return ::PtInRect(&rect, cursor) != FALSE;
}

LRESULT CZMComboBox::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Redraws only on the change to hot, not on each move.
    if (!m_bHot) {
        m_bHot = TRUE;
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | (m_bUpdateAtOnce ? RDW_UPDATENOW : 0));
    }
    POINT cursor{};
    ::GetCursorPos(&cursor);
    // Leave tracking works for one window at a time, and the edit field is a window of its own, so
    // the request goes to whichever of the two is under the cursor.
    HWND under = ::WindowFromPoint(cursor);
    TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, under == m_Edit.m_hWnd ? m_Edit.m_hWnd : m_hWnd, 0};
    ::TrackMouseEvent(&track);
    aHandled = FALSE;
    return 0;
}

LRESULT CZMComboBox::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Passing between the box and its edit field keeps it hot.
    if (m_bHot && !CursorInside()) {
        m_bHot = FALSE;
        ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | (m_bUpdateAtOnce ? RDW_UPDATENOW : 0));
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CZMComboBox::OnMouseButton(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // The system's box on XP misbehaves when an empty list drops.
    if (GetOSVersionCode() == kWindowsXp && ::SendMessageW(m_hWnd, CB_GETCOUNT, 0, 0) == 0) {
        // aHandled is left as it is, so the press stops here and the system box does not open its
        // list.
        return 0;
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CZMComboBox::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    ::SetBkColor(reinterpret_cast<HDC>(aWParam), RGB(255, 255, 255));
    // The brush fills the background, and the colour set above fills behind the characters, so the
    // two must match. It is a stock object and nobody has to delete it.
    return reinterpret_cast<LRESULT>(::GetStockObject(WHITE_BRUSH));
}
