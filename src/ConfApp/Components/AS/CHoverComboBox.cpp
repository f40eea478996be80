#include "CHoverComboBox.h"

#include <string>
#include <vector>

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwPlatformModules.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

constexpr char kComboProperty[] = "AsHoverComboBox";
constexpr char kEditProperty[] = "AsHoverComboEdit";
constexpr COLORREF kFrame = RGB(117, 117, 117);
constexpr COLORREF kButtonHover = RGB(187, 208, 232);
constexpr COLORREF kButton = RGB(212, 226, 240);
// Not among the window layer's names: list boxes' keyboard notices to their owner.
constexpr UINT kVKeyToItem = 0x002E;
constexpr UINT kCharToItem = 0x002F;

void FillWith(HDC aDc, const RECT& aRect, COLORREF aColor)
{
    HBRUSH brush = CreateSolidBrush(aColor);
    FillRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

void FrameWith(HDC aDc, const RECT& aRect, COLORREF aColor)
{
    HBRUSH brush = CreateSolidBrush(aColor);
    FrameRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

} // namespace

int GetOSVersionCode()
{
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    const bool extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)) != FALSE;
    if (!extended) {
        ex = OSVERSIONINFOEXA{};
        ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)))
            return 0;
    }
    const DWORD major = ex.dwMajorVersion;
    const DWORD minor = ex.dwMinorVersion;
    if (ex.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
        return major != 4 ? 0 : minor == 0 ? 3 : minor == 10 ? 4 : minor == 90 ? 5 : 0;
    if (ex.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return 0;
    if (major <= 4)
        return 2;
    if (major == 5)
        return minor == 0 ? 6 : minor == 2 ? 8 : (minor == 1 && extended) ? 7 : 0;
    return 0;
}

void CHoverTracker::OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_MOUSEMOVE && !m_bHovering) {
        m_bHovering = true;
        ::SendMessageW(m_hTracked, kHoverNotice, aWParam, aLParam);
        ::InvalidateRect(m_hTracked, nullptr, TRUE);
        if (m_bUpdateNow)
            ::UpdateWindow(m_hTracked);
        TRACKMOUSEEVENT track{};
        track.cbSize = sizeof(track);
        track.dwFlags = TME_LEAVE;
        track.hwndTrack = m_hTracked;
        TrackMouseEvent(&track);
    } else if (aMessage == WM_MOUSELEAVE && m_bHovering) {
        m_bHovering = false;
        ::InvalidateRect(m_hTracked, nullptr, TRUE);
        if (m_bUpdateNow)
            ::UpdateWindow(m_hTracked);
    }
}

BOOL CHoverComboBox::Attach(HWND aCombo)
{
    if (aCombo == nullptr || m_hWnd != nullptr)
        return FALSE;
    m_hWnd = aCombo;
    SetPropA(aCombo, kComboProperty, this);
    m_pOldProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(aCombo, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CHoverComboBox::ComboProc)));
    AttachEdit();
    return TRUE;
}

void CHoverComboBox::AttachEdit()
{
    HWND edit = ::GetWindow(m_hWnd, GW_CHILD);
    if (edit == nullptr || m_hEdit != nullptr)
        return;
    m_hEdit = edit;
    SetPropA(edit, kEditProperty, this);
    m_pOldEditProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CHoverComboBox::EditProc)));
}

void CHoverComboBox::Detach()
{
    if (m_hEdit != nullptr && ::IsWindow(m_hEdit)) {
        SetWindowLongPtrW(m_hEdit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOldEditProc));
        RemovePropA(m_hEdit, kEditProperty);
    }
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pOldProc));
        RemovePropA(m_hWnd, kComboProperty);
    }
    m_hEdit = nullptr;
    m_hWnd = nullptr;
}

LRESULT CALLBACK CHoverComboBox::ComboProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* self = static_cast<CHoverComboBox*>(GetPropA(aWindow, kComboProperty));
    if (self == nullptr)
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    return self->OnMessage(aMessage, aWParam, aLParam);
}

LRESULT CALLBACK CHoverComboBox::EditProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* self = static_cast<CHoverComboBox*>(GetPropA(aWindow, kEditProperty));
    if (self == nullptr)
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    return CallWindowProcW(self->m_pOldEditProc, aWindow, aMessage, aWParam, aLParam);
}

void CHoverComboBox::PlaceDropLists()
{
    struct Search
    {
        DWORD m_Process;
        std::vector<HWND> m_Lists;
    } search{0, {}};
    GetWindowThreadProcessId(m_hWnd, &search.m_Process);
    EnumWindows(
        [](HWND aWindow, LPARAM aParam) -> BOOL {
            auto* s = reinterpret_cast<Search*>(aParam);
            char name[32] = {};
            GetClassNameA(aWindow, name, sizeof(name));
            DWORD process = 0;
            GetWindowThreadProcessId(aWindow, &process);
            if (std::string(name) == "ComboLBox" && process == s->m_Process)
                s->m_Lists.push_back(aWindow);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    RECT combo{};
    ::GetWindowRect(m_hWnd, &combo);
    for (HWND list : search.m_Lists) {
        SetWindowLongW(list, GWL_STYLE, GetWindowLongW(list, GWL_STYLE) | static_cast<LONG>(WS_CHILD));
        RECT own{};
        ::GetWindowRect(list, &own);
        ::MoveWindow(list, own.left, own.top + combo.top - own.bottom, own.right - own.left, own.bottom - own.top,
                     TRUE);
    }
}

LRESULT CHoverComboBox::OnMessage(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    HWND window = m_hWnd;
    WNDPROC old = m_pOldProc;
    if (aMessage == WM_CREATE) {
        const LRESULT result = CallWindowProcW(old, window, aMessage, aWParam, aLParam);
        AttachEdit();
        return result;
    }
    if (aMessage == WM_PAINT)
        return Paint();
    if (aMessage == WM_CTLCOLOREDIT || aMessage == WM_CTLCOLORLISTBOX)
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    if (aMessage >= WM_LBUTTONDOWN && aMessage <= WM_MOUSEWHEEL) {
        if (::SendMessageW(window, CB_GETCOUNT, 0, 0) <= 0 && GetOSVersionCode() == 7)
            return 0;
    }
    if (aMessage == WM_DESTROY)
        PlaceDropLists();
    if (aMessage == WM_MOUSEMOVE || aMessage == WM_MOUSELEAVE)
        m_Tracker.OnMessage(aMessage, aWParam, aLParam);
    switch (aMessage) {
    case WM_COMMAND + 0x2000:
    case WM_NOTIFY + 0x2000:
    case WM_DRAWITEM + 0x2000:
    case WM_MEASUREITEM + 0x2000:
    case WM_COMPAREITEM + 0x2000:
    case WM_DELETEITEM + 0x2000:
    case kVKeyToItem + 0x2000:
    case kCharToItem + 0x2000:
    case WM_HSCROLL + 0x2000:
    case WM_VSCROLL + 0x2000:
    case WM_PARENTNOTIFY + 0x2000:
    case WM_CTLCOLORMSGBOX + 0x2000:
    case WM_CTLCOLOREDIT + 0x2000:
    case WM_CTLCOLORLISTBOX + 0x2000:
    case WM_CTLCOLORBTN + 0x2000:
    case WM_CTLCOLORDLG + 0x2000:
    case WM_CTLCOLORSCROLLBAR + 0x2000:
    case WM_CTLCOLORSTATIC + 0x2000:
        return DefWindowProcW(window, aMessage - 0x2000, aWParam, aLParam);
    default:
        break;
    }
    return CallWindowProcW(old, window, aMessage, aWParam, aLParam);
}

LRESULT CHoverComboBox::Paint()
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const LRESULT result =
        CallWindowProcW(m_pOldProc, m_hWnd, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    const int l = client.left, t = client.top, r = client.right, b = client.bottom;
    FillWith(dc, RECT{l + 1, t + 1, r, t + 2}, RGB(255, 255, 255));
    FillWith(dc, RECT{l + 1, t + 1, l + 2, b}, RGB(255, 255, 255));
    FillWith(dc, RECT{l + 1, b - 2, r, b}, RGB(255, 255, 255));
    FrameWith(dc, client, kFrame);
    const bool hovering = m_Tracker.IsHovering();
    RECT button{r - GetSystemMetrics(SM_CXHTHUMB) - 2, t, r, b};
    FillWith(dc, button, hovering ? kButtonHover : kButton);
    FrameWith(dc, button, kFrame);
    if (hovering) {
        RECT inner{button.left + 1, button.top + 1, button.right - 1, button.bottom - 1};
        FrameWith(dc, inner, RGB(255, 255, 255));
        PlaceDropLists();
    }
    const RECT box{button.left + 1, button.top + 3, button.right - 1, button.bottom - 1};
    const int cx = (box.left + box.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    const POINT arrow[3] = {{cx - 3, cy - 3}, {cx + 3, cy - 3}, {cx, cy}};
    const bool enabled = ::IsWindowEnabled(m_hWnd) != FALSE;
    HPEN pen = CreatePen(PS_SOLID, 1, enabled ? RGB(0, 0, 0) : RGB(128, 128, 128));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(enabled ? BLACK_BRUSH : GRAY_BRUSH));
    const int oldFill = SetPolyFillMode(dc, WINDING);
    Polygon(dc, arrow, 3);
    SetPolyFillMode(dc, oldFill);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    ::EndPaint(m_hWnd, &paint);
    return result;
}
