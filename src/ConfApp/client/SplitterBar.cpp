#include "SplitterBar.h"

#include <algorithm>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwLog.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"

CSplitterBar::~CSplitterBar()
{
    // A window left behind would send its last messages to a freed object.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    for (HGDIOBJ object : {static_cast<HGDIOBJ>(m_hBmpCollapsed), static_cast<HGDIOBJ>(m_hBmpExpanded),
                           static_cast<HGDIOBJ>(m_hBmpHighlight), static_cast<HGDIOBJ>(m_hRgnCollapsed),
                           static_cast<HGDIOBJ>(m_hRgnExpanded)}) {
        if (object != nullptr) {
            DeleteObject(object);
        }
    }
}

HBITMAP CSplitterBar::LoadPicture(UINT aId)
{
    if (aId == 0) {
        return nullptr;
    }
    return LoadBitmapA(KwMeetCoreResourceInstance(), MAKEINTRESOURCEA(aId & 0xFFFFu));
}

void CSplitterBar::LoadCursors()
{
    if (m_hCurHand != nullptr) {
        return;
    }
    m_hCurHand = LoadCursorA(nullptr, IDC_HAND);
    m_hCurArrow = LoadCursorA(nullptr, IDC_ARROW);
    m_hCurSizeWE = LoadCursorA(nullptr, IDC_SIZEWE);
    m_hCurSizeNS = LoadCursorA(nullptr, IDC_SIZENS);
    if (m_bButtonEnabled) {
        m_hBmpExpanded = LoadPicture(m_nBmpExpandedId);
        m_hBmpCollapsed = LoadPicture(m_nBmpCollapsedId);
        m_hBmpHighlight = LoadPicture(m_nBmpHighlightId);
    }
}

void CSplitterBar::SetPaneSize(int aSize, int aWhich)
{
    if (aWhich == 0) {
        m_nMinFirstPane = aSize;
    } else {
        m_nMinSecondPane = aSize;
    }
}

void CSplitterBar::SetColors(UINT aExpandedId, UINT aCollapsedId, UINT aHighlightId)
{
    m_nBmpExpandedId = aExpandedId;
    m_nBmpCollapsedId = aCollapsedId;
    m_nBmpHighlightId = aHighlightId;
}

void CSplitterBar::SetState(BOOL aExpanded)
{
    BOOL expanded = aExpanded ? 1 : 0;
    if (m_bExpanded == expanded && !m_bHighlight) {
        return;
    }
    m_bHighlight = 0;
    m_bExpanded = expanded;
    if (m_hWnd != nullptr) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
}

LRESULT CSplitterBar::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    // The button's trapezoids around the middle of the long axis: narrow towards the side the button points to.
    POINT collapsed[4];
    POINT expanded[4];
    if (m_bVertical) {
        int c = (r.top + r.bottom) / 2;
        POINT a[4] = {{0, c - 38}, {12, c - 27}, {12, c + 27}, {0, c + 38}};
        POINT b[4] = {{0, c - 27}, {12, c - 38}, {12, c + 38}, {0, c + 27}};
        std::copy(a, a + 4, collapsed);
        std::copy(b, b + 4, expanded);
    } else {
        int c = (r.left + r.right) / 2;
        POINT a[4] = {{c - 38, 0}, {c - 27, 12}, {c + 27, 12}, {c + 38, 0}};
        POINT b[4] = {{c - 27, 0}, {c - 38, 12}, {c + 38, 12}, {c + 27, 0}};
        std::copy(a, a + 4, collapsed);
        std::copy(b, b + 4, expanded);
    }
    for (HRGN* region : {&m_hRgnCollapsed, &m_hRgnExpanded}) {
        if (*region != nullptr) {
            DeleteObject(*region);
        }
    }
    m_hRgnCollapsed = CreatePolygonRgn(collapsed, 4, WINDING);
    m_hRgnExpanded = CreatePolygonRgn(expanded, 4, WINDING);
    return 0;
}

LRESULT CSplitterBar::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    if (m_hBmpCollapsed != nullptr && m_hBmpExpanded != nullptr) {
        HBITMAP picture = m_hBmpCollapsed;
        if (m_bExpanded) {
            picture = m_hBmpExpanded;
        } else if (m_bHighlight && m_hBmpHighlight != nullptr) {
            picture = m_hBmpHighlight;
        }
        BITMAP info{};
        GetObjectA(picture, sizeof(info), &info);
        RECT r{};
        ::GetClientRect(m_hWnd, &r);
        int x = m_bVertical ? 0 : (r.right - info.bmWidth) / 2;
        int y = m_bVertical ? (r.bottom - info.bmHeight) / 2 : 0;
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, picture);
        BitBlt(dc, x, y, info.bmWidth, info.bmHeight, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CSplitterBar::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT r{};
    ::GetClientRect(m_hWnd, &r);
    HBRUSH brush = CreateSolidBrush(kBackColor);
    FillRect(reinterpret_cast<HDC>(aWParam), &r, brush);
    DeleteObject(brush);
    return 1;
}

LRESULT CSplitterBar::OnSetCursor(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    POINT pt{};
    ::GetCursorPos(&pt);
    ::ScreenToClient(m_hWnd, &pt);
    HRGN region = m_bExpanded ? m_hRgnExpanded : m_hRgnCollapsed;
    if (region != nullptr && m_bButtonEnabled && PtInRegion(region, pt.x, pt.y)) {
        ::SetCursor(m_hCurHand);
        m_bOverButton = 1;
        m_bOverEdge = 0;
    } else if (m_bDraggable && LOWORD(aLParam) == HTCLIENT && m_bExpanded && (m_bVertical ? pt.x : pt.y) < kEdgeDepth) {
        ::SetCursor(m_bVertical ? m_hCurSizeWE : m_hCurSizeNS);
        m_bOverButton = 0;
        m_bOverEdge = 1;
    } else {
        ::SetCursor(m_hCurArrow);
        m_bOverButton = 0;
        m_bOverEdge = 0;
    }
    return TRUE;
}

LRESULT CSplitterBar::OnLButtonDown(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    m_bHighlight = 0;
    if (m_bDraggable && m_bOverEdge && !m_bDragging) {
        ::SetCapture(m_hWnd);
        m_ptStart = POINT{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
        m_ptCurrent = m_ptStart;
        m_bDragging = 1;
        DrawTracker();
    }
    return 0;
}

LRESULT CSplitterBar::OnMouseMove(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    if (!m_bDraggable || !m_bOverEdge || !m_bDragging) {
        return 0;
    }
    POINT screen{};
    ::GetCursorPos(&screen);
    POINT client{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
    RECT parent{};
    ::GetWindowRect(::GetParent(m_hWnd), &parent);
    RECT bar{};
    ::GetClientRect(m_hWnd, &bar);
    if (m_bVertical) {
        if (client.y < bar.top || client.y >= bar.bottom || screen.x - parent.left <= m_nMinFirstPane ||
            parent.right - screen.x <= m_nMinSecondPane || client.x == m_ptCurrent.x) {
            return 0;
        }
        KW_INFO_TRACE("Split left:" << parent.left << " Right:" << parent.right << " Min:" << m_nMinFirstPane
                                    << " Max:" << m_nMinSecondPane << "Current x:" << screen.x << " y:" << screen.y);
    } else if (client.x < bar.left || client.x >= bar.right || screen.y - parent.top <= m_nMinFirstPane ||
               parent.bottom - screen.y <= m_nMinSecondPane || client.y == m_ptCurrent.y) {
        return 0;
    }
    DrawTracker();
    m_ptCurrent = client;
    DrawTracker();
    return 0;
}

LRESULT CSplitterBar::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_bOverButton && m_bButtonEnabled) {
        SetState(!m_bExpanded);
        Notify(m_bVertical ? SPLITTER_CLICK_VERT : SPLITTER_CLICK_HORZ, 0);
    }
    if (m_bDragging) {
        int distance = m_bVertical ? m_ptStart.x - m_ptCurrent.x : m_ptStart.y - m_ptCurrent.y;
        if (distance != 0) {
            Notify(m_bVertical ? SPLITTER_DRAG_VERT : SPLITTER_DRAG_HORZ, distance);
        }
        SetState(TRUE);
        DrawTracker();
        ::ReleaseCapture();
        m_bDragging = 0;
    }
    return 0;
}

void CSplitterBar::Notify(WPARAM aEvent, int aDistance)
{
    m_Notify.m_hWnd = m_hWnd;
    m_Notify.m_nDistance = aDistance;
    ::PostMessageW(::GetParent(m_hWnd), WM_SPLITTER_NOTIFY, aEvent, reinterpret_cast<LPARAM>(&m_Notify));
}

void CSplitterBar::DrawTracker()
{
    HWND parent = ::GetParent(m_hWnd);
    if (parent == nullptr) {
        return;
    }
    RECT bar{};
    ::GetClientRect(m_hWnd, &bar);
    RECT band = m_bVertical ? RECT{m_ptCurrent.x - 2, bar.top, m_ptCurrent.x + 2, bar.bottom}
                            : RECT{bar.left, m_ptCurrent.y - 2, bar.right, m_ptCurrent.y + 2};
    ::MapWindowPoints(m_hWnd, parent, reinterpret_cast<POINT*>(&band), 2);

    // The bar is the parent's child: without this the parent's DC would leave it out.
    LONG_PTR style = ::GetWindowLongPtrW(parent, GWL_STYLE);
    if (style & WS_CLIPCHILDREN) {
        ::SetWindowLongPtrW(parent, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_CLIPCHILDREN));
    }
    static const WORD kHalftone[8] = {0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA};
    HBITMAP pattern = CreateBitmap(8, 8, 1, 1, kHalftone);
    HBRUSH brush = CreatePatternBrush(pattern);
    HDC dc = ::GetDC(parent);
    HGDIOBJ old = SelectObject(dc, brush);
    PatBlt(dc, band.left, band.top, band.right - band.left, band.bottom - band.top, PATINVERT);
    SelectObject(dc, old);
    ::ReleaseDC(parent, dc);
    DeleteObject(brush);
    DeleteObject(pattern);
    if (style & WS_CLIPCHILDREN) {
        ::SetWindowLongPtrW(parent, GWL_STYLE, style);
    }
}
