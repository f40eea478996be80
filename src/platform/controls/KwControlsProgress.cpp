// "msctls_progress32": range, position, step and the filled share.
#include "KwControlsProgress.h"

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserSystem.h"
#include "internal/KwControlsInternal.h"

namespace KwControlsProgress {
namespace {

// Handle turns each message into a change of one CKwProgress or an answer from it. Position
// changes go through MoveTo and range changes through SetRange; both clamp with the range then in
// force and invalidate the window. Nothing is drawn at that moment: Paint later works out the
// filled length afresh from range, position and client size, so no pixel length is stored that
// could go stale.
class CKwProgress : public CKwCtlState
{
public:
    int m_Low = 0;
    int m_High = 100;
    int m_Pos = 0;
    int m_Step = 10;
    // CLR_DEFAULT is kept as it is and resolved in Paint, so a bar without its own colours follows
    // the current system colours at each repaint.
    COLORREF m_Bar = CLR_DEFAULT;
    COLORREF m_Back = CLR_DEFAULT;
};

int Clamp(const CKwProgress& aState, int aPos)
{
    return aPos < aState.m_Low ? aState.m_Low : (aPos > aState.m_High ? aState.m_High : aPos);
}

void Fill(HDC aDc, const RECT& aRect, COLORREF aColor)
{
    // An empty rectangle is normal here: at the low end the smooth bar has zero length. Returning
    // early also saves creating a brush.
    if (aRect.right <= aRect.left || aRect.bottom <= aRect.top) {
        return;
    }
    HBRUSH brush = CreateSolidBrush(aColor);
    FillRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

void Paint(CKwProgress& aState, HWND aWindow, HDC aDc)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    COLORREF bar = aState.m_Bar == CLR_DEFAULT ? GetSysColor(COLOR_HIGHLIGHT) : aState.m_Bar;
    COLORREF back = aState.m_Back == CLR_DEFAULT ? GetSysColor(COLOR_BTNFACE) : aState.m_Back;
    Fill(aDc, client, back);
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    bool vertical = (style & PBS_VERTICAL) != 0;
    // A position of 30 in 0..100 on a bar 200 long gives 30 * 200 / 100 = 60. The product is taken
    // in long long because a wide range times the length can pass 32 bits, and the span test
    // avoids dividing by zero when both ends are equal.
    long long span = aState.m_High - aState.m_Low;
    long long done = aState.m_Pos - aState.m_Low;
    int length = vertical ? client.bottom - client.top : client.right - client.left;
    int filled = span > 0 ? static_cast<int>(done * length / span) : 0;
    if ((style & PBS_SMOOTH) != 0) {
        RECT part = client;
        if (vertical) {
            part.top = client.bottom - filled;
        } else {
            part.right = client.left + filled;
        }
        Fill(aDc, part, bar);
        return;
    }
    // Blocks: each one shown once the share reaches into it.
    int thickness = vertical ? client.right - client.left : client.bottom - client.top;
    int block = thickness * 2 / 3 > 1 ? thickness * 2 / 3 : 1;
    // With a thickness of 18 a block is 12 and the stride 14. If 30 is filled, blocks start at 0,
    // 14 and 28, and the last is drawn whole to 40; only the end of the bar cuts a block short.
    for (int at = 0; at < filled; at += block + 2) {
        int end = at + block < length ? at + block : length;
        RECT part = client;
        if (vertical) {
            part.bottom = client.bottom - at;
            part.top = client.bottom - end;
        } else {
            part.left = client.left + at;
            part.right = client.left + end;
        }
        Fill(aDc, part, bar);
    }
}

// Sets the position (kept inside the range) and gives the old one.
LRESULT MoveTo(CKwProgress& aState, HWND aWindow, int aPos)
{
    int old = aState.m_Pos;
    aState.m_Pos = Clamp(aState, aPos);
    if (aState.m_Pos != old) {
        InvalidateRect(aWindow, nullptr, FALSE);
    }
    return old;
}

LRESULT SetRange(CKwProgress& aState, HWND aWindow, int aLow, int aHigh)
{
    // Packed before the fields are overwritten: low end in the low word, high end in the high
    // word. Each keeps only 16 bits, so an old high end of 70000 comes back as 4464.
    LRESULT old = MAKELONG(static_cast<WORD>(aState.m_Low), static_cast<WORD>(aState.m_High));
    aState.m_Low = aLow;
    aState.m_High = aHigh;
    // The old position may lie outside the new range: 80 becomes 50 when the range shrinks to
    // 0..50.
    aState.m_Pos = Clamp(aState, aState.m_Pos);
    InvalidateRect(aWindow, nullptr, FALSE);
    return old;
}

LRESULT Handle(CKwProgress& aState, HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    switch (aMessage) {
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return KwCtlPaintMessage(aWindow, aMessage, aWParam, [&](HDC aDc) { Paint(aState, aWindow, aDc); });
    case WM_ERASEBKGND:
        // Claims the erase as done, since Paint fills the whole client area itself; erasing first
        // would only add flicker.
        return 1;
    case PBM_SETRANGE:
        return SetRange(aState, aWindow, LOWORD(aLParam), HIWORD(aLParam));
    case PBM_SETRANGE32:
        return SetRange(aState, aWindow, static_cast<int>(aWParam), static_cast<int>(aLParam));
    case PBM_GETRANGE: {
        auto* range = reinterpret_cast<PPBRANGE>(aLParam);
        if (range != nullptr) {
            range->iLow = aState.m_Low;
            range->iHigh = aState.m_High;
        }
        return aWParam != 0 ? aState.m_Low : aState.m_High;
    }
    case PBM_SETPOS:
        return MoveTo(aState, aWindow, static_cast<int>(aWParam));
    case PBM_DELTAPOS:
        // The cast to int lets a negative delta through, which moves the bar back.
        return MoveTo(aState, aWindow, aState.m_Pos + static_cast<int>(aWParam));
    case PBM_GETPOS:
        return aState.m_Pos;
    case PBM_SETSTEP: {
        int old = aState.m_Step;
        aState.m_Step = static_cast<int>(aWParam);
        return old;
    }
    case PBM_STEPIT: {
        // Past the end it starts again from the low end.
        int next = aState.m_Pos + aState.m_Step;
        // With 0..100 and a step of 10, 95 leads to 105 and wraps to 5, while 90 leads to exactly
        // 100 and stays there until the next step.
        if (next > aState.m_High) {
            next = aState.m_Low + (next - aState.m_High);
        }
        return MoveTo(aState, aWindow, next);
    }
    case PBM_SETBARCOLOR:
    case PBM_SETBKCOLOR: {
        COLORREF& color = aMessage == PBM_SETBARCOLOR ? aState.m_Bar : aState.m_Back;
        COLORREF old = color;
        color = static_cast<COLORREF>(aLParam);
        InvalidateRect(aWindow, nullptr, FALSE);
        return old;
    }
    default:
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
}

} // namespace
} // namespace KwControlsProgress

void KwCtlRegisterProgress()
{
    using namespace KwControlsProgress;
    KwCtlRegisterClass(PROGRESS_CLASSA, &KwCtlProc<CKwProgress, Handle>, 0);
}
