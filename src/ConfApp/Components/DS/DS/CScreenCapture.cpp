/*
 * Lets the user pick a screen region and delivers it as a bitmap file. NewInstance hides the host
 * window, waits, and builds a capture object that copies the screen before showing its own window.
 * Mouse and key handlers then edit m_rcSelect, which OnPaint draws over that copy. Saving waits on
 * a timer so the window can repaint without the tip; SaveCapture then reads the pixels and
 * EndCapture passes them to the sink, while cancelling goes straight to EndCapture with no data.
 * Objects register with the manager when constructed, move to g_Pending in DestroyMe, and are
 * deleted by the posted message or by ShutDown.
 */
#include "CScreenCapture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <strings.h>
#include <vector>

#include "DsLibrary.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformThreads.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"

namespace {

// Set by the capture constructor and cleared when the sink is unregistered; while it is set,
// NewInstance refuses a second capture.
bool g_bCaptureActive = false;
HWND g_hHostWindow = nullptr;
BOOL g_bHideHost = FALSE;
CScrnCapDestructorMgr* g_pMgr = nullptr;
// Objects whose destruction is posted: the manager deletes them when the message comes, or at its own end.
std::set<CScrnCapDestructor*> g_Pending;

// Puts the corners in order: a drag from (300,200) up to (100,100) becomes 100,100 to 300,200.
// Dragging writes the edges directly, so the selection can be inverted until the button is
// released.
RECT Normalised(RECT aRect)
{
    if (aRect.left > aRect.right)
        std::swap(aRect.left, aRect.right);
    if (aRect.top > aRect.bottom)
        std::swap(aRect.top, aRect.bottom);
    return aRect;
}

POINT PointOf(LPARAM aLParam)
{
    return POINT{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
}

// Grows the rectangle by aBy on each side; a negative value shrinks it.
RECT Widened(const RECT& aRect, int aBy)
{
    RECT r = aRect;
    InflateRect(&r, aBy, aBy);
    return r;
}

} // namespace

// ---- the destruction protocol

CScrnCapDestructor::CScrnCapDestructor()
{
    CScrnCapDestructorMgr::Instance()->Register(this);
}

CScrnCapDestructor::~CScrnCapDestructor()
{
    // Tests the pointer instead of calling Instance(), which would create a new manager if none
    // existed.
    if (g_pMgr != nullptr)
        g_pMgr->Unregister(this);
    g_Pending.erase(this);
}

void CScrnCapDestructor::DestroyMe()
{
    KW_INFO_TRACE_THIS("CScrnCapDestructor::DestroyMe().");
    CScrnCapDestructorMgr* mgr = CScrnCapDestructorMgr::Instance();
    // The object moves from the map to the pending set, so it is never in both and ShutDown
    // deletes it only once.
    mgr->Unregister(this);
    g_Pending.insert(this);
    ::PostMessageW(mgr->m_hWnd, kDsCapDestroyMessage, 0, reinterpret_cast<LPARAM>(this));
}

CScrnCapDestructorMgr* CScrnCapDestructorMgr::Instance()
{
    // The manager's window has no size and is not made visible; it exists to receive the posted
    // destroy message.
    if (g_pMgr == nullptr) {
        g_pMgr = new CScrnCapDestructorMgr;
        g_pMgr->Create(nullptr, RECT{0, 0, 0, 0}, reinterpret_cast<LPCWSTR>(u"Dummy"));
    }
    return g_pMgr;
}

void CScrnCapDestructorMgr::ShutDown()
{
    CScrnCapDestructorMgr* mgr = g_pMgr;
    if (mgr == nullptr)
        return;
    // Messages posted to a window that goes are never delivered: what they would have destroyed goes now.
    std::vector<CScrnCapDestructor*> left;
    // The pointers are copied out and both containers emptied first, because each destructor below
    // erases itself from them and would invalidate a running iteration.
    for (const auto& entry : mgr->m_Objects)
        left.push_back(entry.first);
    left.insert(left.end(), g_Pending.begin(), g_Pending.end());
    mgr->m_Objects.clear();
    g_Pending.clear();
    for (CScrnCapDestructor* object : left)
        delete object;
    if (mgr->m_hWnd != nullptr)
        mgr->DestroyWindow();
    // Cleared only after the objects are deleted, as their destructors still unregister through
    // this pointer.
    g_pMgr = nullptr;
    delete mgr;
}

void CScrnCapDestructorMgr::Register(CScrnCapDestructor* aObject)
{
    // Numbers rise with each registration. The map itself is ordered by address, so the number is
    // what tells which object came first.
    m_Objects[aObject] = ++m_nNext;
}

void CScrnCapDestructorMgr::Unregister(CScrnCapDestructor* aObject)
{
    m_Objects.erase(aObject);
}

void CScrnCapDestructorMgr::UnRegSink(IScreenCaptureSink* aSink)
{
    KW_INFO_TRACE_THIS("CScrnCapDestructorMgr::UnRegSink() sink = " << static_cast<const void*>(aSink));
    // The first registered: the lowest registration number.
    CScrnCapDestructor* first = nullptr;
    uint32_t number = 0;
    for (const auto& entry : m_Objects)
        if (entry.first->m_pSink == aSink && (first == nullptr || entry.second < number)) {
            first = entry.first;
            number = entry.second;
        }
    // Only the link to the sink is cut; the object stays registered and its window stays open.
    if (first != nullptr)
        first->m_pSink = nullptr;
}

LRESULT CScrnCapDestructorMgr::OnDestroyOne(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    // DestroyMe posted a CScrnCapDestructor pointer, so the cast must name that same base: a
    // capture object has several bases, and their addresses can differ.
    auto* object = reinterpret_cast<CScrnCapDestructor*>(aLParam);
    // The pointer is looked up before it is used. If DestroyMe ran twice for one object, the
    // second message finds no entry and stops here instead of touching deleted memory.
    if (g_Pending.erase(object) == 0)
        return 0;
    // The window goes while the object is still whole, so its message handlers can run during the
    // destruction.
    HWND window = object->GetHwnd();
    if (window != nullptr && ::IsWindow(window))
        ::DestroyWindow(window);
    delete object;
    return 0;
}

// ---- the tip window

int CScreenCaptureTipWnd::SetCurrentRGBInfo(const char* aText)
{
    if (aText == nullptr || m_stcColor.m_hWnd == nullptr || !::IsWindow(m_stcColor.m_hWnd)) {
        KW_WARNING_TRACE_THIS("CScreenCapture::CScreenCaptureTipWnd()::SetCurrentRGBInfo(). szRgbInfo = "
                              << (aText != nullptr ? aText : "") << " , m_stcColor.IsWindow() = "
                              << (m_stcColor.m_hWnd != nullptr && ::IsWindow(m_stcColor.m_hWnd) ? 1 : 0));
        return 0;
    }
    // Mouse moves over pixels of one colour bring the same text again; returning here spares the
    // label a repaint.
    if (std::strlen(aText) == std::strlen(m_szText) && strcasecmp(aText, m_szText) == 0)
        return 0;
    // Text longer than 255 characters is cut to fit the buffer.
    std::snprintf(m_szText, sizeof(m_szText), "%s", aText);
    ::SetWindowTextA(m_stcColor.m_hWnd, m_szText);
    ::InvalidateRect(m_stcColor.m_hWnd, nullptr, TRUE);
    return 1;
}

LRESULT CScreenCaptureTipWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_hBackground = LoadBitmapA(DsResourceInstance(), MAKEINTRESOURCEA(kDsCapTipBitmap));
    m_hFont = CreateFontA(-12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                          CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "Arial");
    // The label's width follows the client area: a tip 216 wide gets a label of 216 - 32 = 184.
    RECT client;
    GetClientRect(&client);
    m_stcColor.m_hWnd = ::CreateWindowExA(WS_EX_TRANSPARENT, "STATIC", "", WS_CHILD | WS_VISIBLE, 22, 42,
                                          client.right - 32, 20, m_hWnd, nullptr, nullptr, nullptr);
    if (m_stcColor.m_hWnd != nullptr && m_hFont != nullptr)
        ::SendMessageW(m_stcColor.m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(m_hFont), FALSE);
    return 0;
}

LRESULT CScreenCaptureTipWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    GetClientRect(&client);
    BITMAP bm{};
    // The bitmap is stretched over the whole client area; without one, the system's tooltip
    // background colour fills it.
    if (m_hBackground != nullptr && GetObjectA(m_hBackground, sizeof(bm), &bm) != 0) {
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, m_hBackground);
        StretchBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    } else {
        FillRect(dc, &client, reinterpret_cast<HBRUSH>(COLOR_INFOBK + 1));
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CScreenCaptureTipWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_hBackground != nullptr)
        DeleteObject(m_hBackground);
    if (m_hFont != nullptr)
        DeleteObject(m_hFont);
    // Handles and text are reset so that a later SetCurrentRGBInfo finds no label and returns 0.
    m_hBackground = nullptr;
    m_hFont = nullptr;
    m_szText[0] = 0;
    m_stcColor.m_hWnd = nullptr;
    return 0;
}

LRESULT CScreenCaptureTipWnd::OnKeyUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    // Forwarding lets Enter, Escape and the arrow keys work while the tip has the keyboard focus.
    return m_pOwner->OnKeyUp(aMessage, aWParam, aLParam, aHandled);
}

// ---- the capture window

int CScreenCapture::NewInstance(IScreenCaptureSink* aSink)
{
    // Hiding comes before the wait and before the constructor copies the screen, or the host
    // window would be in the picture.
    if (g_bHideHost && g_hHostWindow != nullptr)
        ::ShowWindow(g_hHostWindow, SW_HIDE);
    // The hidden window has left the screen before it is frozen.
    Sleep(500);
    KW_INFO_TRACE("CScreenCapture::NewInstance(). pSink = " << static_cast<const void*>(aSink));
    if (g_bCaptureActive)
        return 0;
    auto* capture = new CScreenCapture(aSink);
    if (capture->m_hWnd == nullptr) {
        KW_ERROR_TRACE("CScreenCapture::NewInstance(). the capture window was not made");
        g_bCaptureActive = false;
        // Deleting the object also takes it out of the manager's map, through the base destructor.
        delete capture;
        return 0;
    }
    return 1;
}

void CScreenCapture::SetCaptureHostWindow(HWND aWindow, BOOL aHide)
{
    g_hHostWindow = aWindow;
    g_bHideHost = aHide;
}

bool CScreenCapture::IsCaptureActive()
{
    return g_bCaptureActive;
}

void CScreenCapture::UnRegSink(IScreenCaptureSink* aSink)
{
    KW_INFO_TRACE("CScreenCapture::UnRegSink(). pSink = " << static_cast<const void*>(aSink));
    if (!g_bCaptureActive)
        return;
    g_bCaptureActive = false;
    // The manager clears m_pSink in the capture object, so a capture that ends later makes no call
    // to a sink that may be gone.
    CScrnCapDestructorMgr::Instance()->UnRegSink(aSink);
}

CScreenCapture::CScreenCapture(IScreenCaptureSink* aSink) : m_Tip(this)
{
    m_pSink = aSink;
    g_bCaptureActive = true;
    // The order matters: OnSetCursor picks from this array by index, from 0 for the cross to 6 for
    // the diagonal of the top-right and bottom-left corners.
    const LPCSTR cursors[7] = {IDC_CROSS, IDC_ARROW, IDC_SIZEALL, IDC_SIZEWE, IDC_SIZENS, IDC_SIZENWSE, IDC_SIZENESW};
    for (int i = 0; i < 7; ++i)
        m_hCursors[i] = LoadCursorA(nullptr, cursors[i]);
    ::GetClientRect(GetDesktopWindow(), &m_rcDesktop);
    // The screen is copied before Create below; afterwards the topmost window would cover what is
    // to be copied.
    HDC screen = ::GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES);
    const int height = GetDeviceCaps(screen, VERTRES);
    m_hScreen = CreateCompatibleBitmap(screen, width, height);
    if (m_hScreen != nullptr) {
        HDC memory = CreateCompatibleDC(screen);
        HGDIOBJ old = SelectObject(memory, m_hScreen);
        BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    ::ReleaseDC(nullptr, screen);
    Create(nullptr, m_rcDesktop, reinterpret_cast<LPCWSTR>(u"CScreenCapture"));
}

CScreenCapture::~CScreenCapture()
{
    // The window is destroyed here, while the tip member and the base classes still exist, because
    // its handlers use them.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd))
        DestroyWindow();
    if (m_hScreen != nullptr)
        DeleteObject(m_hScreen);
}

int CScreenCapture::EndCapture(const uint8_t* aBmp, uint32_t aLength)
{
    KW_INFO_TRACE_THIS("CScreenCapture::EndCapture(). lpBmpBuf = "
                       << static_cast<const void*>(aBmp) << " , dwBmpBufSize =  " << aLength
                       << " , m_pSink = " << static_cast<const void*>(m_pSink));
    // The host window returns before the sink is called, for finished and cancelled captures
    // alike.
    if (g_bHideHost && g_hHostWindow != nullptr)
        ::ShowWindow(g_hHostWindow, SW_SHOW);
    int result = 0;
    // The sink gets one call at most: m_pSink is null afterwards, so ending the capture again
    // skips this block. The bytes are lent for the duration of the call.
    if (IScreenCaptureSink* sink = m_pSink) {
        result = sink->OnCaptureFinish(aBmp, aLength);
        UnRegSink(sink);
        m_pSink = nullptr;
    }
    // Deletion is posted, not done here, because this method is reached from the window's own
    // handlers, which still have to return through the object.
    DestroyMe();
    return result;
}

LRESULT CScreenCapture::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    m_Tip.Create(m_hWnd, RECT{20, 20, 20 + 216, 20 + 149}, reinterpret_cast<LPCWSTR>(u"CScreenCaptureTipWnd"),
                 WS_CHILD | WS_VISIBLE, WS_EX_WINDOWEDGE);
    return 0;
}

LRESULT CScreenCapture::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    const RECT box = paint.rcPaint;
    // Everything is drawn into a memory bitmap the size of the area to repaint and copied over in
    // one step, which avoids flicker. The minimum of 1 keeps the bitmap from having an empty side.
    const int w = std::max<LONG>(box.right - box.left, 1);
    const int h = std::max<LONG>(box.bottom - box.top, 1);
    HDC buffer = CreateCompatibleDC(dc);
    HBITMAP bitmap = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBitmap = SelectObject(buffer, bitmap);
    // The shift lets the code below draw in window coordinates. With a repaint box starting at
    // (100,50), window point (120,70) lands at (20,20) in the buffer.
    SetViewportOrgEx(buffer, -box.left, -box.top, nullptr);
    if (m_hScreen != nullptr) {
        HDC frozen = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(frozen, m_hScreen);
        BitBlt(buffer, box.left, box.top, w, h, frozen, box.left, box.top, SRCCOPY);
        SelectObject(frozen, old);
        DeleteDC(frozen);
    }
    const RECT r = Normalised(m_rcSelect);
    // One non-zero side is enough, so a drag that is still a straight line is already shown.
    if (r.right - r.left > 0 || r.bottom - r.top > 0) {
        HPEN dotted = CreatePen(PS_DOT, 1, RGB(255, 0, 0));
        HGDIOBJ oldPen = SelectObject(buffer, dotted);
        HGDIOBJ oldBrush = SelectObject(buffer, GetStockObject(NULL_BRUSH));
        Rectangle(buffer, r.left, r.top, r.right, r.bottom);
        // The eight grips appear only while the button is up. They lie outside the selection: for
        // 100,100 to 300,200 the top-left one spans 94 to 100 both ways, and the middle ones
        // centre on x 200 or y 150.
        if (!m_bLButtonDown) {
            HPEN solid = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
            SelectObject(buffer, solid);
            const LONG mx = r.left + (r.right - r.left) / 2;
            const LONG my = r.top + (r.bottom - r.top) / 2;
            const RECT handles[8] = {
                {r.left - 6, r.top - 6, r.left, r.top},       {r.right, r.top - 6, r.right + 6, r.top},
                {r.left - 6, r.bottom, r.left, r.bottom + 6}, {r.right, r.bottom, r.right + 6, r.bottom + 6},
                {r.left - 6, my - 3, r.left, my + 3},         {r.right, my - 3, r.right + 6, my + 3},
                {mx - 3, r.top - 6, mx + 3, r.top},           {mx - 3, r.bottom, mx + 3, r.bottom + 6}};
            for (const RECT& handle : handles)
                Rectangle(buffer, handle.left, handle.top, handle.right, handle.bottom);
            // The solid pen must be deselected before it is deleted, since GDI does not delete a
            // pen that is selected into a device context.
            SelectObject(buffer, dotted);
            DeleteObject(solid);
        }
        SelectObject(buffer, oldBrush);
        SelectObject(buffer, oldPen);
        DeleteObject(dotted);
    }
    // The origin goes back to zero so that source point (0,0) below is the buffer's own corner.
    SetViewportOrgEx(buffer, 0, 0, nullptr);
    BitBlt(dc, box.left, box.top, w, h, buffer, 0, 0, SRCCOPY);
    SelectObject(buffer, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(buffer);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

// Returns -1 outside the widened selection, 9 for its interior, 1 to 4 for the left, right, top
// and bottom edges, and 5 to 8 for the top-left, top-right, bottom-left and bottom-right corners.
// What is left between those zones gives 0. For a selection of 100,100 to 300,200, point (100,150)
// gives 1, (200,150) gives 9 and (104,150) gives 0, because the edge zone ends before 104 and the
// interior starts at 105.
int CScreenCapture::HitZone(POINT aPoint) const
{
    const RECT& s = m_rcSelect;
    const RECT wide = Widened(s, 4);
    if (!PtInRect(&wide, aPoint))
        return -1;
    const RECT narrow = Widened(s, -5);
    if (PtInRect(&narrow, aPoint))
        return 9;
    struct Zone
    {
        RECT m_Rect;
        int m_Edge;
    };
    const Zone zones[] = {{{s.left - 4, s.top + 4, s.left + 4, s.bottom - 4}, 1},
                          {{s.right - 4, s.top + 4, s.right + 4, s.bottom - 4}, 2},
                          {{s.left + 4, s.top - 4, s.right - 4, s.top + 4}, 3},
                          {{s.left + 4, s.bottom - 4, s.right - 4, s.bottom + 4}, 4},
                          {{s.left - 4, s.top - 4, s.left + 4, s.top + 4}, 5},
                          {{s.right - 4, s.top - 4, s.right + 4, s.top + 4}, 6},
                          {{s.left - 4, s.bottom - 4, s.left + 4, s.bottom + 4}, 7},
                          {{s.right - 4, s.bottom - 4, s.right + 4, s.bottom + 4}, 8}};
    int edge = 0;
    // The last match wins. On a very small selection the zones overlap, and the corners, listed
    // after the edges, take precedence.
    for (const Zone& z : zones)
        if (PtInRect(&z.m_Rect, aPoint))
            edge = z.m_Edge;
    return edge;
}

LRESULT CScreenCapture::OnMouseMove(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const POINT pt = PointOf(aLParam);
    if (m_Tip.m_hWnd != nullptr) {
        RECT tip;
        m_Tip.GetWindowRect(&tip);
        // The tip jumps to the other side once the cursor is within 50 pixels of it. On a desktop
        // 1920 wide, a tip 216 wide at x 20 moves to 1920 - 216 - 20 = 1684, and from there back
        // to 20.
        const RECT near = Widened(tip, 50);
        if (PtInRect(&near, pt)) {
            const LONG middle = (m_rcDesktop.left + m_rcDesktop.right) / 2;
            const LONG width = tip.right - tip.left;
            const LONG x = near.left > middle ? 20 : m_rcDesktop.right - width - 20;
            m_Tip.SetWindowPos(nullptr, x, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        }
    }
    HDC dc = ::GetDC(m_hWnd);
    // The colour is read from this window, so it is that of the frozen picture with anything drawn
    // over it.
    const COLORREF colour = GetPixel(dc, pt.x, pt.y);
    ::ReleaseDC(m_hWnd, dc);
    char format[256] = {};
    char text[256] = {};
    if (LoadStringA(DsResourceInstance(), kDsCapColourString, format, sizeof(format)) > 0) {
        // Our own resource: three numbers, nothing else.
        std::snprintf(text, sizeof(text), format, GetRValue(colour), GetGValue(colour), GetBValue(colour));
        m_Tip.SetCurrentRGBInfo(text);
    }
    // While no selection is set, the corner fixed by the button press stays and the opposite one
    // follows the cursor.
    if (m_bLButtonDown && m_bNoSelect) {
        m_rcSelect.right = pt.x;
        m_rcSelect.bottom = pt.y;
        Invalidate(FALSE);
    } else if (m_bLButtonDown && m_bMoving) {
        // Moves by the distance since the last event: from (150,150) to (160,145) is +10, -5.
        // m_ptLast must then be updated, or the next event would add the same distance again.
        OffsetRect(&m_rcSelect, pt.x - m_ptLast.x, pt.y - m_ptLast.y);
        Invalidate(FALSE);
        m_ptLast = pt;
    } else if (m_bLButtonDown && m_bResizing) {
        // A side may be pulled past its opposite; OnPaint copes by normalising a copy, and
        // OnLButtonUp normalises the selection itself.
        switch (m_nEdge) {
        case 1:
            m_rcSelect.left = pt.x;
            break;
        case 2:
            m_rcSelect.right = pt.x;
            break;
        case 3:
            m_rcSelect.top = pt.y;
            break;
        case 4:
            m_rcSelect.bottom = pt.y;
            break;
        case 5:
            m_rcSelect.left = pt.x;
            m_rcSelect.top = pt.y;
            break;
        case 6:
            m_rcSelect.right = pt.x;
            m_rcSelect.top = pt.y;
            break;
        case 7:
            m_rcSelect.left = pt.x;
            m_rcSelect.bottom = pt.y;
            break;
        case 8:
            m_rcSelect.right = pt.x;
            m_rcSelect.bottom = pt.y;
            break;
        default:
            break;
        }
        Invalidate(FALSE);
        m_ptLast = pt;
    }
    return 0;
}

LRESULT CScreenCapture::OnLButtonDown(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const POINT pt = PointOf(aLParam);
    m_ptLast = pt;
    m_bLButtonDown = true;
    // The first press anchors an empty rectangle that the drag then stretches. Once a selection
    // exists, a press moves it, resizes it or, outside it, does nothing.
    if (m_bNoSelect) {
        m_rcSelect = RECT{pt.x, pt.y, pt.x, pt.y};
        return 0;
    }
    const int zone = HitZone(pt);
    if (zone == 9) {
        m_bMoving = true;
    } else if (zone >= 0) {
        m_bResizing = true;
        m_nEdge = zone;
    }
    return 0;
}

LRESULT CScreenCapture::OnLButtonUp(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    const POINT pt = PointOf(aLParam);
    m_bLButtonDown = false;
    m_bMoving = false;
    m_bResizing = false;
    if (m_bNoSelect) {
        m_rcSelect.right = pt.x;
        m_rcSelect.bottom = pt.y;
        // A selection counts only when both sides measure at least 2 pixels; after a plain click
        // the next press starts a fresh one.
        if (std::labs(m_rcSelect.right - m_rcSelect.left) >= 2 && std::labs(m_rcSelect.bottom - m_rcSelect.top) >= 2)
            m_bNoSelect = false;
    }
    // HitZone relies on ordered corners, so they are restored before the next press or cursor
    // test.
    m_rcSelect = Normalised(m_rcSelect);
    Invalidate(FALSE);
    return 0;
}

// SaveCapture reads its pixels from this window, so the tip is hidden and the window given 200 ms
// to repaint without it.
void CScreenCapture::StartSaving()
{
    m_Tip.ShowWindow(SW_HIDE);
    Invalidate(FALSE);
    SetTimer(kDsCapSaveTimer, 200);
}

LRESULT CScreenCapture::OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&)
{
    StartSaving();
    return 0;
}

LRESULT CScreenCapture::OnRButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bRButtonDown = true;
    return 0;
}

LRESULT CScreenCapture::OnRButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    m_bRButtonDown = false;
    m_rcSelect = RECT{0, 0, 0, 0};
    m_bNoSelect = true;
    Invalidate(FALSE);
    // The null buffer with length 0 tells the sink that the capture was cancelled.
    EndCapture(nullptr, 0);
    return 0;
}

LRESULT CScreenCapture::OnSetCursor(UINT, WPARAM, LPARAM, BOOL&)
{
    int which = 0; // cross
    if (!m_bNoSelect) {
        POINT pt{0, 0};
        GetCursorPos(&pt);
        // The cursor position is in screen coordinates; it can be compared with the selection
        // because the window starts at the screen's origin.
        const int zone = HitZone(pt);
        if (zone < 0)
            which = 1;
        else if (zone == 9)
            which = 2;
        else if (zone == 1 || zone == 2)
            which = 3;
        else if (zone == 3 || zone == 4)
            which = 4;
        else if (zone == 5 || zone == 8)
            which = 5;
        else if (zone == 6 || zone == 7)
            which = 6;
        else
            which = 1;
    }
    SetCursor(m_hCursors[which]);
    return TRUE;
}

LRESULT CScreenCapture::OnKeyUp(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    switch (aWParam) {
    case VK_RETURN:
        StartSaving();
        return 0;
    case VK_ESCAPE:
        EndCapture(nullptr, 0);
        return 0;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
        // Arrow keys shift the whole selection by one pixel, Up by (0,-1) for instance. Nothing
        // stops it at the screen's edge; SaveCapture clips it there.
        if (!m_bNoSelect)
            OffsetRect(&m_rcSelect,
                       aWParam == VK_LEFT    ? -1
                       : aWParam == VK_RIGHT ? 1
                                             : 0,
                       aWParam == VK_UP     ? -1
                       : aWParam == VK_DOWN ? 1
                                            : 0);
        break;
    default:
        break;
    }
    Invalidate(FALSE);
    return 0;
}

LRESULT CScreenCapture::OnTimer(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (aWParam != kDsCapSaveTimer) {
        // Timers with another id are left to the default handling.
        aHandled = FALSE;
        return 0;
    }
    if (!m_Tip.IsWindowVisible()) {
        // A window timer repeats, so it is stopped before saving; otherwise it could fire again
        // during the sink's call.
        KillTimer(kDsCapSaveTimer);
        SaveCapture();
    }
    return 0;
}

LRESULT CScreenCapture::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    KillTimer(kDsCapSaveTimer);
    return 0;
}

int CScreenCapture::SaveCapture()
{
    KW_INFO_TRACE_THIS("CScreenCapture::SaveCapture(). In.");
    RECT r{0, 0, 0, 0};
    // Parts beyond the desktop are cut off; with no overlap the rectangle becomes empty and the
    // size test below catches it.
    IntersectRect(&r, &m_rcSelect, &m_rcDesktop);
    // The dotted outline stays out of the picture.
    InflateRect(&r, -1, -1);
    const LONG width = r.right - r.left;
    const LONG height = r.bottom - r.top;
    // With nothing left to save, the tip returns and the capture goes on, as after a double-click
    // without a selection.
    if (width <= 0 || height <= 0) {
        m_Tip.ShowWindow(SW_SHOW);
        return 0;
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    // Bitmap rows are padded to a multiple of 4 bytes. A selection of 100,100 to 300,200 leaves
    // 198 by 98 pixels: 594 bytes a row become 596, the image takes 58408 bytes and the file
    // 58462.
    const uint32_t image = static_cast<uint32_t>(height) * (((static_cast<uint32_t>(width) * 24 + 31) / 32) * 4);
    info.bmiHeader.biSizeImage = image;
    HDC dc = ::GetDC(m_hWnd);
    HDC memory = CreateCompatibleDC(dc);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint8_t> file;
    if (section != nullptr && bits != nullptr) {
        HGDIOBJ old = SelectObject(memory, section);
        BitBlt(memory, 0, 0, width, height, dc, r.left, r.top, SRCCOPY);
        SelectObject(memory, old);
        // The 54 bytes ahead of the pixels are the 14-byte file header and the 40-byte info
        // header.
        file.resize(54 + size_t(image));
        auto put16 = [&](size_t aAt, uint16_t aValue) { std::memcpy(file.data() + aAt, &aValue, 2); };
        auto put32 = [&](size_t aAt, uint32_t aValue) { std::memcpy(file.data() + aAt, &aValue, 4); };
        file[0] = 'B';
        file[1] = 'M';
        put32(2, image + 54);
        put16(6, 0);
        put16(8, 0);
        put32(10, 54);
        std::memcpy(file.data() + 14, &info.bmiHeader, 40);
        // The positive height makes the section bottom-up, the row order of the file, so the
        // pixels are copied unchanged. This must precede DeleteObject, which frees them.
        std::memcpy(file.data() + 54, bits, image);
    }
    if (section != nullptr)
        DeleteObject(section);
    DeleteDC(memory);
    ::ReleaseDC(m_hWnd, dc);
    // The window leaves the screen before the sink runs. The object itself lives on, since its
    // deletion waits for the manager's message.
    DestroyWindow();
    KW_INFO_TRACE_THIS("CScreenCapture::SaveCapture(). , biSizeImage =  " << file.size());
    // If the bitmap section could not be made, the capture ends the way a cancelled one does.
    if (file.empty()) {
        EndCapture(nullptr, 0);
        return 0;
    }
    EndCapture(file.data(), static_cast<uint32_t>(file.size()));
    return 1;
}
