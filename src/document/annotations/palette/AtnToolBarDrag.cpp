/*
 * Turns a press, moves and a release into a new dock position for the tool bar. The press captures
 * the mouse and notes where the bar was grabbed; each move works out a frame and position from the
 * cursor and redraws an XOR outline; the release erases the outline and passes the result to the
 * bar. All geometry is in client coordinates of the host window, which must be set before a drag
 * starts. The outline on screen and m_rcDrawn have to stay in step, since erasing means drawing
 * the same rectangle again.
 */
#include "palette/AtnToolBarDrag.h"

#include <algorithm>

#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "palette/AtnToolBar.h"

namespace {

constexpr int kFrameWidth = 2;

POINT CursorInHost(HWND aHost)
{
    POINT cursor{0, 0};
    GetCursorPos(&cursor);
    ScreenToClient(aHost, &cursor);
    return cursor;
}

// Host client points in the host's window DC.
POINT ClientToWindowOffset(HWND aHost)
{
    RECT window;
    GetWindowRect(aHost, &window);
    POINT corner{0, 0};
    ClientToScreen(aHost, &corner);
    return POINT{corner.x - window.left, corner.y - window.top};
}

} // namespace

void CAtnToolBarDrag::OnMouseMessage(UINT aMessage, HWND aWindow, CAtnToolBar& aBar)
{
    if (aMessage == WM_LBUTTONDOWN) {
        OnLButtonDown(aWindow, aBar);
    } else if (aMessage == WM_MOUSEMOVE) {
        OnMouseMove(aWindow, aBar);
    } else if (aMessage == WM_LBUTTONUP) {
        OnLButtonUp(aWindow, aBar);
    }
}

void CAtnToolBarDrag::OnLButtonDown(HWND aWindow, CAtnToolBar& aBar)
{
    SetCapture(aWindow);
    m_bDragging = true;
    m_bMoved = false;
    m_bDrawn = false;
    RECT client;
    GetClientRect(aBar.m_hWnd, &client);
    m_bHorizontal = client.bottom < client.right;
    RECT bar;
    GetWindowRect(aBar.m_hWnd, &bar);
    // A null source window means screen coordinates; the count of 2 converts both corners of the
    // rectangle.
    MapWindowPoints(nullptr, m_hHost, reinterpret_cast<LPPOINT>(&bar), 2);
    POINT cursor = CursorInHost(m_hHost);
    LONG gx = cursor.x - bar.left;
    LONG gy = cursor.y - bar.top;
    // Stored as distance along the bar, then across it, so the grip survives a change of
    // orientation. A vertical bar grabbed 5 right and 80 down gives {80, 5}: over the top band the
    // frame starts 80 left of the cursor, over a side band 80 above it.
    m_Grab = m_bHorizontal ? POINT{gx, gy} : POINT{gy, gx};
}

void CAtnToolBarDrag::OnMouseMove(HWND, CAtnToolBar& aBar)
{
    if (!m_bDragging) {
        return;
    }
    m_bMoved = true;
    RECT host;
    GetClientRect(m_hHost, &host);
    POINT cursor = CursorInHost(m_hHost);
    // Outside the host the cursor is moved back and no frame is computed; the outline stays as it
    // was until the next move inside. In a host 800 wide, x = 830 becomes 795.
    if (!PtInRect(&host, cursor)) {
        // Pulled back just inside the edge it crossed.
        POINT inside{std::clamp<LONG>(cursor.x, kAtnCursorInset, host.right - kAtnCursorInset),
                     std::clamp<LONG>(cursor.y, kAtnCursorInset, host.bottom - kAtnCursorInset)};
        ClientToScreen(m_hHost, &inside);
        SetCursorPos(inside.x, inside.y);
        return;
    }
    const CAtnToolBarLayout& layout = aBar.GetLayout();
    int w = aBar.GetHorizontalLength();
    int l = aBar.GetVerticalLength();
    RECT top{0, 0, host.right, kAtnDropZone};
    RECT bottom{0, host.bottom - kAtnDropZone, host.right, host.bottom};
    RECT left{0, 0, kAtnDropZone, host.bottom};
    RECT right{host.right - kAtnDropZone, 0, host.right, host.bottom};
    // PtInRect finds no point in an empty rectangle, so the side bands can no longer match and the
    // cursor there means floating.
    if (aBar.IsVerticalDockingOff()) {
        left = RECT{0, 0, 0, 0};
        right = RECT{0, 0, 0, 0};
    }
    RECT frame;
    // Top and bottom are tested first and so win the corners: at (30, 30) the bar would dock at
    // the top, not on the left.
    if (PtInRect(&top, cursor) || PtInRect(&bottom, cursor)) {
        frame = RECT{cursor.x - m_Grab.x, cursor.y - m_Grab.y, 0, 0};
        frame.right = frame.left + w;
        frame.bottom = frame.top + layout.m_nThickness;
        m_nFramePosition = PtInRect(&top, cursor) ? kAtnDockTop : kAtnDockBottom;
    } else if (PtInRect(&left, cursor) || PtInRect(&right, cursor)) {
        frame = RECT{cursor.x - m_Grab.y, cursor.y - m_Grab.x, 0, 0};
        frame.right = frame.left + layout.m_nThickness;
        frame.bottom = frame.top + l;
        m_nFramePosition = PtInRect(&left, cursor) ? kAtnDockLeft : kAtnDockRight;
    } else {
        frame = RECT{cursor.x - m_Grab.x, cursor.y - m_Grab.y, 0, 0};
        frame.right = frame.left + w;
        frame.bottom = frame.top + layout.m_nFloatingHeight;
        m_nFramePosition = kAtnFloating;
    }
    // An unchanged frame is left alone, as erasing and redrawing it would only flicker.
    if (m_bDrawn && EqualRect(&frame, &m_rcDrawn)) {
        return;
    }
    if (m_bDrawn) {
        DrawFrame(m_rcDrawn);
    }
    DrawFrame(frame);
    m_rcDrawn = frame;
    m_bDrawn = true;
}

void CAtnToolBarDrag::OnLButtonUp(HWND, CAtnToolBar& aBar)
{
    if (!m_bDragging) {
        return;
    }
    // Cleared before docking, so a mouse move that arrives meanwhile is ignored.
    m_bDragging = false;
    // A plain click has drawn no outline and therefore leaves the bar where it is.
    if (m_bMoved && m_bDrawn) {
        DrawFrame(m_rcDrawn);
        m_bDrawn = false;
        RECT host;
        GetClientRect(m_hHost, &host);
        RECT frame = m_rcDrawn;
        int position = m_nFramePosition;
        // The frame's shape overrules the band. A short bar may be wider than it is long on a
        // side: a left frame 30 wide, 21 high with top 100 in a host 600 high docks at the top,
        // since 100 < 300. Equal sides count as not horizontal; floating is kept.
        bool horizontalFrame = frame.right - frame.left > frame.bottom - frame.top;
        if (horizontalFrame && (position == kAtnDockLeft || position == kAtnDockRight)) {
            position = frame.top < host.bottom / 2 ? kAtnDockTop : kAtnDockBottom;
        } else if (!horizontalFrame && (position == kAtnDockTop || position == kAtnDockBottom)) {
            position = frame.left < host.right / 2 ? kAtnDockLeft : kAtnDockRight;
        }
        aBar.DockAfterDrag(position, frame);
    }
    ReleaseCapture();
}

void CAtnToolBarDrag::DrawFrame(const RECT& aFrame)
{
    static const WORD kHalftone[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kHalftone);
    HBRUSH brush = CreatePatternBrush(pattern);
    HDC dc = GetWindowDC(m_hHost);
    // A window DC starts at the window's outer corner, borders included, while the frame is in
    // client coordinates.
    POINT offset = ClientToWindowOffset(m_hHost);
    HGDIOBJ old = SelectObject(dc, brush);
    int x = aFrame.left + offset.x;
    int y = aFrame.top + offset.y;
    int width = aFrame.right - aFrame.left;
    int height = aFrame.bottom - aFrame.top;
    PatBlt(dc, x, y, width, kFrameWidth, PATINVERT);
    PatBlt(dc, x, y + height - kFrameWidth, width, kFrameWidth, PATINVERT);
    // The side strips leave out the corners already covered by the top and bottom strips; a second
    // XOR there would blank them. A frame 30 high gets sides of 26.
    PatBlt(dc, x, y + kFrameWidth, kFrameWidth, height - 2 * kFrameWidth, PATINVERT);
    PatBlt(dc, x + width - kFrameWidth, y + kFrameWidth, kFrameWidth, height - 2 * kFrameWidth, PATINVERT);
    // The brush has to be out of the DC before it can be deleted.
    SelectObject(dc, old);
    ReleaseDC(m_hHost, dc);
    DeleteObject(brush);
    DeleteObject(pattern);
}
