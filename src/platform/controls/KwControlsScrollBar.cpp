// "SCROLLBAR" and the scroll bar calls: a bar's range, page, position and track position, kept by the control for
// SB_CTL and per window for the window's own SB_HORZ / SB_VERT bars. The control tells its parent what the user
// does (WM_HSCROLL / WM_VSCROLL with the control in lParam) and never moves itself: the parent sets the position.
// The window bars of WS_HSCROLL / WS_VSCROLL are drawn the same way in the window's frame and tell the window itself
// (lParam NULL), through the window layer's DefWindowProc: arrows and page areas on the press, the thumb dragged
// with SB_THUMBTRACK and SB_THUMBPOSITION (the track position kept for GetScrollInfo SIF_TRACKPOS), SB_ENDSCROLL
// on the release. A window whose procedure keeps WM_MOUSEMOVE and WM_LBUTTONUP from DefWindowProc drags no thumb.
// An arrow or page area held down repeats its code on the platform's clock (after 400 ms, then every 50 ms) while
// the pointer stays on it. A range or page that leaves nothing to scroll hides a window's bar, or disables it with
// SIF_DISABLENOSCROLL; one that can scroll shows it again (a scroll bar control is only disabled).
#include <algorithm>
#include <map>
#include <mutex>

#include "internal/KwControlsInternal.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserScrollBars.h"
#include "KwUserSystem.h"

namespace KwControlsScrollBar {
namespace {

// The state behind both kinds of bar: a control holds one in its CKwScrollBar, a window's own bars
// have theirs in the map of Bars(). The range includes both ends, and Apply keeps m_Pos between
// m_Min and MaxPos.
struct CKwBar
{
    int m_Min = 0;
    int m_Max = 100;
    // Zero means that no page was given: the thumb is then as long as the bar is thick, and the
    // position can go all the way to m_Max.
    UINT m_Page = 0;
    int m_Pos = 0;
    // Where a drag would put the position; m_Pos stays as it is until the owner sets it, so the
    // two can differ during a drag.
    int m_TrackPos = 0;
    bool m_Shown = true;
    UINT m_Arrows = ESB_ENABLE_BOTH;
    bool m_RangeDisabled = false; // disabled by SIF_DISABLENOSCROLL, not by EnableScrollBar
};

// One id serves the control and the window bars. Setting it again on the same window replaces the
// running timer, which is how the long first wait turns into the short period.
constexpr UINT_PTR kRepeatTimer = 0x5342u;
constexpr UINT kRepeatFirst = 400;
constexpr UINT kRepeatNext = 50;

// Counts in 64 bits because the span of two ints can pass the int range. A page of 0 counts as 1,
// so range 0 to 0 cannot scroll; range 0 to 9 cannot with page 10 but can with page 9.
bool Scrollable(const CKwBar& aBar)
{
    long long span = static_cast<long long>(aBar.m_Max) - aBar.m_Min + 1;
    return span > static_cast<long long>(std::max<UINT>(aBar.m_Page, 1));
}

enum class EKwShow
{
    Keep,
    Show,
    Hide
};

// What a change of range or page does to the bar's visibility and arrows.
EKwShow AfterRange(CKwBar& aBar, const SCROLLINFO& aInfo)
{
    // A new position alone does not change how much there is to scroll, so the bar's visibility is
    // left alone.
    if (!(aInfo.fMask & (SIF_RANGE | SIF_PAGE))) {
        return EKwShow::Keep;
    }
    // Looks at the range and page already stored in the bar, so Apply has to run first.
    if (Scrollable(aBar)) {
        // Undoes only a disabling made below; arrows turned off through EnableScrollBar alone stay
        // off when the range grows.
        if (aBar.m_RangeDisabled) {
            aBar.m_Arrows = ESB_ENABLE_BOTH;
            aBar.m_RangeDisabled = false;
        }
        return EKwShow::Show;
    }
    if (aInfo.fMask & SIF_DISABLENOSCROLL) {
        aBar.m_Arrows = ESB_DISABLE_BOTH;
        aBar.m_RangeDisabled = true;
        return EKwShow::Show;
    }
    return EKwShow::Hide;
}

// The last position that still shows a full page: range 0 to 99 with page 10 gives 99 - 9 = 90. A
// page longer than the range would lead below m_Min, so m_Min is the floor, which also keeps the
// bounds of the clamps using it in order.
int MaxPos(const CKwBar& aBar)
{
    return std::max(aBar.m_Min, aBar.m_Max - static_cast<int>(aBar.m_Page > 0 ? aBar.m_Page - 1 : 0));
}

// Takes the fields named in the mask in a fixed order, range, page, position, because each is
// limited by the ones before it. Range 0 to 9, page 50 and position 7 store page 10; MaxPos is
// then 0, so the position becomes 0. Returns the position after clamping.
int Apply(CKwBar& aBar, const SCROLLINFO& aInfo)
{
    if (aInfo.fMask & SIF_RANGE) {
        aBar.m_Min = aInfo.nMin;
        // An upper end below the lower one gives a range of a single position.
        aBar.m_Max = std::max(aInfo.nMin, aInfo.nMax);
    }
    if (aInfo.fMask & SIF_PAGE) {
        aBar.m_Page = std::min<UINT>(aInfo.nPage, static_cast<UINT>(aBar.m_Max - aBar.m_Min + 1));
    }
    if (aInfo.fMask & SIF_POS) {
        aBar.m_Pos = aInfo.nPos;
    }
    // Done whatever the mask says, since a smaller range or a larger page can leave an unchanged
    // position outside.
    aBar.m_Pos = std::clamp(aBar.m_Pos, aBar.m_Min, MaxPos(aBar));
    return aBar.m_Pos;
}

// The counterpart of Apply: fields the mask does not name keep the caller's values.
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
    // Never deleted, like the map below, so calls made while static objects are destroyed still
    // find both. The mutex is not recursive: no message may be sent while it is held, as the
    // window's handler may call GetScrollInfo, which locks it again.
    static auto* lock = new std::mutex;
    return *lock;
}

std::map<std::pair<HWND, int>, CKwBar>& Bars()
{
    static auto* bars = new std::map<std::pair<HWND, int>, CKwBar>;
    return *bars;
}

enum class EKwPart
{
    None,
    LineBack,
    LineOn,
    PageBack,
    PageOn,
    Thumb
};

// The state of one control. Painting, the repeat timer and the drag all go by m_Pressed, which is
// kNone whenever no press is being worked.
class CKwScrollBar : public CKwCtlState
{
public:
    CKwBar m_Bar;
    static constexpr EKwPart kNone = EKwPart::None;
    static constexpr EKwPart kLineBack = EKwPart::LineBack;
    static constexpr EKwPart kLineOn = EKwPart::LineOn;
    static constexpr EKwPart kPageBack = EKwPart::PageBack;
    static constexpr EKwPart kPageOn = EKwPart::PageOn;
    static constexpr EKwPart kThumb = EKwPart::Thumb;
    EKwPart m_Pressed = kNone;
    // Distance from the start of the thumb to the point where it was gripped, so that the thumb
    // does not jump to the pointer when a drag begins.
    int m_GrabOffset = 0;
};

// SBS_HORZ is zero and cannot be tested for, so a bar without the vertical bit is horizontal.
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

// Lays a bar out in one dimension, for either direction. Length 200, thickness 16, range 0 to 99,
// page 10, position 45: the arrows take 16 each and leave a track of 168, the thumb is 168 * 10 /
// 100 = 16, and it starts at 16 + (168 - 16) * 45 / 90 = 92.
CKwBarGeometry Geometry(const CKwBar& aBar, int aLength, int aThickness)
{
    int length = aLength;
    int thickness = aThickness;
    // A bar too short for two square buttons gives each of them half: length 20 with thickness 16
    // makes two of 10 and no track.
    int arrow = std::min(thickness, length / 2);
    int track = std::max(0, length - 2 * arrow);
    int range = aBar.m_Max - aBar.m_Min + 1;
    int thumb = aBar.m_Page > 0 ? static_cast<int>(static_cast<long long>(track) * aBar.m_Page / std::max(1, range))
                                : std::min(track, thickness);
    // Keeps at least 8 pixels to grab, unless the track itself is shorter. Taking the smaller of
    // the two as the lower bound keeps it from passing the upper one, which std::clamp requires.
    thumb = std::clamp(thumb, std::min(track, 8), track);
    // The span is 0 when the position cannot move; the thumb then rests against the first arrow
    // and nothing is divided by zero.
    int span = MaxPos(aBar) - aBar.m_Min;
    int start =
        arrow +
        (span > 0 ? static_cast<int>(static_cast<long long>(track - thumb) * (aBar.m_Pos - aBar.m_Min) / span) : 0);
    return CKwBarGeometry{length, arrow, start, thumb};
}

// The control's layout, measured from its client area on each call, so no stored layout can go
// stale after a resize.
CKwBarGeometry Geometry(const CKwBar& aBar, HWND aWindow)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    bool vertical = Vertical(aWindow);
    return Geometry(aBar, vertical ? client.bottom : client.right, vertical ? client.right : client.bottom);
}

// The part at a point along the bar.
EKwPart PartAt(const CKwBarGeometry& aGeometry, int aAt)
{
    // A point before the bar counts as LineBack and one past its end as LineOn, so the repeat
    // timers check first that the pointer is inside. With arrows of 16 and a thumb at 92 to 107 in
    // a length of 200, point 50 is PageBack, 100 is Thumb and 108 is PageOn.
    if (aAt < aGeometry.m_Arrow) {
        return EKwPart::LineBack;
    }
    if (aAt >= aGeometry.m_Length - aGeometry.m_Arrow) {
        return EKwPart::LineOn;
    }
    if (aAt < aGeometry.m_ThumbStart) {
        return EKwPart::PageBack;
    }
    return aAt >= aGeometry.m_ThumbStart + aGeometry.m_Thumb ? EKwPart::PageOn : EKwPart::Thumb;
}

// The up and down codes have the same numbers as left and right, so one set does for both
// directions. The thumb and no part give -1, which callers read as nothing to repeat.
int CodeOf(EKwPart aPart)
{
    switch (aPart) {
    case EKwPart::LineBack:
        return SB_LINEUP;
    case EKwPart::LineOn:
        return SB_LINEDOWN;
    case EKwPart::PageBack:
        return SB_PAGEUP;
    case EKwPart::PageOn:
        return SB_PAGEDOWN;
    default:
        return -1;
    }
}

// A bar in aArea of aDc: the arrow buttons, the track in aBrush and the thumb, the pressed part shown pushed.
void PaintBar(HDC aDc, const RECT& aArea, bool aVertical, const CKwBar& aBar, EKwPart aPressed, bool aEnabled,
              HBRUSH aBrush)
{
    // Disabled arrows look the same as a disabled window: grey arrows and no thumb.
    bool enabled = aEnabled && aBar.m_Arrows != ESB_DISABLE_BOTH;
    HBRUSH brush = aBrush;
    int width = aArea.right - aArea.left;
    int height = aArea.bottom - aArea.top;
    CKwBarGeometry g = Geometry(aBar, aVertical ? height : width, aVertical ? width : height);
    // Turns a stretch along the bar into a rectangle, so that the painting below is written once
    // for both directions.
    auto along = [&](int aFrom, int aTo) {
        return aVertical ? RECT{aArea.left, aArea.top + aFrom, aArea.right, aArea.top + aTo}
                         : RECT{aArea.left + aFrom, aArea.top, aArea.left + aTo, aArea.bottom};
    };
    bool vertical = aVertical;
    RECT track = along(g.m_Arrow, g.m_Length - g.m_Arrow);
    FillRect(aDc, &track, brush);
    // A held page area is darkened from the arrow to the thumb, over the track that was just
    // filled.
    if (aPressed == EKwPart::PageBack) {
        RECT r = along(g.m_Arrow, g.m_ThumbStart);
        KwCtlFill(aDc, r, GetSysColor(COLOR_3DDKSHADOW));
    } else if (aPressed == EKwPart::PageOn) {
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
    button(along(0, g.m_Arrow), aPressed == EKwPart::LineBack, vertical ? EKwArrow::Up : EKwArrow::Left);
    button(along(g.m_Length - g.m_Arrow, g.m_Length), aPressed == EKwPart::LineOn,
           vertical ? EKwArrow::Down : EKwArrow::Right);
    // Drawn last, and left out when the range has a single position.
    if (enabled && g.m_Thumb > 0 && aBar.m_Max > aBar.m_Min) {
        RECT thumb = along(g.m_ThumbStart, g.m_ThumbStart + g.m_Thumb);
        KwCtlFill(aDc, thumb, GetSysColor(COLOR_BTNFACE));
        KwCtlDrawEdge(aDc, &thumb, EKwEdge::Raised);
    }
}

void Paint(CKwScrollBar& aState, HWND aWindow, HDC aDc)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    HBRUSH brush = KwCtlColor(aWindow, aDc, WM_CTLCOLORSCROLLBAR, COLOR_SCROLLBAR);
    PaintBar(aDc, client, Vertical(aWindow), aState.m_Bar, aState.m_Pressed, IsWindowEnabled(aWindow) != FALSE, brush);
}

void Tell(HWND aWindow, int aCode, int aPos = 0)
{
    KwCtlScrollNotify(aWindow, Vertical(aWindow), aCode, aPos);
}

// The reverse of Geometry: turns a start of the thumb into a position, rounded to the nearest by
// adding half the travel. With arrows and thumb of 16 in a length of 200 the travel is 152; a
// start of 92 is offset 76, and (90 * 76 + 76) / 152 gives position 45.
int PosFromThumb(const CKwBar& aBar, const CKwBarGeometry& aGeometry, int aThumbStart)
{
    int track = aGeometry.m_Length - 2 * aGeometry.m_Arrow - aGeometry.m_Thumb;
    // The thumb fills the track or there is no track, so there is nowhere to drag it and nothing
    // to divide by.
    if (track <= 0) {
        return aBar.m_Min;
    }
    int offset = std::clamp(aThumbStart - aGeometry.m_Arrow, 0, track);
    return aBar.m_Min +
           static_cast<int>((static_cast<long long>(MaxPos(aBar) - aBar.m_Min) * offset + track / 2) / track);
}

// Painting, enabling and the dialog code.
std::optional<LRESULT> OnFrame(CKwScrollBar& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwScrollBar& s = aState;
    switch (aMessage) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case WM_ENABLE:
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case WM_GETDLGCODE:
        // Asks the dialog manager to leave the arrow keys to the control, otherwise they would
        // move the focus and not reach OnKeys.
        return DLGC_WANTARROWS;
    default:
        return std::nullopt;
    }
}

// The position, the range, the page and the arrows' state.
std::optional<LRESULT> OnRange(CKwScrollBar& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwScrollBar& s = aState;
    CKwBar& bar = s.m_Bar;
    switch (aMessage) {
    // Returns the position from before the change, while SBM_SETSCROLLINFO returns the one after
    // it. Here lParam asks for the repaint.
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
        // Only the range is in the mask, so the page stays; Apply may still move the position into
        // the new range, which is why the old one is saved first.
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
        // Called for its effect on the arrows; the answer about showing or hiding is dropped, as
        // it matters only to window bars.
        AfterRange(bar, *si);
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
    default:
        return std::nullopt;
    }
}

// Presses that repeat while held, and dragging the thumb.
std::optional<LRESULT> OnMouse(CKwScrollBar& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwScrollBar& s = aState;
    CKwBar& bar = s.m_Bar;
    switch (aMessage) {
    case WM_LBUTTONDOWN:
    // The second of two quick presses comes as a double-click and is treated as a plain press, so
    // that rapid clicks each scroll.
    case WM_LBUTTONDBLCLK: {
        if (bar.m_Arrows == ESB_DISABLE_BOTH) {
            return 0;
        }
        CKwBarGeometry g = Geometry(bar, aWindow);
        int at = Vertical(aWindow) ? GET_Y_LPARAM(aLParam) : GET_X_LPARAM(aLParam);
        SetCapture(aWindow);
        s.m_Pressed = PartAt(g, at);
        if (s.m_Pressed == CKwScrollBar::kThumb) {
            // Pressing at 95 on a thumb that starts at 92 stores 3, and later moves subtract it
            // again.
            s.m_GrabOffset = at - g.m_ThumbStart;
            bar.m_TrackPos = bar.m_Pos;
        } else {
            SetTimer(aWindow, kRepeatTimer, kRepeatFirst, nullptr);
            Tell(aWindow, CodeOf(s.m_Pressed));
        }
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    }
    case WM_TIMER: {
        if (aWParam != kRepeatTimer) {
            return 0;
        }
        int code = CodeOf(s.m_Pressed);
        // Ends the timer when the thumb or nothing is pressed, or when the capture has gone
        // elsewhere.
        if (code < 0 || GetCapture() != aWindow) {
            KillTimer(aWindow, kRepeatTimer);
            return 0;
        }
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(aWindow, &p);
        RECT client{};
        GetClientRect(aWindow, &client);
        // The layout is worked out anew on each tick, so paging stops once the thumb has come
        // under the pointer: the part there is then no longer the pressed one.
        if (PtInRect(&client, p) && PartAt(Geometry(bar, aWindow), Vertical(aWindow) ? p.y : p.x) == s.m_Pressed) {
            Tell(aWindow, code);
        }
        // Set again even when no code was sent, so that the repeat resumes when the pointer comes
        // back to the part.
        SetTimer(aWindow, kRepeatTimer, kRepeatNext, nullptr);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s.m_Pressed == CKwScrollBar::kThumb && GetCapture() == aWindow) {
            CKwBarGeometry g = Geometry(bar, aWindow);
            int at = Vertical(aWindow) ? GET_Y_LPARAM(aLParam) : GET_X_LPARAM(aLParam);
            int pos = PosFromThumb(bar, g, at - s.m_GrabOffset);
            // Pointer moves that round to the same position are not reported again.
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
        // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED then finds no press to cancel;
        // whether it was the thumb is saved above for the codes still to be sent.
        s.m_Pressed = CKwScrollBar::kNone;
        KillTimer(aWindow, kRepeatTimer);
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
        // Losing the capture to another window drops the press without sending a code.
        if (s.m_Pressed != CKwScrollBar::kNone && reinterpret_cast<HWND>(aLParam) != aWindow) {
            s.m_Pressed = CKwScrollBar::kNone;
            KillTimer(aWindow, kRepeatTimer);
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// The arrow, page, Home and End keys.
std::optional<LRESULT> OnKeys(CKwScrollBar& /*aState*/, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    // Both pairs of arrow keys work whatever the bar's direction. Each key handled is closed with
    // SB_ENDSCROLL, as a mouse press is on release; other keys send nothing.
    switch (aMessage) {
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
    default:
        return std::nullopt;
    }
}

// The window bar's record, made on first use.
CKwBar& WindowBar(HWND aWindow, int aBar)
{
    // The caller must hold BarsLock for the call and for as long as it uses the reference. Code
    // that paints or sends messages takes a copy under the lock and works on that.
    auto& bars = Bars();
    auto key = std::make_pair(aWindow, aBar);
    auto it = bars.find(key);
    if (it == bars.end()) {
        // Entries of destroyed windows are swept out only when a new one is about to be added, so
        // finding a known bar stays a plain lookup.
        for (auto old = bars.begin(); old != bars.end();) {
            old = IsWindow(old->first.first) ? std::next(old) : bars.erase(old);
        }
        it = bars.emplace(key, CKwBar{}).first;
    }
    return it->second;
}

// The window bar's rectangle in window coordinates (beside or under the client area), empty when it has none.
RECT WindowBarRect(HWND aWindow, int aBar)
{
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    if (!(style & (aBar == SB_VERT ? WS_VSCROLL : WS_HSCROLL))) {
        return RECT{0, 0, 0, 0};
    }
    RECT window{};
    GetWindowRect(aWindow, &window);
    RECT client{};
    GetClientRect(aWindow, &client);
    // Client corners go to screen coordinates and then back by the window's origin. A window at
    // (100, 50) whose client area spans (104, 80) to (480, 380) on the screen gets (4, 30) to
    // (380, 330), and its vertical bar starts at x 380.
    MapWindowPoints(aWindow, nullptr, reinterpret_cast<POINT*>(&client), 2);
    OffsetRect(&client, -window.left, -window.top);
    return aBar == SB_VERT
               ? RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom}
               : RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
}

// The window bar a press is working, one at a time on a thread.
struct CKwWindowTrack
{
    HWND m_Window = nullptr;
    int m_Bar = SB_VERT;
    EKwPart m_Pressed = EKwPart::None;
    int m_Grab = 0;
};
// Kept per thread, as the mouse capture is, so it needs no lock. An m_Window of null means that no
// window bar is pressed.
thread_local CKwWindowTrack t_Track;

void PaintWindowBars(HWND aWindow)
{
    // The window DC has its origin at the window's corner, the same as the rectangles from
    // WindowBarRect.
    HDC dc = GetWindowDC(aWindow);
    for (int which : {SB_VERT, SB_HORZ}) {
        RECT area = WindowBarRect(aWindow, which);
        if (IsRectEmpty(&area)) {
            continue;
        }
        CKwBar bar;
        {
            // Copied so that the lock is free again before the painting calls.
            std::lock_guard<std::mutex> lock(BarsLock());
            bar = WindowBar(aWindow, which);
        }
        EKwPart pressed = t_Track.m_Window == aWindow && t_Track.m_Bar == which ? t_Track.m_Pressed : EKwPart::None;
        PaintBar(dc, area, which == SB_VERT, bar, pressed, IsWindowEnabled(aWindow) != FALSE,
                 GetSysColorBrush(COLOR_SCROLLBAR));
    }
    ReleaseDC(aWindow, dc);
}

void TellWindow(HWND aWindow, int aBar, int aCode, int aPos = 0)
{
    // Runs the window's handler before it returns, so the press may be over or the window
    // destroyed afterwards. The position is cut to 16 bits: 70000 arrives as 4464, and a handler
    // needing the full value reads SIF_TRACKPOS.
    SendMessageW(aWindow, aBar == SB_VERT ? WM_VSCROLL : WM_HSCROLL,
                 MAKEWPARAM(static_cast<WORD>(aCode), static_cast<WORD>(aPos)), 0);
}

// A point of a mouse message along the tracked bar, from the start of its area.
int AlongWindowBar(HWND aWindow, int aBar, POINT aScreen)
{
    RECT window{};
    GetWindowRect(aWindow, &window);
    RECT area = WindowBarRect(aWindow, aBar);
    // For a window whose top is at 50 and a bar that starts 30 below it, a pointer at screen y 180
    // is 100 along the bar.
    return aBar == SB_VERT ? aScreen.y - window.top - area.top : aScreen.x - window.left - area.left;
}

// The held arrow or page area of a window bar: its code again while the pointer is on it.
void CALLBACK RepeatWindowBar(HWND aWindow, UINT, UINT_PTR, DWORD)
{
    int code = CodeOf(t_Track.m_Pressed);
    // A tick that no longer matches the current press, for example after the capture was lost,
    // only removes its timer.
    if (t_Track.m_Window != aWindow || code < 0 || GetCapture() != aWindow) {
        KillTimer(aWindow, kRepeatTimer);
        return;
    }
    int which = t_Track.m_Bar;
    POINT p{};
    GetCursorPos(&p);
    RECT window{};
    GetWindowRect(aWindow, &window);
    RECT area = WindowBarRect(aWindow, which);
    OffsetRect(&area, window.left, window.top);
    if (PtInRect(&area, p)) {
        CKwBar bar;
        {
            std::lock_guard<std::mutex> lock(BarsLock());
            bar = WindowBar(aWindow, which);
        }
        int width = area.right - area.left;
        int height = area.bottom - area.top;
        CKwBarGeometry g = Geometry(bar, which == SB_VERT ? height : width, which == SB_VERT ? width : height);
        if (PartAt(g, AlongWindowBar(aWindow, which, p)) == t_Track.m_Pressed) {
            TellWindow(aWindow, which, code);
        }
    }
    // Checked again because the handler just called may have ended the press; the timer must not
    // be started anew for it.
    if (t_Track.m_Window == aWindow) {
        SetTimer(aWindow, kRepeatTimer, kRepeatNext, &RepeatWindowBar);
    }
}

// Sets aResult only on the paths that return TRUE, where the message is dealt with here; on FALSE
// it is left untouched.
BOOL WindowBarsHandler(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult)
{
    switch (aMessage) {
    case WM_NCPAINT:
        PaintWindowBars(aWindow);
        return FALSE;
    case WM_NCLBUTTONDOWN:
    case WM_NCLBUTTONDBLCLK: {
        if (aWParam != HTVSCROLL && aWParam != HTHSCROLL) {
            return FALSE;
        }
        int which = aWParam == HTVSCROLL ? SB_VERT : SB_HORZ;
        RECT area = WindowBarRect(aWindow, which);
        CKwBar bar;
        {
            std::lock_guard<std::mutex> lock(BarsLock());
            bar = WindowBar(aWindow, which);
        }
        *aResult = 0;
        // A disabled bar still swallows the press, but takes no capture and sends no code.
        if (IsRectEmpty(&area) || bar.m_Arrows == ESB_DISABLE_BOTH || !IsWindowEnabled(aWindow)) {
            return TRUE;
        }
        int width = area.right - area.left;
        int height = area.bottom - area.top;
        CKwBarGeometry g = Geometry(bar, which == SB_VERT ? height : width, which == SB_VERT ? width : height);
        // Frame messages carry screen coordinates, so they need no conversion here, unlike
        // WM_MOUSEMOVE below.
        int at = AlongWindowBar(aWindow, which, POINT{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)});
        t_Track = CKwWindowTrack{aWindow, which, PartAt(g, at), 0};
        int code = CodeOf(t_Track.m_Pressed);
        if (t_Track.m_Pressed == EKwPart::Thumb) {
            t_Track.m_Grab = at - g.m_ThumbStart;
            // This lock ends with the block, before PaintWindowBars takes it again.
            std::lock_guard<std::mutex> lock(BarsLock());
            WindowBar(aWindow, which).m_TrackPos = bar.m_Pos;
        }
        SetCapture(aWindow);
        PaintWindowBars(aWindow);
        if (code >= 0) {
            // A timer of its own procedure, so that the window's WM_TIMER handling never sees it.
            SetTimer(aWindow, kRepeatTimer, kRepeatFirst, &RepeatWindowBar);
            // Sent last, with the capture and the timer already in place, since the handler may do
            // anything, even destroy the window.
            TellWindow(aWindow, which, code);
        }
        return TRUE;
    }
    case WM_MOUSEMOVE: {
        if (t_Track.m_Window != aWindow || t_Track.m_Pressed != EKwPart::Thumb || GetCapture() != aWindow) {
            return FALSE;
        }
        POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
        ClientToScreen(aWindow, &p);
        int which = t_Track.m_Bar;
        RECT area = WindowBarRect(aWindow, which);
        int width = area.right - area.left;
        int height = area.bottom - area.top;
        int pos = 0;
        bool moved = false;
        {
            std::lock_guard<std::mutex> lock(BarsLock());
            CKwBar& bar = WindowBar(aWindow, which);
            CKwBarGeometry g = Geometry(bar, which == SB_VERT ? height : width, which == SB_VERT ? width : height);
            pos = PosFromThumb(bar, g, AlongWindowBar(aWindow, which, p) - t_Track.m_Grab);
            moved = pos != bar.m_TrackPos;
            // Stored before the message goes out, so that a handler asking for SIF_TRACKPOS gets
            // the new value; the message itself waits until the lock is released.
            bar.m_TrackPos = pos;
        }
        if (moved) {
            TellWindow(aWindow, which, SB_THUMBTRACK, pos);
        }
        *aResult = 0;
        return TRUE;
    }
    case WM_LBUTTONUP:
    case WM_NCLBUTTONUP: { // a release queued before the press took the capture comes as a frame message
        if (t_Track.m_Window != aWindow || t_Track.m_Pressed == EKwPart::None) {
            return FALSE;
        }
        CKwWindowTrack done = t_Track;
        // Reset before ReleaseCapture, so that WM_CAPTURECHANGED does not take the release for a
        // cancelled press; the copy supplies the bar and part for the final codes.
        t_Track = CKwWindowTrack{};
        KillTimer(aWindow, kRepeatTimer);
        if (GetCapture() == aWindow) {
            ReleaseCapture();
        }
        if (done.m_Pressed == EKwPart::Thumb) {
            int pos = 0;
            {
                std::lock_guard<std::mutex> lock(BarsLock());
                pos = WindowBar(aWindow, done.m_Bar).m_TrackPos;
            }
            TellWindow(aWindow, done.m_Bar, SB_THUMBPOSITION, pos);
        }
        TellWindow(aWindow, done.m_Bar, SB_ENDSCROLL);
        // Either of the codes sent above may have led the window to destroy itself.
        if (IsWindow(aWindow)) {
            PaintWindowBars(aWindow);
        }
        *aResult = 0;
        return TRUE;
    }
    case WM_CAPTURECHANGED:
        if (t_Track.m_Window == aWindow && reinterpret_cast<HWND>(aLParam) != aWindow) {
            t_Track = CKwWindowTrack{};
            KillTimer(aWindow, kRepeatTimer);
            PaintWindowBars(aWindow);
        }
        return FALSE;
    default:
        return FALSE;
    }
}

} // namespace
} // namespace KwControlsScrollBar

void KwCtlRegisterScrollBar()
{
    using namespace KwControlsScrollBar;
    KwPlatformSetScrollBarHandler(&WindowBarsHandler);
    // CS_DBLCLKS makes the second of two quick presses arrive as WM_LBUTTONDBLCLK, which OnMouse
    // handles.
    KwCtlRegisterClass(WC_SCROLLBARA, &KwCtlFamilyProc<CKwScrollBar, OnFrame, OnRange, OnMouse, OnKeys>, CS_DBLCLKS);
}

// Stores the change, then shows, hides or repaints the bar, and returns the position after
// clamping. For a window bar, range 0 to 9 with page 10 removes the bar from the frame, and a
// later range of 0 to 99 brings it back.
int SetScrollInfo(HWND aWindow, int aBar, LPCSCROLLINFO aInfo, BOOL aRedraw)
{
    using namespace KwControlsScrollBar;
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
    int pos = 0;
    EKwShow show = EKwShow::Keep;
    {
        std::lock_guard<std::mutex> lock(BarsLock());
        CKwBar& bar = WindowBar(aWindow, aBar);
        pos = Apply(bar, *aInfo);
        show = AfterRange(bar, *aInfo);
    }
    bool has =
        (static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE)) & (aBar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) != 0;
    // Outside the lock, because ShowScrollBar changes the frame, and the WM_NCPAINT that follows
    // makes PaintWindowBars take the lock.
    if ((show == EKwShow::Show && !has) || (show == EKwShow::Hide && has)) {
        ShowScrollBar(aWindow, aBar, show == EKwShow::Show);
    }
    // Measured after the frame may have changed; it is empty if the bar has just been hidden.
    RECT area = WindowBarRect(aWindow, aBar);
    if (aRedraw && !IsRectEmpty(&area) && IsWindowVisible(aWindow)) {
        PaintWindowBars(aWindow);
    }
    return pos;
}

// A window bar never set before answers with the defaults, range 0 to 100 and position 0, even if
// the window does not show that bar.
BOOL GetScrollInfo(HWND aWindow, int aBar, LPSCROLLINFO aInfo)
{
    using namespace KwControlsScrollBar;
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
    // Read first because SetScrollInfo returns the new position, while this call returns the old
    // one. A result of 0 can therefore be the old position or a failure.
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
    // The page is not in the mask and is kept. Setting 0 to 0 leaves one position, so a window's
    // bar is hidden.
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
    // Anything other than SB_HORZ or SB_VERT, such as SB_BOTH, stands for both bars.
    DWORD bits = aBar == SB_HORZ ? WS_HSCROLL : aBar == SB_VERT ? WS_VSCROLL : (WS_HSCROLL | WS_VSCROLL);
    DWORD changed = aShow ? (style | bits) : (style & ~bits);
    if (changed != style) {
        SetWindowLongW(aWindow, GWL_STYLE, static_cast<LONG>(changed));
        // The frame has to be worked out again because a bar takes its room from the client area.
        // Skipped when the style already has the wanted bits, which avoids a needless relayout.
        SetWindowPos(aWindow, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    }
    return TRUE;
}

BOOL EnableScrollBar(HWND aWindow, UINT aBar, UINT aArrows)
{
    using namespace KwControlsScrollBar;
    if (!IsWindow(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (aBar == SB_CTL) {
        // Sent before the lock below is taken, as the control keeps its own state and its handler
        // may run other code.
        return SendMessageW(aWindow, SBM_ENABLE_ARROWS, aArrows, 0) != 0 ? TRUE : FALSE;
    }
    std::lock_guard<std::mutex> lock(BarsLock());
    // SB_BOTH is a value of its own and not the two others combined, so it is compared and not
    // tested as bits.
    if (aBar == SB_HORZ || aBar == SB_BOTH) {
        WindowBar(aWindow, SB_HORZ).m_Arrows = aArrows;
    }
    if (aBar == SB_VERT || aBar == SB_BOTH) {
        WindowBar(aWindow, SB_VERT).m_Arrows = aArrows;
    }
    return TRUE;
}
