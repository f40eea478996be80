// "SCROLLBAR" and the scroll bar calls: a bar's range, page, position and track position, kept by the control for
// SB_CTL and per window for the window's own SB_HORZ / SB_VERT bars. The control tells its parent what the user
// does (WM_HSCROLL / WM_VSCROLL with the control in lParam) and never moves itself: the parent sets the position.
#include <algorithm>
#include <map>
#include <mutex>

#include "KwControlsInternal.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserSystem.h"

namespace {

struct CKwBar
{
    int m_Min = 0;
    int m_Max = 100;
    UINT m_Page = 0;
    int m_Pos = 0;
    int m_TrackPos = 0;
    bool m_Shown = true;
    UINT m_Arrows = ESB_ENABLE_BOTH;
};

int MaxPos(const CKwBar& aBar)
{
    return std::max(aBar.m_Min, aBar.m_Max - static_cast<int>(aBar.m_Page > 0 ? aBar.m_Page - 1 : 0));
}

int Apply(CKwBar& aBar, const SCROLLINFO& aInfo)
{
    if (aInfo.fMask & SIF_RANGE) {
        aBar.m_Min = aInfo.nMin;
        aBar.m_Max = std::max(aInfo.nMin, aInfo.nMax);
    }
    if (aInfo.fMask & SIF_PAGE) {
        aBar.m_Page = std::min<UINT>(aInfo.nPage, static_cast<UINT>(aBar.m_Max - aBar.m_Min + 1));
    }
    if (aInfo.fMask & SIF_POS) {
        aBar.m_Pos = aInfo.nPos;
    }
    aBar.m_Pos = std::clamp(aBar.m_Pos, aBar.m_Min, MaxPos(aBar));
    return aBar.m_Pos;
}

void Fill(const CKwBar& aBar, SCROLLINFO& aInfo)
{
    if (aInfo.fMask & SIF_RANGE) {
        aInfo.nMin = aBar.m_Min;
        aInfo.nMax = aBar.m_Max;
    }
    if (aInfo.fMask & SIF_PAGE) {
        aInfo.nPage = aBar.m_Page;
    }
    if (aInfo.fMask & SIF_POS) {
        aInfo.nPos = aBar.m_Pos;
    }
    if (aInfo.fMask & SIF_TRACKPOS) {
        aInfo.nTrackPos = aBar.m_TrackPos;
    }
}

// The window bars, by window and bar; a window's entries go when a later window asks and it is gone.
std::mutex& BarsLock()
{
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<std::pair<HWND, int>, CKwBar>& Bars()
{
    static auto* bars = new std::map<std::pair<HWND, int>, CKwBar>;
    return *bars;
}

class CKwScrollBar : public CKwCtlState
{
public:
    CKwBar m_Bar;
    enum EPart
    {
        kNone,
        kLineBack,
        kLineOn,
        kPageBack,
        kPageOn,
        kThumb
    } m_Pressed = kNone;
    int m_GrabOffset = 0;
};

bool Vertical(HWND aWindow)
{
    return (static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE)) & SBS_VERT) != 0;
}

struct CKwBarGeometry
{
    int m_Length; // along the bar
    int m_Arrow; // each arrow button
    int m_ThumbStart; // from the start of the bar
    int m_Thumb;
};

CKwBarGeometry Geometry(const CKwBar& aBar, HWND aWindow)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    bool vertical = Vertical(aWindow);
    int length = vertical ? client.bottom : client.right;
    int thickness = vertical ? client.right : client.bottom;
    int arrow = std::min(thickness, length / 2);
    int track = std::max(0, length - 2 * arrow);
    int range = aBar.m_Max - aBar.m_Min + 1;
    int thumb = aBar.m_Page > 0 ? static_cast<int>(static_cast<long long>(track) * aBar.m_Page / std::max(1, range))
                                : std::min(track, thickness);
    thumb = std::clamp(thumb, std::min(track, 8), track);
    int span = MaxPos(aBar) - aBar.m_Min;
    int start =
        arrow +
        (span > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (aBar.m_Pos - aBar.m_Min) / span) : 0);
    return CKwBarGeometry{length, arrow, start, thumb};
}

void Paint(CKwScrollBar& aState, HWND aWindow, HDC aDc)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    bool vertical = Vertical(aWindow);
    bool enabled = IsWindowEnabled(aWindow) != FALSE && aState.m_Bar.m_Arrows != ESB_DISABLE_BOTH;
    HBRUSH brush = KwCtlColor(aWindow, aDc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR);
    CKwBarGeometry g = Geometry(aState.m_Bar, aWindow);
    auto along = [&](int aFrom, int aTo) {
        return vertical ? RECT{0, aFrom, client.right, aTo} : RECT{aFrom, 0, aTo, client.bottom};
    };
    RECT track = along(g.m_Arrow, g.m_Length - g.m_Arrow);
    FillRect(aDc, &track, brush);
    if (aState.m_Pressed == CKwScrollBar::kPageBack) {
        RECT r = along(g.m_Arrow, g.m_ThumbStart);
        KwCtlFill(aDc, r, GetSysColor(COLOR_3DDKSHADOW));
    } else if (aState.m_Pressed == CKwScrollBar::kPageOn) {
        RECT r = along(g.m_ThumbStart + g.m_Thumb, g.m_Length - g.m_Arrow);
        KwCtlFill(aDc, r, GetSysColor(COLOR_3DDKSHADOW));
    }
    auto button = [&](RECT aRect, bool aPushed, EKwArrow aArrow) {
        KwCtlFill(aDc, aRect, GetSysColor(COLOR_BTNFACE));
        RECT inner = aRect;
        KwCtlDrawEdge(aDc, &inner, aPushed ? EKwEdge::Flat : EKwEdge::Raised);
        RECT face = aRect;
        if (aPushed) {
            OffsetRect(&face, 1, 1);
        }
        KwCtlDrawArrow(aDc, face, aArrow, !enabled);
    };
    button(along(0, g.m_Arrow), aState.m_Pressed == CKwScrollBar::kLineBack, vertical ? EKwArrow::Up : EKwArrow::Left);
    button(along(g.m_Length - g.m_Arrow, g.m_Length), aState.m_Pressed == CKwScrollBar::kLineOn,
           vertical ? EKwArrow::Down : EKwArrow::Right);
    if (enabled && g.m_Thumb > 0 && aState.m_Bar.m_Max > aState.m_Bar.m_Min) {
        RECT thumb = along(g.m_ThumbStart, g.m_ThumbStart + g.m_Thumb);
        KwCtlFill(aDc, thumb, GetSysColor(COLOR_BTNFACE));
        KwCtlDrawEdge(aDc, &thumb, EKwEdge::Raised);
    }
}

void Tell(HWND aWindow, int aCode, int aPos = 0)
{
    HWND parent = GetParent(aWindow);
    if (parent != nullptr) {
        SendMessageW(parent, Vertical(aWindow) ? WM_VSCROLL : WM_HSCROLL,
                     MAKEWPARAM(static_cast<WORD>(aCode), static_cast<WORD>(aPos)), reinterpret_cast<LPARAM>(aWindow));
    }
}

int PosFromThumb(const CKwBar& aBar, const CKwBarGeometry& aGeometry, int aThumbStart)
{
    int track = aGeometry.m_Length - 2 * aGeometry.m_Arrow - aGeometry.m_Thumb;
    if (track <= 0) {
        return aBar.m_Min;
    }
    int offset = std::clamp(aThumbStart - aGeometry.m_Arrow, 0, track);
    return aBar.m_Min +
           static_cast<int>((static_cast<long long>(MaxPos(aBar) - aBar.m_Min) * offset + track / 2) / track);
}

LRESULT Handle(CKwScrollBar* aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aState == nullptr) {
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
    CKwScrollBar& s = *aState;
    CKwBar& bar = s.m_Bar;
    switch (aMessage) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(aWindow, &ps);
        Paint(s, aWindow, dc);
        EndPaint(aWindow, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(s, aWindow, reinterpret_cast<HDC>(aWParam));
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case SBM_SETPOS: {
        int old = bar.m_Pos;
        bar.m_Pos = std::clamp(static_cast<int>(aWParam), bar.m_Min, MaxPos(bar));
        if (aLParam) {
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        return old;
    }
    case SBM_GETPOS:
        return bar.m_Pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = bar.m_Pos;
        SCROLLINFO si{sizeof(si), SIF_RANGE, static_cast<int>(aWParam), static_cast<int>(aLParam), 0, 0, 0};
        Apply(bar, si);
        if (aMessage == SBM_SETRANGEREDRAW) {
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        return old;
    }
    case SBM_GETRANGE:
        if (aWParam != 0) {
            *reinterpret_cast<int*>(aWParam) = bar.m_Min;
        }
        if (aLParam != 0) {
            *reinterpret_cast<int*>(aLParam) = bar.m_Max;
        }
        return 0;
    case SBM_SETSCROLLINFO: {
        const auto* si = reinterpret_cast<const SCROLLINFO*>(aLParam);
        if (si == nullptr) {
            return bar.m_Pos;
        }
        int pos = Apply(bar, *si);
        if (aWParam) {
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        return pos;
    }
    case SBM_GETSCROLLINFO: {
        auto* si = reinterpret_cast<SCROLLINFO*>(aLParam);
        if (si == nullptr) {
            return FALSE;
        }
        Fill(bar, *si);
        return TRUE;
    }
    case SBM_ENABLE_ARROWS:
        bar.m_Arrows = static_cast<UINT>(aWParam);
        InvalidateRect(aWindow, nullptr, FALSE);
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (bar.m_Arrows == ESB_DISABLE_BOTH) {
            return 0;
        }
        CKwBarGeometry g = Geometry(bar, aWindow);
        int at = Vertical(aWindow) ? GET_Y_LPARAM(aLParam) : GET_X_LPARAM(aLParam);
        SetCapture(aWindow);
        if (at < g.m_Arrow) {
            s.m_Pressed = CKwScrollBar::kLineBack;
            Tell(aWindow, SB_LINEUP);
        } else if (at >= g.m_Length - g.m_Arrow) {
            s.m_Pressed = CKwScrollBar::kLineOn;
            Tell(aWindow, SB_LINEDOWN);
        } else if (at < g.m_ThumbStart) {
            s.m_Pressed = CKwScrollBar::kPageBack;
            Tell(aWindow, SB_PAGEUP);
        } else if (at >= g.m_ThumbStart + g.m_Thumb) {
            s.m_Pressed = CKwScrollBar::kPageOn;
            Tell(aWindow, SB_PAGEDOWN);
        } else {
            s.m_Pressed = CKwScrollBar::kThumb;
            s.m_GrabOffset = at - g.m_ThumbStart;
            bar.m_TrackPos = bar.m_Pos;
        }
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.m_Pressed == CKwScrollBar::kThumb && GetCapture() == aWindow) {
            CKwBarGeometry g = Geometry(bar, aWindow);
            int at = Vertical(aWindow) ? GET_Y_LPARAM(aLParam) : GET_X_LPARAM(aLParam);
            int pos = PosFromThumb(bar, g, at - s.m_GrabOffset);
            if (pos != bar.m_TrackPos) {
                bar.m_TrackPos = pos;
                Tell(aWindow, SB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_LBUTTONUP: {
        if (s.m_Pressed == CKwScrollBar::kNone) {
            return 0;
        }
        bool thumb = s.m_Pressed == CKwScrollBar::kThumb;
        s.m_Pressed = CKwScrollBar::kNone;
        if (GetCapture() == aWindow) {
            ReleaseCapture();
        }
        if (thumb) {
            Tell(aWindow, SB_THUMBPOSITION, bar.m_TrackPos);
        }
        Tell(aWindow, SB_ENDSCROLL);
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (s.m_Pressed != CKwScrollBar::kNone && reinterpret_cast<HWND>(aLParam) != aWindow) {
            s.m_Pressed = CKwScrollBar::kNone;
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        return 0;
    case WM_KEYDOWN: {
        switch (aWParam) {
        case VK_UP:
        case VK_LEFT:
            Tell(aWindow, SB_LINEUP);
            break;
        case VK_DOWN:
        case VK_RIGHT:
            Tell(aWindow, SB_LINEDOWN);
            break;
        case VK_PRIOR:
            Tell(aWindow, SB_PAGEUP);
            break;
        case VK_NEXT:
            Tell(aWindow, SB_PAGEDOWN);
            break;
        case VK_HOME:
            Tell(aWindow, SB_TOP);
            break;
        case VK_END:
            Tell(aWindow, SB_BOTTOM);
            break;
        default:
            return 0;
        }
        Tell(aWindow, SB_ENDSCROLL);
        return 0;
    }
    case WM_ENABLE:
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS;
    default:
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
}

LRESULT CALLBACK ScrollBarProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    return KwCtlDispatch<CKwScrollBar>(aWindow, aMessage, aWParam, aLParam, Handle);
}

// The window bar's record, made on first use.
CKwBar& WindowBar(HWND aWindow, int aBar)
{
    auto& bars = Bars();
    auto key = std::make_pair(aWindow, aBar);
    auto it = bars.find(key);
    if (it == bars.end()) {
        for (auto old = bars.begin(); old != bars.end();) {
            old = IsWindow(old->first.first) ? std::next(old) : bars.erase(old);
        }
        it = bars.emplace(key, CKwBar{}).first;
    }
    return it->second;
}

} // namespace

void KwCtlRegisterScrollBar()
{
    WNDCLASSA cls{};
    cls.style = CS_DBLCLKS;
    cls.lpfnWndProc = &ScrollBarProc;
    cls.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    cls.lpszClassName = WC_SCROLLBARA;
    RegisterClassA(&cls);
}

int SetScrollInfo(HWND aWindow, int aBar, LPCSCROLLINFO aInfo, BOOL aRedraw)
{
    if (!IsWindow(aWindow) || aInfo == nullptr) {
        SetLastError(aInfo == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    if (aBar == SB_CTL) {
        return static_cast<int>(SendMessageW(aWindow, SBM_SETSCROLLINFO, aRedraw, reinterpret_cast<LPARAM>(aInfo)));
    }
    if (aBar != SB_HORZ && aBar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::lock_guard<std::mutex> lock(BarsLock());
    return Apply(WindowBar(aWindow, aBar), *aInfo);
}

BOOL GetScrollInfo(HWND aWindow, int aBar, LPSCROLLINFO aInfo)
{
    if (!IsWindow(aWindow) || aInfo == nullptr) {
        SetLastError(aInfo == nullptr ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (aBar == SB_CTL) {
        return SendMessageW(aWindow, SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(aInfo)) != 0 ? TRUE : FALSE;
    }
    if (aBar != SB_HORZ && aBar != SB_VERT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::lock_guard<std::mutex> lock(BarsLock());
    Fill(WindowBar(aWindow, aBar), *aInfo);
    return TRUE;
}

int SetScrollPos(HWND aWindow, int aBar, int aPos, BOOL aRedraw)
{
    SCROLLINFO old{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(aWindow, aBar, &old)) {
        return 0;
    }
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, aPos, 0};
    SetScrollInfo(aWindow, aBar, &si, aRedraw);
    return old.nPos;
}

int GetScrollPos(HWND aWindow, int aBar)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    return GetScrollInfo(aWindow, aBar, &si) ? si.nPos : 0;
}

BOOL SetScrollRange(HWND aWindow, int aBar, int aMin, int aMax, BOOL aRedraw)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, aMin, aMax, 0, 0, 0};
    if (!IsWindow(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    SetScrollInfo(aWindow, aBar, &si, aRedraw);
    return TRUE;
}

BOOL GetScrollRange(HWND aWindow, int aBar, int* aMin, int* aMax)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, 0, 0, 0, 0, 0};
    if (!GetScrollInfo(aWindow, aBar, &si)) {
        return FALSE;
    }
    if (aMin != nullptr) {
        *aMin = si.nMin;
    }
    if (aMax != nullptr) {
        *aMax = si.nMax;
    }
    return TRUE;
}

BOOL ShowScrollBar(HWND aWindow, int aBar, BOOL aShow)
{
    if (!IsWindow(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (aBar == SB_CTL) {
        ShowWindow(aWindow, aShow ? SW_SHOW : SW_HIDE);
        return TRUE;
    }
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    DWORD bits = aBar == SB_HORZ ? WS_HSCROLL : aBar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
    DWORD changed = aShow ? (style | bits) : (style & ~bits);
    if (changed != style) {
        SetWindowLongW(aWindow, GWL_STYLE, static_cast<LONG>(changed));
        SetWindowPos(aWindow, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND aWindow, UINT aBar, UINT aArrows)
{
    if (!IsWindow(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (aBar == SB_CTL) {
        return SendMessageW(aWindow, SBM_ENABLE_ARROWS, aArrows, 0) != 0 ? TRUE : FALSE;
    }
    std::lock_guard<std::mutex> lock(BarsLock());
    if (aBar == SB_HORZ || aBar == SB_BOTH) {
        WindowBar(aWindow, SB_HORZ).m_Arrows = aArrows;
    }
    if (aBar == SB_VERT || aBar == SB_BOTH) {
        WindowBar(aWindow, SB_VERT).m_Arrows = aArrows;
    }
    return TRUE;
}
