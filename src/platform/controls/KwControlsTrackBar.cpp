// "msctls_trackbar32" (KwControlsTrackBar.h).
#include <algorithm>
#include <vector>

#include "internal/KwControlsInternal.h"
#include "KwControlsTrackBar.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserDialogs.h"
#include "KwUserSystem.h"

namespace KwControlsTrackBar {
namespace {

// Implements a slider: a position within a range, drawn as a channel with a thumb and tick marks,
// and moved by messages, keys or the mouse. Geometry turns the position into rectangles and
// PosFromPoint turns a point back into a position; painting, hit testing and the rectangle queries
// all start from Geometry, so they agree. Position changes go through SetPos, which clamps and
// repaints. User actions then notify the parent through Tell, whereas TBM_SETPOS changes the
// position silently. The range messages keep m_Max at or above m_Min, and the clamping and scaling
// rely on that.
class CKwTrackBar : public CKwCtlState
{
public:
    int m_Min = 0;
    int m_Max = 100;
    int m_Pos = 0;
    int m_Line = 1;
    int m_Page = 20;
    int m_ThumbLength = 20;
    int m_TicFrequency = 1;
    // Only the marks added by TBM_SETTIC, kept sorted; the two end marks and the automatic ones
    // are worked out when needed.
    std::vector<int> m_Tics;
    int m_SelStart = 0;
    int m_SelEnd = 0;
    bool m_Dragging = false;
    // Distance along the bar from the middle of the thumb to the point where it was grabbed;
    // meaningful only while m_Dragging is set.
    int m_GrabOffset = 0;
    bool m_Focus = false;
    bool m_Hot = false;
};

DWORD StyleOf(HWND aWindow)
{
    return static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
}

bool Vertical(HWND aWindow)
{
    return (StyleOf(aWindow) & TBS_VERT) != 0;
}

// Rectangles in client coordinates, already turned for the bar's orientation.
struct CKwTrackGeometry
{
    RECT m_Channel;
    RECT m_Thumb;
};

// A rectangle given along / across the bar, turned for a vertical one.
RECT Turned(bool aVertical, int aAlongFrom, int aAlongTo, int aAcrossFrom, int aAcrossTo)
{
    return aVertical ? RECT{aAcrossFrom, aAlongFrom, aAcrossTo, aAlongTo}
                     : RECT{aAlongFrom, aAcrossFrom, aAlongTo, aAcrossTo};
}

// Lays the bar out from the current client size and position; nothing is cached. For a horizontal
// bar of 200 by 30, thumb length 20, range 0 to 100 and position 50, the thumb is 11 wide, the
// channel runs from 7 to 193, the offset is 185 * 50 / 100 = 92 and the thumb covers 94 to 105.
CKwTrackGeometry Geometry(const CKwTrackBar& aState, HWND aWindow)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    bool vertical = Vertical(aWindow);
    int length = vertical ? client.bottom : client.right;
    int across = vertical ? client.right : client.bottom;
    // The thumb shrinks with a bar that is too thin for it, but not below 4 pixels.
    int thumbAcross = std::max(4, std::min(aState.m_ThumbLength, across));
    int thumbAlong = thumbAcross / 2 + 1;
    // The margin leaves room for half the thumb, so that it stays inside the window at either end
    // of the range.
    int margin = thumbAlong / 2 + 2;
    int thumbTop = std::max(0, (across - thumbAcross) / 2);
    int channelTop = thumbTop + thumbAcross / 2 - 2;
    int channelFrom = margin;
    // Keeps the channel at least one pixel long when the window is shorter than its margins.
    int channelTo = std::max(channelFrom + 1, length - margin);
    int span = aState.m_Max - aState.m_Min;
    // The product is formed in 64 bits, because a wide range times the pixel length can exceed an
    // int. An empty range puts the thumb at the start instead of dividing by zero.
    int offset = span > 0 ? static_cast<int>(static_cast<long long>(channelTo - channelFrom - 1) *
                                             (aState.m_Pos - aState.m_Min) / span)
                          : 0;
    int thumbFrom = channelFrom + offset - thumbAlong / 2;
    return CKwTrackGeometry{Turned(vertical, channelFrom, channelTo, channelTop, channelTop + 4),
                            Turned(vertical, thumbFrom, thumbFrom + thumbAlong, thumbTop, thumbTop + thumbAcross)};
}

// The inverse of the offset in Geometry, for a coordinate along the bar. Points beyond the channel
// give the nearest end of the range.
int PosFromPoint(const CKwTrackBar& aState, HWND aWindow, int aAlong)
{
    CKwTrackGeometry g = Geometry(aState, aWindow);
    bool vertical = Vertical(aWindow);
    int from = vertical ? g.m_Channel.top : g.m_Channel.left;
    int to = vertical ? g.m_Channel.bottom : g.m_Channel.right;
    // At least 1, because it is the divisor below; a channel one pixel long would give 0.
    int room = std::max(1, to - from - 1);
    int offset = std::clamp(aAlong - from, 0, room);
    // Adding half of room rounds to the nearest position instead of down. In a channel from 7 to
    // 193, point 99 has offset 92, and (100 * 92 + 92) / 185 gives 50, the position whose thumb is
    // centred there.
    return aState.m_Min +
           static_cast<int>((static_cast<long long>(aState.m_Max - aState.m_Min) * offset + room / 2) / room);
}

// Clamps the position into the range and repaints only if it really changes. It sends no
// notification; that is left to the callers that act for the user.
void SetPos(CKwTrackBar& aState, HWND aWindow, int aPos)
{
    int pos = std::clamp(aPos, aState.m_Min, std::max(aState.m_Min, aState.m_Max));
    if (pos != aState.m_Pos) {
        aState.m_Pos = pos;
        InvalidateRect(aWindow, nullptr, FALSE);
    }
}

// Sends a code to the parent as a scroll message that matches the orientation. The position is
// passed only with the thumb codes; for the others it stays 0.
void Tell(HWND aWindow, int aCode, int aPos = 0)
{
    KwCtlScrollNotify(aWindow, Vertical(aWindow), aCode, aPos);
}

// A user's step: the position moves, then the parent hears the code and TB_ENDTRACK.
void Step(CKwTrackBar& aState, HWND aWindow, int aCode, int aTo)
{
    // Moved first, so a parent that asks for TBM_GETPOS while handling the code reads the new
    // value. The codes go out even when clamping left the position where it was.
    SetPos(aState, aWindow, aTo);
    Tell(aWindow, aCode);
    Tell(aWindow, TB_ENDTRACK);
}

void DrawTics(CKwTrackBar& aState, HWND aWindow, HDC aDc, const CKwTrackGeometry& aGeometry)
{
    DWORD style = StyleOf(aWindow);
    if (style & TBS_NOTICKS) {
        return;
    }
    bool vertical = Vertical(aWindow);
    COLORREF colour = GetSysColor(COLOR_BTNTEXT);
    int from = vertical ? aGeometry.m_Channel.top : aGeometry.m_Channel.left;
    int room = (vertical ? aGeometry.m_Channel.bottom : aGeometry.m_Channel.right) - from - 1;
    // At least 1, so that an empty range does not divide by zero; both end marks then fall on the
    // same place.
    int span = std::max(1, aState.m_Max - aState.m_Min);
    // The marks start one pixel past the thumb's far edge, below it on a horizontal bar and to its
    // right on a vertical one.
    int across = vertical ? aGeometry.m_Thumb.right : aGeometry.m_Thumb.bottom;
    auto tic = [&](int aValue, int aSize) {
        // The same scaling as in Geometry, so a mark lines up with the middle of the thumb at that
        // value: in a channel from 7 to 193 with range 0 to 100, value 50 lands on pixel 99.
        int at = from + static_cast<int>(static_cast<long long>(room) * (aValue - aState.m_Min) / span);
        KwCtlFill(aDc, Turned(vertical, at, at + 1, across + 1, across + 1 + aSize), colour);
    };
    tic(aState.m_Min, 4);
    tic(aState.m_Max, 4);
    if (style & TBS_AUTOTICKS) {
        // Starts one step after the minimum and stops before the maximum, because the ends are
        // drawn already. The step is at least 1, without which the loop would not end.
        for (int v = aState.m_Min + aState.m_TicFrequency; v < aState.m_Max; v += std::max(1, aState.m_TicFrequency)) {
            tic(v, 3);
        }
    }
    for (int v : aState.m_Tics) {
        tic(v, 3);
    }
}

// Draws the bar by the custom-draw protocol: the parent is asked first about the whole, then, if
// it wants, about each part, and its answers decide what is drawn here and which later notices it
// gets.
void Paint(CKwTrackBar& aState, HWND aWindow, HDC aDc)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    HBRUSH brush = KwCtlColor(aWindow, aDc, WM_CTLCOLORSTATIC, COLOR_BTNFACE);
    CKwTrackGeometry g = Geometry(aState, aWindow);
    NMCUSTOMDRAW cd{};
    cd.hdc = aDc;
    cd.rc = client;
    cd.uItemState = (aState.m_Focus ? CDIS_FOCUS : 0) | (IsWindowEnabled(aWindow) ? 0 : CDIS_DISABLED) |
                    (aState.m_Hot ? CDIS_HOT : 0);
    cd.dwDrawStage = CDDS_PREPAINT;
    LRESULT answer = KwCtlNotify(aWindow, &cd.hdr, NM_CUSTOMDRAW);
    // The parent has painted everything itself, so the background, the parts, the focus rectangle
    // and the final notice are all left out.
    if (answer & CDRF_SKIPDEFAULT) {
        return;
    }
    FillRect(aDc, &client, brush);
    struct CKwPart
    {
        DWORD m_Spec;
        RECT m_Rect;
    };
    // The order is the drawing order: the thumb comes last so that it covers the channel.
    const CKwPart parts[] = {{TBCD_TICS, client}, {TBCD_CHANNEL, g.m_Channel}, {TBCD_THUMB, g.m_Thumb}};
    for (const CKwPart& part : parts) {
        // Stays at the default when the parent did not ask for item notices, so the part is drawn
        // as usual.
        LRESULT itemAnswer = CDRF_DODEFAULT;
        if (answer & CDRF_NOTIFYITEMDRAW) {
            cd.dwDrawStage = CDDS_ITEMPREPAINT;
            cd.dwItemSpec = part.m_Spec;
            cd.rc = part.m_Rect;
            itemAnswer = KwCtlNotify(aWindow, &cd.hdr, NM_CUSTOMDRAW);
        }
        if (!(itemAnswer & CDRF_SKIPDEFAULT)) {
            if (part.m_Spec == TBCD_TICS) {
                DrawTics(aState, aWindow, aDc, g);
            } else if (part.m_Spec == TBCD_CHANNEL) {
                // A copy, because the edge call takes the rectangle by pointer; g keeps the full
                // rectangle.
                RECT channel = g.m_Channel;
                KwCtlDrawEdge(aDc, &channel, EKwEdge::Sunken);
                KwCtlFill(aDc, channel, GetSysColor(COLOR_WINDOW));
            } else if (!(StyleOf(aWindow) & TBS_NOTHUMB)) {
                RECT thumb = g.m_Thumb;
                KwCtlFill(aDc, thumb, GetSysColor(aState.m_Dragging || aState.m_Hot ? COLOR_3DLIGHT : COLOR_BTNFACE));
                KwCtlDrawEdge(aDc, &thumb, EKwEdge::Raised);
            }
        }
        // The notice after a part depends on that part's own answer, and it is sent even if the
        // parent drew the part itself.
        if ((answer & CDRF_NOTIFYITEMDRAW) && (itemAnswer & CDRF_NOTIFYPOSTPAINT)) {
            cd.dwDrawStage = CDDS_ITEMPOSTPAINT;
            cd.dwItemSpec = part.m_Spec;
            cd.rc = part.m_Rect;
            KwCtlNotify(aWindow, &cd.hdr, NM_CUSTOMDRAW);
        }
    }
    if (aState.m_Focus) {
        DrawFocusRect(aDc, &client);
    }
    if (answer & CDRF_NOTIFYPOSTPAINT) {
        cd.dwDrawStage = CDDS_POSTPAINT;
        // The structure is reused for every stage, so the last part's number and rectangle are
        // reset before the notice about the whole bar.
        cd.dwItemSpec = 0;
        cd.rc = client;
        KwCtlNotify(aWindow, &cd.hdr, NM_CUSTOMDRAW);
    }
}

// Creation, painting, focus and size.
std::optional<LRESULT> OnFrame(CKwTrackBar& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwTrackBar& s = aState;
    switch (aMessage) {
    case WM_CREATE: {
        RECT client{};
        GetClientRect(aWindow, &client);
        // The thumb is 20 pixels long across the bar, or less if the bar is thinner: a horizontal
        // bar 12 high starts with 12. Geometry limits it again when the window is resized later.
        s.m_ThumbLength = std::min<int>(20, Vertical(aWindow) ? client.right : client.bottom);
        return 0;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
    case WM_ERASEBKGND:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(s, aWindow, aDc); });
    case WM_GETDLGCODE:
        // Tells a dialog to leave the arrow keys to the bar instead of using them to move the
        // focus.
        return DLGC_WANTARROWS;
    case WM_SETFOCUS:
        s.m_Focus = true;
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case WM_KILLFOCUS:
        s.m_Focus = false;
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case WM_ENABLE:
    case WM_SIZE:
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    default:
        return std::nullopt;
    }
}

// The position, the range and the steps of the keys and the page.
std::optional<LRESULT> OnRange(CKwTrackBar& aState, HWND aWindow, UINT aMessage, WPARAM /*aWParam*/, LPARAM aLParam)
{
    CKwTrackBar& s = aState;
    switch (aMessage) {
    case TBM_GETPOS:
        return s.m_Pos;
    case TBM_SETPOS:
        SetPos(s, aWindow, static_cast<int>(aLParam));
        return 0;
    case TBM_GETRANGEMIN:
        return s.m_Min;
    case TBM_GETRANGEMAX:
        return s.m_Max;
    case TBM_SETRANGE:
        // Both ends are packed as signed 16-bit words, minimum in the low one, so a range of -10
        // to 50 arrives intact. Wider ranges need TBM_SETRANGEMIN and TBM_SETRANGEMAX.
        s.m_Min = static_cast<short>(LOWORD(aLParam));
        // A maximum below the minimum is raised to it, since std::clamp in SetPos needs its bounds
        // in order.
        s.m_Max = std::max(s.m_Min, static_cast<int>(static_cast<short>(HIWORD(aLParam))));
        // Brings the old position into the new range. SetPos repaints only when the position
        // changes, yet a new range moves the thumb even at the same position, hence the separate
        // repaint.
        SetPos(s, aWindow, s.m_Pos);
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case TBM_SETRANGEMIN:
        s.m_Min = static_cast<int>(aLParam);
        // A minimum above the old maximum pulls the maximum up with it: range 0 to 100 with a new
        // minimum of 150 becomes 150 to 150.
        s.m_Max = std::max(s.m_Min, s.m_Max);
        SetPos(s, aWindow, s.m_Pos);
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case TBM_SETRANGEMAX:
        s.m_Max = std::max(s.m_Min, static_cast<int>(aLParam));
        SetPos(s, aWindow, s.m_Pos);
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case TBM_SETLINESIZE: {
        int old = s.m_Line;
        s.m_Line = static_cast<int>(aLParam);
        return old;
    }
    case TBM_GETLINESIZE:
        return s.m_Line;
    case TBM_SETPAGESIZE: {
        int old = s.m_Page;
        s.m_Page = static_cast<int>(aLParam);
        return old;
    }
    case TBM_GETPAGESIZE:
        return s.m_Page;
    default:
        return std::nullopt;
    }
}

// Tick marks, the selection range and the parts' rectangles.
std::optional<LRESULT> OnMarks(CKwTrackBar& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    CKwTrackBar& s = aState;
    DWORD style = StyleOf(aWindow);
    switch (aMessage) {
    case TBM_SETTICFREQ:
        s.m_TicFrequency = std::max(1, static_cast<int>(aWParam));
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case TBM_SETTIC:
        // Only values strictly inside the range are taken; the two ends have their marks anyway.
        if (static_cast<int>(aLParam) <= s.m_Min || static_cast<int>(aLParam) >= s.m_Max) {
            return FALSE;
        }
        s.m_Tics.push_back(static_cast<int>(aLParam));
        std::sort(s.m_Tics.begin(), s.m_Tics.end());
        InvalidateRect(aWindow, nullptr, FALSE);
        return TRUE;
    case TBM_GETTIC:
        // Indexes only the marks set by TBM_SETTIC, in ascending order; an index past the last
        // gives -1.
        return aWParam < s.m_Tics.size() ? s.m_Tics[aWParam] : -1;
    case TBM_CLEARTICS:
        s.m_Tics.clear();
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case TBM_GETNUMTICS: {
        if (style & TBS_NOTICKS) {
            return 0;
        }
        // Counts the values that the loop in DrawTics visits: a range of 0 to 100 with step 30 has
        // 99 / 30 = 3 marks, at 30, 60 and 90. An empty range would give a negative number, hence
        // the floor of 0.
        int autos = (style & TBS_AUTOTICKS) ? std::max(0, (s.m_Max - s.m_Min - 1) / std::max(1, s.m_TicFrequency)) : 0;
        // The 2 stands for the marks at both ends.
        return 2 + static_cast<LRESULT>(s.m_Tics.size()) + autos;
    }
    case TBM_SETSEL:
        s.m_SelStart = static_cast<short>(LOWORD(aLParam));
        s.m_SelEnd = static_cast<short>(HIWORD(aLParam));
        return 0;
    case TBM_SETSELSTART:
        s.m_SelStart = static_cast<int>(aLParam);
        return 0;
    case TBM_SETSELEND:
        s.m_SelEnd = static_cast<int>(aLParam);
        return 0;
    case TBM_GETSELSTART:
        return s.m_SelStart;
    case TBM_GETSELEND:
        return s.m_SelEnd;
    case TBM_CLEARSEL:
        s.m_SelStart = s.m_SelEnd = 0;
        return 0;
    case TBM_GETTHUMBRECT: {
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (rect != nullptr) {
            *rect = Geometry(s, aWindow).m_Thumb;
        }
        return 0;
    }
    case TBM_GETCHANNELRECT: {
        // Given as for a horizontal bar, whatever the orientation, as the system does.
        auto* rect = reinterpret_cast<RECT*>(aLParam);
        if (rect != nullptr) {
            // Geometry has already turned the rectangle for a vertical bar, so it is turned back
            // here; TBM_GETTHUMBRECT returns the thumb as it lies on the screen.
            RECT r = Geometry(s, aWindow).m_Channel;
            *rect = Vertical(aWindow) ? RECT{r.top, r.left, r.bottom, r.right} : r;
        }
        return 0;
    }
    case TBM_SETTHUMBLENGTH:
        // The length can be changed only on a bar with TBS_FIXEDLENGTH; for others the message
        // does nothing.
        if (style & TBS_FIXEDLENGTH) {
            s.m_ThumbLength = std::max(4, static_cast<int>(aWParam));
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        return 0;
    case TBM_GETTHUMBLENGTH:
        return s.m_ThumbLength;
    default:
        return std::nullopt;
    }
}

// Dragging the thumb and paging by a press beside it.
std::optional<LRESULT> OnMouse(CKwTrackBar& aState, HWND aWindow, UINT aMessage, WPARAM /*aWParam*/, LPARAM aLParam)
{
    CKwTrackBar& s = aState;
    switch (aMessage) {
    case WM_LBUTTONDOWN: {
        SetFocus(aWindow);
        CKwTrackGeometry g = Geometry(s, aWindow);
        POINT p{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
        bool vertical = Vertical(aWindow);
        int along = vertical ? p.y : p.x;
        int thumbFrom = vertical ? g.m_Thumb.top : g.m_Thumb.left;
        int thumbTo = vertical ? g.m_Thumb.bottom : g.m_Thumb.right;
        // The hit test looks only along the bar, so a press above or below the thumb at the same
        // place grabs it too.
        if (along >= thumbFrom && along < thumbTo) {
            s.m_Dragging = true;
            // Remembered so that the thumb does not jump to centre itself under the pointer. With
            // the thumb at 94 to 105, a press at 102 stores 3, and a move that stays at 102 is
            // read as 99, the middle.
            s.m_GrabOffset = along - (thumbFrom + (thumbTo - thumbFrom) / 2);
            // Capture keeps the moves coming when the pointer leaves the window during the drag.
            SetCapture(aWindow);
            InvalidateRect(aWindow, nullptr, FALSE);
        } else if (along < thumbFrom) {
            Step(s, aWindow, TB_PAGEUP, s.m_Pos - s.m_Page);
        } else {
            Step(s, aWindow, TB_PAGEDOWN, s.m_Pos + s.m_Page);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        // The leave request is made only on the first move after entering; WM_MOUSELEAVE clears
        // the flag, so the next entry asks again.
        if (!s.m_Hot) {
            s.m_Hot = true;
            TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, aWindow, 0};
            TrackMouseEvent(&track);
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        if (s.m_Dragging && GetCapture() == aWindow) {
            int along = (Vertical(aWindow) ? GET_Y_LPARAM(aLParam) : GET_X_LPARAM(aLParam)) - s.m_GrabOffset;
            int pos = PosFromPoint(s, aWindow, along);
            // Several pixels can map to one position; the parent hears TB_THUMBTRACK only when the
            // position changes.
            if (pos != s.m_Pos) {
                SetPos(s, aWindow, pos);
                Tell(aWindow, TB_THUMBTRACK, pos);
            }
        }
        return 0;
    case WM_MOUSELEAVE:
        s.m_Hot = false;
        InvalidateRect(aWindow, nullptr, FALSE);
        return 0;
    case WM_LBUTTONUP:
        if (s.m_Dragging) {
            // Cleared before the capture is released, because ReleaseCapture sends
            // WM_CAPTURECHANGED to this window, which would otherwise treat the finished drag as
            // an interrupted one.
            s.m_Dragging = false;
            if (GetCapture() == aWindow) {
                ReleaseCapture();
            }
            Tell(aWindow, TB_THUMBPOSITION, s.m_Pos);
            Tell(aWindow, TB_ENDTRACK);
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        return 0;
    case WM_CAPTURECHANGED:
        // Another window took the capture in mid-drag. The drag stops at the last tracked
        // position, with no further codes to the parent.
        if (s.m_Dragging && reinterpret_cast<HWND>(aLParam) != aWindow) {
            s.m_Dragging = false;
            InvalidateRect(aWindow, nullptr, FALSE);
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// The arrow, page, Home and End keys.
std::optional<LRESULT> OnKeys(CKwTrackBar& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM /*aLParam*/)
{
    CKwTrackBar& s = aState;
    switch (aMessage) {
    case WM_KEYDOWN:
        switch (aWParam) {
        // Left and up both lower the position, and right and down both raise it, whatever the
        // orientation of the bar.
        case VK_LEFT:
        case VK_UP:
            Step(s, aWindow, TB_LINEUP, s.m_Pos - s.m_Line);
            break;
        case VK_RIGHT:
        case VK_DOWN:
            Step(s, aWindow, TB_LINEDOWN, s.m_Pos + s.m_Line);
            break;
        case VK_PRIOR:
            Step(s, aWindow, TB_PAGEUP, s.m_Pos - s.m_Page);
            break;
        case VK_NEXT:
            Step(s, aWindow, TB_PAGEDOWN, s.m_Pos + s.m_Page);
            break;
        case VK_HOME:
            // Home and End go to the ends of the range as they are now, which need not be 0 and
            // 100.
            Step(s, aWindow, TB_TOP, s.m_Min);
            break;
        case VK_END:
            Step(s, aWindow, TB_BOTTOM, s.m_Max);
            break;
        default:
            break;
        }
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace
} // namespace KwControlsTrackBar

void KwCtlRegisterTrackBar()
{
    using namespace KwControlsTrackBar;
    // The handlers split the messages by subject; each returns nullopt for a message outside its
    // own group, so a new message belongs in just one of them.
    KwCtlRegisterClass(TRACKBAR_CLASSA, &KwCtlFamilyProc<CKwTrackBar, OnFrame, OnRange, OnMarks, OnMouse, OnKeys>, 0);
}
