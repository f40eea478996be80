/*
 * Keeps one bitmap per top-level window, on which that window and its descendants draw through
 * clipped device contexts. Invalidation gathers an update region with erase and frame flags for a
 * window; BeginPaint takes them, sends WM_NCPAINT and WM_ERASEBKGND as owed and hands out a DC
 * limited to the region. ReleaseDC, also reached through EndPaint, tells the presenter which part
 * may have changed. The screen picture is composed from those bitmaps on demand. The shared state
 * sits behind one non-recursive mutex, so helpers that lock it, such as Surface and HasUpdate,
 * must be called with it free.
 */
#include "KwUserPaint.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPng.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "internal/KwUserInternal.h"
#include "KwUserPresenter.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

// What one window owes and owns. The record owns both handles: m_Update passes to the caller in
// TakeUpdate, and KwUserPaintForget deletes whatever is left.
struct CKwPaintState
{
    HRGN m_Update = nullptr; // client coordinates; NULL: nothing to paint
    bool m_Erase = false;
    bool m_Frame = false; // WM_NCPAINT owed
    HBITMAP m_Surface = nullptr; // top-level windows
    SIZE m_Size{0, 0}; // the surface's
};

// The process-wide paint state. An entry in m_Windows appears at the first invalidation or surface
// request for a window and stays until KwUserPaintForget.
struct CKwPaint
{
    std::mutex m_Mutex;
    std::map<HWND, CKwPaintState> m_Windows;
    // DCs GetDC / GetWindowDC / BeginPaint handed out: the top-level window whose surface they draw on (NULL for
    // the screen's) and the part of it they may reach, for the presenter.
    std::map<HDC, std::pair<HWND, RECT>> m_Dcs;
    HBITMAP m_Screen = nullptr;
};

CKwPaint& Paint()
{
    // Allocated once and not destroyed, so windows that go away during static destruction still
    // find the mutex and the maps.
    static CKwPaint* paint = new CKwPaint;
    return *paint;
}

RECT Offset(RECT aRect, LONG aDx, LONG aDy)
{
    return RECT{aRect.left + aDx, aRect.top + aDy, aRect.right + aDx, aRect.bottom + aDy};
}

RECT ClientOnScreen(HWND aWindow)
{
    RECT c{};
    GetClientRect(aWindow, &c);
    POINT o{0, 0};
    ClientToScreen(aWindow, &o);
    return Offset(c, o.x, o.y);
}

// The negative height makes the rows run top-down, so that y = 0 is the first row. Each side is at
// least 1, since a bitmap section cannot have an empty side.
HBITMAP NewSurface(int aWidth, int aHeight)
{
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = std::max(1, aWidth);
    bi.bmiHeader.biHeight = -std::max(1, aHeight);
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    return CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

// The surface of a top-level window at its present size; the old picture is kept where it still fits.
HBITMAP Surface(HWND aRoot)
{
    RECT r{};
    if (!GetWindowRect(aRoot, &r))
        return nullptr;
    // A window of zero size still gets a 1 x 1 surface, so callers need no separate case for it.
    int w = std::max<LONG>(1, r.right - r.left);
    int h = std::max<LONG>(1, r.bottom - r.top);
    // A presenter loads (and its windows may paint) before the lock is taken.
    KwPlatformPresenterOn();
    std::lock_guard<std::mutex> lock(Paint().m_Mutex);
    CKwPaintState& s = Paint().m_Windows[aRoot];
    // The usual path: the size is unchanged and the same bitmap is handed back. After a size
    // change the handle may be a different one, so callers ask again instead of keeping it.
    if (s.m_Surface != nullptr && s.m_Size.cx == w && s.m_Size.cy == h)
        return s.m_Surface;
    // The presenter is asked first for a bitmap of the new size; NULL leaves the choice to the two
    // steps below, resizing our own bitmap or making a new one.
    HBITMAP fresh = KwUserPresentSurface(aRoot, w, h);
    // Our own store takes the new size in place: no fresh pages to fault in, no copy.
    if (fresh == nullptr && s.m_Surface != nullptr && KwPlatformResizeDib(s.m_Surface, w, h)) {
        s.m_Size = SIZE{w, h};
        return s.m_Surface;
    }
    if (fresh == nullptr)
        fresh = NewSurface(w, h);
    if (fresh == nullptr)
        return nullptr;
    // The old picture is copied at the top-left corner. Both bitmaps must be out of their DCs
    // before the old one is deleted, because GDI does not delete a bitmap that is still selected.
    if (s.m_Surface != nullptr) {
        HDC from = CreateCompatibleDC(nullptr);
        HDC to = CreateCompatibleDC(nullptr);
        HGDIOBJ a = SelectObject(from, s.m_Surface);
        HGDIOBJ b = SelectObject(to, fresh);
        BitBlt(to, 0, 0, w, h, from, 0, 0, SRCCOPY);
        SelectObject(from, a);
        SelectObject(to, b);
        DeleteDC(from);
        DeleteDC(to);
        DeleteObject(s.m_Surface);
    }
    s.m_Surface = fresh;
    s.m_Size = SIZE{w, h};
    return fresh;
}

void Subtract(HRGN aRegion, const RECT& aRect)
{
    HRGN r = CreateRectRgnIndirect(&aRect);
    CombineRgn(aRegion, aRegion, r, RGN_DIFF);
    DeleteObject(r);
}

void Intersect(HRGN aRegion, const RECT& aRect)
{
    HRGN r = CreateRectRgnIndirect(&aRect);
    CombineRgn(aRegion, aRegion, r, RGN_AND);
    DeleteObject(r);
}

// What of a window (its client area or whole rectangle) shows, in its top-level's surface coordinates.
HRGN VisibleRegion(HWND aWindow, HWND aRoot, bool aClient)
{
    // Works in screen coordinates and moves to surface coordinates at the end. With the root at
    // (100, 50), a client area at (110, 80)-(210, 130) becomes (10, 30)-(110, 80). The caller owns
    // the region returned.
    RECT root{};
    GetWindowRect(aRoot, &root);
    RECT own{};
    if (aClient)
        own = ClientOnScreen(aWindow);
    else
        GetWindowRect(aWindow, &own);
    HRGN vis = CreateRectRgnIndirect(&own);
    DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
    // Climbs from the window to its top-level. Each parent's client area cuts the region, so a
    // grandchild cannot draw outside any window above it.
    for (HWND a = aWindow; a != aRoot && a != nullptr;) {
        HWND parent = GetAncestor(a, GA_PARENT);
        if (parent == nullptr || parent == GetDesktopWindow())
            break;
        Intersect(vis, ClientOnScreen(parent));
        // The style is read at each level, not just for the window asked about: a sibling lying
        // over an ancestor covers this window too. GW_HWNDPREV walks towards the top, so windows
        // below take nothing away.
        if (static_cast<DWORD>(GetWindowLongW(a, GWL_STYLE)) & WS_CLIPSIBLINGS) {
            for (HWND s = GetWindow(a, GW_HWNDPREV); s != nullptr; s = GetWindow(s, GW_HWNDPREV)) {
                RECT sr{};
                if (IsWindowVisible(s) && GetWindowRect(s, &sr))
                    Subtract(vis, sr);
            }
        }
        a = parent;
    }
    // Children are cut out of a client view only; a whole-window view, as GetWindowDC gives, keeps
    // them and so can read their pixels.
    if (aClient && (style & WS_CLIPCHILDREN)) {
        for (HWND c = GetWindow(aWindow, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT)) {
            RECT cr{};
            if (IsWindowVisible(c) && GetWindowRect(c, &cr))
                Subtract(vis, cr);
        }
    }
    // The shift comes before the window region is applied, since that region is relative to the
    // top-level's own corner, as the surface is.
    OffsetRgn(vis, -root.left, -root.top);
    if (HRGN shape = KwPlatformWindowRegion(aRoot))
        CombineRgn(vis, vis, shape, RGN_AND);
    return vis;
}

// Builds the DC for BeginPaint, GetDC and GetWindowDC. Its origin is the window's client or outer
// corner on the shared surface, and its clip is the visible region, cut further by aLimit when
// given. It has to go back through ReleaseDC, which needs the entry made here.
HDC ViewDc(HWND aWindow, bool aClient, HRGN aLimit)
{
    HWND root = KwUserRoot(aWindow);
    if (root == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    HBITMAP surface = Surface(root);
    if (surface == nullptr)
        return nullptr;
    KwUserPresentDrawing(root);
    RECT rootRect{};
    GetWindowRect(root, &rootRect);
    RECT own{};
    if (aClient)
        own = ClientOnScreen(aWindow);
    else
        GetWindowRect(aWindow, &own);
    HRGN vis = VisibleRegion(aWindow, root, aClient);
    if (aLimit != nullptr) {
        // The limit is in the window's client coordinates.
        HRGN limit = CreateRectRgn(0, 0, 0, 0);
        // A copy is shifted, because aLimit belongs to the caller: BeginPaint still reads rcPaint
        // from it in client coordinates afterwards.
        CombineRgn(limit, aLimit, nullptr, RGN_COPY);
        OffsetRgn(limit, own.left - rootRect.left, own.top - rootRect.top);
        CombineRgn(vis, vis, limit, RGN_AND);
        DeleteObject(limit);
    }
    HDC dc = KwPlatformCreateViewDc(surface, POINT{own.left - rootRect.left, own.top - rootRect.top}, vis, aWindow);
    // The bounding box, in surface coordinates, is taken before the region is deleted; ReleaseDC
    // reports it to the presenter as the part that may have changed.
    RECT reach{};
    GetRgnBox(vis, &reach);
    DeleteObject(vis);
    if (dc != nullptr) {
        std::lock_guard<std::mutex> lock(Paint().m_Mutex);
        Paint().m_Dcs[dc] = {root, reach};
    }
    return dc;
}

// NULL for an unknown window or a class without a background; WM_ERASEBKGND then answers 0, which
// leaves erasing to the program.
HBRUSH ClassBrush(HWND aWindow)
{
    std::shared_ptr<CKwWindow> wnd = KwUserFind(aWindow);
    if (!wnd || !wnd->m_Class)
        return nullptr;
    return wnd->m_Class->m_Class.hbrBackground;
}

// The visible screen composed bottom-up from the top-level surfaces, inside their window regions.
HBITMAP ComposeScreen()
{
    int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    HBITMAP screen;
    {
        // The screen bitmap is reused while the virtual screen keeps its size. The lock ends with
        // this block because Surface, called for each window below, takes the same mutex and would
        // deadlock.
        std::lock_guard<std::mutex> lock(Paint().m_Mutex);
        BITMAP bm{};
        if (Paint().m_Screen == nullptr || !GetObjectA(Paint().m_Screen, sizeof(bm), &bm) || bm.bmWidth != w ||
            bm.bmHeight != h) {
            if (Paint().m_Screen != nullptr)
                DeleteObject(Paint().m_Screen);
            Paint().m_Screen = NewSurface(w, h);
        }
        screen = Paint().m_Screen;
    }
    HDC to = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(to, screen);
    RECT all{0, 0, w, h};
    FillRect(to, &all, GetSysColorBrush(COLOR_BACKGROUND));
    std::vector<HWND> tops;
    // The child list runs from the topmost window down. It is gathered first and then walked in
    // reverse, so that higher windows are copied over lower ones.
    for (HWND t = GetWindow(GetDesktopWindow(), GW_CHILD); t != nullptr; t = GetWindow(t, GW_HWNDNEXT))
        tops.push_back(t);
    HDC from = CreateCompatibleDC(nullptr);
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        if (!IsWindowVisible(*it) || IsIconic(*it))
            continue;
        HBITMAP surface = Surface(*it);
        RECT r{};
        GetWindowRect(*it, &r);
        if (surface == nullptr)
            continue;
        HGDIOBJ was = SelectObject(from, surface);
        if (HRGN shape = KwPlatformWindowRegion(*it)) {
            HRGN clip = CreateRectRgn(0, 0, 0, 0);
            CombineRgn(clip, shape, nullptr, RGN_COPY);
            // From window to screen-bitmap coordinates. With the virtual screen starting at x =
            // -1920, a window at left = -1900 lands at column 20.
            OffsetRgn(clip, r.left - x, r.top - y);
            SelectClipRgn(to, clip);
            DeleteObject(clip);
        }
        BitBlt(to, r.left - x, r.top - y, r.right - r.left, r.bottom - r.top, from, 0, 0, SRCCOPY);
        // The clip is dropped here, or the next window would be cut to the shape of this one.
        SelectClipRgn(to, nullptr);
        SelectObject(from, was);
    }
    DeleteDC(from);
    SelectObject(to, old);
    DeleteDC(to);
    return screen;
}

// Joins a region in client coordinates to what the window already owes; NULL stands for the whole
// client area. Repeated calls add up until TakeUpdate.
void AddUpdate(HWND aWindow, HRGN aRegion, bool aErase)
{
    RECT client{};
    GetClientRect(aWindow, &client);
    std::lock_guard<std::mutex> lock(Paint().m_Mutex);
    CKwPaintState& s = Paint().m_Windows[aWindow];
    if (s.m_Update == nullptr)
        s.m_Update = CreateRectRgn(0, 0, 0, 0);
    if (aRegion == nullptr) {
        HRGN all = CreateRectRgnIndirect(&client);
        CombineRgn(s.m_Update, s.m_Update, all, RGN_OR);
        DeleteObject(all);
    } else {
        CombineRgn(s.m_Update, s.m_Update, aRegion, RGN_OR);
    }
    // Parts outside the client area are cut off, so an invalidation that lies wholly outside
    // leaves the region empty and HasUpdate answers false.
    Intersect(s.m_Update, client);
    // Once asked for, erasing stays owed: a later call with aErase false does not cancel it.
    s.m_Erase = s.m_Erase || aErase;
}

// Takes the window's update region (NULL when none) and its erase flag.
HRGN TakeUpdate(HWND aWindow, bool& aErase, bool& aFrame)
{
    std::lock_guard<std::mutex> lock(Paint().m_Mutex);
    auto it = Paint().m_Windows.find(aWindow);
    aErase = false;
    aFrame = false;
    if (it == Paint().m_Windows.end())
        return nullptr;
    // The region changes owner here: the caller deletes it, and the record starts again from
    // nothing. Requests that arrive after this point belong to the next paint.
    HRGN r = it->second.m_Update;
    aErase = it->second.m_Erase;
    aFrame = it->second.m_Frame;
    it->second.m_Update = nullptr;
    it->second.m_Erase = false;
    it->second.m_Frame = false;
    return r;
}

// An empty region counts as no update. ValidateRgn empties the region without deleting it, so
// testing the handle alone would not do.
bool HasUpdate(HWND aWindow)
{
    std::lock_guard<std::mutex> lock(Paint().m_Mutex);
    auto it = Paint().m_Windows.find(aWindow);
    RECT box{};
    return it != Paint().m_Windows.end() && it->second.m_Update != nullptr &&
           GetRgnBox(it->second.m_Update, &box) != NULLREGION;
}

// Marks a window and, with aChildren, its visible descendants. aRegion holds for the first window
// only: each child is marked whole and with its frame, however small the region was. A hidden
// child is passed over with everything below it.
void InvalidateTree(HWND aWindow, HRGN aRegion, bool aErase, bool aChildren, bool aFrame)
{
    AddUpdate(aWindow, aRegion, aErase);
    if (aFrame) {
        std::lock_guard<std::mutex> lock(Paint().m_Mutex);
        Paint().m_Windows[aWindow].m_Frame = true;
    }
    // Asked after the frame flag is set, because a frame alone is reason enough to paint even when
    // the client area owes nothing.
    if (HasUpdate(aWindow) || aFrame)
        KwPlatformInvalidateWindow(aWindow);
    if (!aChildren)
        return;
    for (HWND c = GetWindow(aWindow, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c))
            InvalidateTree(c, nullptr, aErase, true, true);
}

// Invalidates a screen region, with erase, in a shown window and its shown descendants, all but aSkip and its own;
// the frame paints again where the region reaches it.
void InvalidateShown(HWND aWindow, HRGN aScreen, HWND aSkip)
{
    // Stopping here also leaves out the descendants, since they are reached only through this
    // call.
    if (aWindow == aSkip || !IsWindowVisible(aWindow))
        return;
    RECT w{};
    GetWindowRect(aWindow, &w);
    HRGN part = CreateRectRgnIndirect(&w);
    CombineRgn(part, part, aScreen, RGN_AND);
    RECT box{};
    if (GetRgnBox(part, &box) != NULLREGION) {
        RECT c = ClientOnScreen(aWindow);
        HRGN frame = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(frame, part, nullptr, RGN_COPY);
        // What remains of the part once the client area is removed lies on the frame; if that is
        // empty, no WM_NCPAINT is owed.
        Subtract(frame, c);
        bool onFrame = GetRgnBox(frame, &box) != NULLREGION;
        DeleteObject(frame);
        OffsetRgn(part, -c.left, -c.top);
        // Children are left out of this call, as it would mark them whole. The loop below gives
        // each child the same screen region instead, so that it repaints just the part that is
        // reached.
        InvalidateTree(aWindow, part, true, false, onFrame);
        for (HWND ch = GetWindow(aWindow, GW_CHILD); ch != nullptr; ch = GetWindow(ch, GW_HWNDNEXT))
            InvalidateShown(ch, aScreen, aSkip);
    }
    DeleteObject(part);
}

} // namespace

// The window layer's own paths: a window shown or sized paints again with its children and frame.
void KwUserInvalidateAll(HWND aWindow)
{
    if (IsWindowVisible(aWindow))
        InvalidateTree(aWindow, nullptr, true, true, true);
}

// Drops the record and deletes the update region and surface it owns. An unknown window is
// ignored, so a second call does nothing.
void KwUserPaintForget(HWND aWindow)
{
    std::lock_guard<std::mutex> lock(Paint().m_Mutex);
    auto it = Paint().m_Windows.find(aWindow);
    if (it == Paint().m_Windows.end())
        return;
    if (it->second.m_Update != nullptr)
        DeleteObject(it->second.m_Update);
    if (it->second.m_Surface != nullptr)
        DeleteObject(it->second.m_Surface);
    Paint().m_Windows.erase(it);
}

LRESULT KwUserDefaultPaint(HWND aWindow, UINT aMessage, WPARAM aWParam)
{
    switch (aMessage) {
    case WM_PAINT: {
        // Even with nothing to draw the pair is needed: BeginPaint takes the update region and
        // validates the window, which would otherwise go on owing a paint.
        PAINTSTRUCT ps;
        BeginPaint(aWindow, &ps);
        EndPaint(aWindow, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        HBRUSH brush = ClassBrush(aWindow);
        if (brush == nullptr)
            return 0;
        RECT client{};
        GetClientRect(aWindow, &client);
        FillRect(reinterpret_cast<HDC>(aWParam), &client, brush);
        return 1;
    }
    case WM_NCPAINT: {
        RECT w{};
        RECT c{};
        GetWindowRect(aWindow, &w);
        c = ClientOnScreen(aWindow);
        // Equal rectangles mean there is no frame, so no DC is made.
        if (EqualRect(&w, &c))
            return 0;
        HDC dc = GetWindowDC(aWindow);
        RECT all{0, 0, w.right - w.left, w.bottom - w.top};
        RECT inner = Offset(c, -w.left, -w.top);
        DWORD style = static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE));
        // The client area is cut out of the clip, so the fills over the whole rectangle below
        // cannot wipe what the window has drawn inside.
        ExcludeClipRect(dc, inner.left, inner.top, inner.right, inner.bottom);
        // WS_CAPTION is WS_BORDER and WS_DLGFRAME together. WS_BORDER alone gives a flat
        // one-colour border; other frames get the raised edge, and only both bits give a caption
        // bar.
        if ((style & WS_CAPTION) == WS_BORDER) {
            FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOWFRAME));
        } else {
            FillRect(dc, &all, GetSysColorBrush(COLOR_BTNFACE));
            // The classic raised edge: light outside top-left, dark outside bottom-right.
            RECT e = all;
            HBRUSH light = GetSysColorBrush(COLOR_3DLIGHT);
            HBRUSH dark = GetSysColorBrush(COLOR_3DDKSHADOW);
            // Top and left stop one pixel short, which leaves the shared corners to the dark
            // edges. In a window 100 wide the top line covers columns 0 to 98, and column 99
            // belongs to the right edge.
            RECT top{e.left, e.top, e.right - 1, e.top + 1};
            RECT left{e.left, e.top, e.left + 1, e.bottom - 1};
            RECT bottom{e.left, e.bottom - 1, e.right, e.bottom};
            RECT right{e.right - 1, e.top, e.right, e.bottom};
            FillRect(dc, &top, light);
            FillRect(dc, &left, light);
            FillRect(dc, &bottom, dark);
            FillRect(dc, &right, dark);
            if ((style & WS_CAPTION) == WS_CAPTION) {
                // The left frame width serves as the top one too. With a frame of 4 and a caption
                // height of 19 the bar runs from y = 4 up to but not including 22, one pixel less
                // than the caption height.
                LONG frame = inner.left;
                int caption = GetSystemMetrics(SM_CYCAPTION);
                RECT bar{frame, frame, all.right - frame, frame + caption - 1};
                FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
                WCHAR title[256] = {};
                int n = GetWindowTextW(aWindow, title, 256);
                LOGFONTW lf{};
                // A negative height asks for the character height in pixels, not the height of the
                // line cell.
                lf.lfHeight = -11;
                lf.lfWeight = FW_BOLD;
                const char16_t face[] = u"Tahoma";
                for (int i = 0; face[i] != 0; ++i)
                    lf.lfFaceName[i] = face[i];
                HFONT font = CreateFontIndirectW(&lf);
                HGDIOBJ oldFont = SelectObject(dc, font);
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
                RECT text{bar.left + 3, bar.top, bar.right - 2, bar.bottom};
                DrawTextW(dc, title, n, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
                // The old font goes back first, because the new one cannot be deleted while the DC
                // still holds it.
                SelectObject(dc, oldFont);
                DeleteObject(font);
            }
        }
        ReleaseDC(aWindow, dc);
        return 0;
    }
    default:
        return 0;
    }
}

// Takes what the window owes, then lets it draw frame and background before the caller draws. The
// DC and the caret bracket opened here are both closed by EndPaint.
HDC BeginPaint(HWND aWindow, LPPAINTSTRUCT aPaint)
{
    if (aPaint == nullptr || !KwUserFind(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return nullptr;
    }
    KwUserCaretPainting(aWindow, true);
    bool erase = false;
    bool frame = false;
    // Taken and validated before any message is sent, so that an invalidation made inside the
    // WM_NCPAINT or WM_ERASEBKGND handler is kept for the next paint and not lost.
    HRGN update = TakeUpdate(aWindow, erase, frame);
    KwPlatformValidateWindow(aWindow);
    if (frame)
        KwUserSend(aWindow, WM_NCPAINT, 1, 0);
    // With nothing owed an empty region takes its place: the caller still gets a DC, but one whose
    // clip lets nothing through. NULL would mean no limit to ViewDc.
    if (update == nullptr)
        update = CreateRectRgn(0, 0, 0, 0);
    HDC dc = ViewDc(aWindow, true, update);
    *aPaint = PAINTSTRUCT{};
    aPaint->hdc = dc;
    GetRgnBox(update, &aPaint->rcPaint);
    DeleteObject(update);
    // fErase tells the program that the background is still to be drawn: it is set when the
    // handler answered 0, as the default one does for a class without a brush.
    if (dc != nullptr && erase)
        aPaint->fErase = KwUserSend(aWindow, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0;
    return dc;
}

// The bitmap belongs to the paint state and is drawn over by the next composition, so the caller
// must neither delete it nor rely on its content for long.
HBITMAP KwUserComposeScreen()
{
    return ComposeScreen();
}

BOOL EndPaint(HWND aWindow, const PAINTSTRUCT* aPaint)
{
    if (aPaint == nullptr)
        return FALSE;
    ReleaseDC(aWindow, aPaint->hdc);
    KwUserCaretPainting(aWindow, false);
    return TRUE;
}

HDC GetDC(HWND aWindow)
{
    if (aWindow == nullptr || aWindow == GetDesktopWindow()) {
        // A screen DC works on a picture composed at this moment. Drawing on it does not reach the
        // surfaces of the windows, and the next composition replaces it.
        HBITMAP screen = ComposeScreen();
        // The origin puts screen point (0, 0) in its place on the bitmap: when the virtual screen
        // starts at x = -1920, that is column 1920.
        HDC dc = KwPlatformCreateViewDc(
            screen, POINT{-GetSystemMetrics(SM_XVIRTUALSCREEN), -GetSystemMetrics(SM_YVIRTUALSCREEN)}, nullptr,
            nullptr);
        if (dc != nullptr) {
            std::lock_guard<std::mutex> lock(Paint().m_Mutex);
            // The null window marks a screen DC, for which ReleaseDC reports nothing to the
            // presenter.
            Paint().m_Dcs[dc] = {nullptr, RECT{}};
        }
        return dc;
    }
    return ViewDc(aWindow, true, nullptr);
}

HDC GetWindowDC(HWND aWindow)
{
    if (aWindow == nullptr || aWindow == GetDesktopWindow())
        return GetDC(nullptr);
    return ViewDc(aWindow, false, nullptr);
}

// Finds the DC by its handle alone. One that is not in the map, such as a DC released twice, gives
// 0 and is not deleted.
int ReleaseDC(HWND aWindow, HDC aDc)
{
    (void)aWindow;
    // The entry is copied out so that the lock is free again before the DC is deleted and the
    // presenter is called.
    std::pair<HWND, RECT> drawn;
    {
        std::lock_guard<std::mutex> lock(Paint().m_Mutex);
        auto it = Paint().m_Dcs.find(aDc);
        if (it == Paint().m_Dcs.end())
            return 0;
        drawn = it->second;
        Paint().m_Dcs.erase(it);
    }
    DeleteDC(aDc);
    // What the DC could reach is what it may have changed.
    if (drawn.first != nullptr)
        KwUserPresentPainted(drawn.first, drawn.second);
    return 1;
}

BOOL InvalidateRect(HWND aWindow, const RECT* aRect, BOOL aErase)
{
    if (aWindow == nullptr) {
        // A null window means every top-level window, each with its whole client area; aRect is
        // not used then.
        for (HWND t = GetWindow(GetDesktopWindow(), GW_CHILD); t != nullptr; t = GetWindow(t, GW_HWNDNEXT))
            InvalidateRect(t, nullptr, aErase);
        return TRUE;
    }
    if (!KwUserFind(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A hidden window records nothing and still reports success; KwUserInvalidateAll marks it
    // whole when it is shown.
    if (!IsWindowVisible(aWindow))
        return TRUE;
    HRGN r = aRect != nullptr ? CreateRectRgnIndirect(aRect) : nullptr;
    InvalidateTree(aWindow, r, aErase != FALSE, false, false);
    if (r != nullptr)
        DeleteObject(r);
    return TRUE;
}

BOOL InvalidateRgn(HWND aWindow, HRGN aRegion, BOOL aErase)
{
    if (!KwUserFind(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    if (IsWindowVisible(aWindow))
        InvalidateTree(aWindow, aRegion, aErase != FALSE, false, false);
    return TRUE;
}

// Takes a region, or everything for NULL, off what the window owes. The frame flag is not touched,
// so UpdateWindow still sends WM_PAINT for a frame that is owed.
BOOL ValidateRgn(HWND aWindow, HRGN aRegion)
{
    if (!KwUserFind(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool empty = true;
    {
        std::lock_guard<std::mutex> lock(Paint().m_Mutex);
        CKwPaintState& s = Paint().m_Windows[aWindow];
        if (s.m_Update != nullptr) {
            if (aRegion == nullptr)
                SetRectRgn(s.m_Update, 0, 0, 0, 0);
            else
                CombineRgn(s.m_Update, s.m_Update, aRegion, RGN_DIFF);
            RECT box{};
            empty = GetRgnBox(s.m_Update, &box) == NULLREGION;
        }
        // The erase flag covers the update as a whole, so it is kept while any part is left and
        // dropped with the last one.
        if (empty)
            s.m_Erase = false;
    }
    if (empty)
        KwPlatformValidateWindow(aWindow);
    return TRUE;
}

BOOL ValidateRect(HWND aWindow, const RECT* aRect)
{
    // No rectangle leaves the region NULL, which ValidateRgn reads as the whole window.
    HRGN r = aRect != nullptr ? CreateRectRgnIndirect(aRect) : nullptr;
    BOOL ok = ValidateRgn(aWindow, r);
    if (r != nullptr)
        DeleteObject(r);
    return ok;
}

BOOL GetUpdateRect(HWND aWindow, LPRECT aRect, BOOL aErase)
{
    (void)aErase;
    // Only looks: the update stays owed. A window without a record gives an empty rectangle and
    // FALSE.
    std::lock_guard<std::mutex> lock(Paint().m_Mutex);
    auto it = Paint().m_Windows.find(aWindow);
    RECT box{0, 0, 0, 0};
    int kind = NULLREGION;
    if (it != Paint().m_Windows.end() && it->second.m_Update != nullptr)
        kind = GetRgnBox(it->second.m_Update, &box);
    if (aRect != nullptr)
        *aRect = box;
    return kind != NULLREGION && kind != ERROR;
}

int GetUpdateRgn(HWND aWindow, HRGN aRegion, BOOL aErase)
{
    (void)aErase;
    std::lock_guard<std::mutex> lock(Paint().m_Mutex);
    auto it = Paint().m_Windows.find(aWindow);
    if (it == Paint().m_Windows.end() || it->second.m_Update == nullptr) {
        SetRectRgn(aRegion, 0, 0, 0, 0);
        return NULLREGION;
    }
    // The caller gets a copy in its own region; the stored one stays with the record.
    return CombineRgn(aRegion, it->second.m_Update, nullptr, RGN_COPY);
}

// Sends WM_PAINT straight away, without waiting for the message loop, and only if a region or a
// frame is owed.
BOOL UpdateWindow(HWND aWindow)
{
    if (!KwUserFind(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    bool frame;
    {
        // The block ends the lock before HasUpdate takes it again.
        std::lock_guard<std::mutex> lock(Paint().m_Mutex);
        frame = Paint().m_Windows[aWindow].m_Frame;
    }
    if (HasUpdate(aWindow) || frame)
        KwUserSend(aWindow, WM_PAINT, 0, 0);
    return TRUE;
}

// The steps run in a fixed order: invalidate, validate, then paint. With both RDW_INVALIDATE and
// RDW_VALIDATE the same area is therefore taken off again in the window itself.
BOOL RedrawWindow(HWND aWindow, const RECT* aRect, HRGN aRegion, UINT aFlags)
{
    if (aWindow == nullptr)
        aWindow = GetDesktopWindow();
    if (aWindow == GetDesktopWindow()) {
        for (HWND t = GetWindow(aWindow, GW_CHILD); t != nullptr; t = GetWindow(t, GW_HWNDNEXT))
            RedrawWindow(t, nullptr, nullptr, aFlags);
        return TRUE;
    }
    if (!KwUserFind(aWindow)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // A region wins over a rectangle. Only a region made here is deleted below; the caller keeps
    // its own.
    HRGN r = aRegion;
    if (r == nullptr && aRect != nullptr)
        r = CreateRectRgnIndirect(aRect);
    if ((aFlags & RDW_INVALIDATE) && IsWindowVisible(aWindow))
        InvalidateTree(aWindow, r, (aFlags & RDW_ERASE) != 0, (aFlags & RDW_ALLCHILDREN) != 0,
                       (aFlags & RDW_FRAME) != 0);
    if (aFlags & RDW_VALIDATE)
        ValidateRgn(aWindow, r);
    if (r != nullptr && r != aRegion)
        DeleteObject(r);
    if (aFlags & (RDW_UPDATENOW | RDW_ERASENOW)) {
        UpdateWindow(aWindow);
        // The children were marked above already, so the two marking flags are removed and this
        // pass only paints. RDW_ALLCHILDREN stays set, which carries it down to the deeper levels,
        // parents before children.
        if (aFlags & RDW_ALLCHILDREN)
            for (HWND c = GetWindow(aWindow, GW_CHILD); c != nullptr; c = GetWindow(c, GW_HWNDNEXT))
                RedrawWindow(c, nullptr, nullptr, (aFlags & ~(RDW_INVALIDATE | RDW_VALIDATE)));
    }
    return TRUE;
}

HBRUSH GetSysColorBrush(int aIndex)
{
    return KwPlatformSysColorBrush(aIndex);
}

BOOL KwPlatformSaveWindowPng(HWND aWindow, const char* aPath)
{
    HWND root = KwUserRoot(aWindow);
    if (root == nullptr || aPath == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    // The DC reads from the surface of the window's own top-level, so other top-level windows
    // lying over it do not appear in the picture.
    HDC dc = GetWindowDC(aWindow);
    BOOL ok = KwPlatformSavePng(dc, aPath);
    ReleaseDC(aWindow, dc);
    return ok;
}

BOOL KwPlatformSaveScreenPng(const char* aPath)
{
    HDC dc = GetDC(nullptr);
    BOOL ok = KwPlatformSavePng(dc, aPath);
    ReleaseDC(nullptr, dc);
    return ok;
}

HBITMAP KwPlatformWindowSurface(HWND aWindow)
{
    // Only a top-level window has a surface; a child gives NULL. The bitmap stays owned by the
    // paint state.
    if (KwUserRoot(aWindow) != aWindow)
        return nullptr;
    return Surface(aWindow);
}

// The part of the whole window that shows, in screen coordinates, or NULL for a hidden one. The
// caller owns the region. Taken before a move, it is what KwUserMoveBits needs as aWasShown.
HRGN KwUserShownRegion(HWND aWindow)
{
    HWND root = KwUserRoot(aWindow);
    if (root == nullptr || !IsWindowVisible(aWindow))
        return nullptr;
    HRGN shown = VisibleRegion(aWindow, root, false);
    RECT r{};
    GetWindowRect(root, &r);
    OffsetRgn(shown, r.left, r.top);
    return shown;
}

// Called once the window is in its new place. Pixels that showed before and still show are carried
// along, and the rest is invalidated. If columns 0 to 60 of a 100-wide window showed and it moves
// right by 10 into the open, 10 to 70 are copied and 70 to 110 painted again.
void KwUserMoveBits(HWND aWindow, HRGN aWasShown, int aDx, int aDy)
{
    HRGN now = KwUserShownRegion(aWindow);
    if (now == nullptr)
        return;
    HRGN kept = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(kept, aWasShown, nullptr, RGN_COPY);
    OffsetRgn(kept, aDx, aDy);
    CombineRgn(kept, kept, now, RGN_AND);
    RECT box{};
    HWND root = KwUserRoot(aWindow);
    HBITMAP surface = root != nullptr ? Surface(root) : nullptr;
    if (surface != nullptr && GetRgnBox(kept, &box) != NULLREGION) {
        KwUserPresentDrawing(root);
        // Through a copy: the old and the new place may overlap.
        RECT rr{};
        GetWindowRect(root, &rr);
        int w = box.right - box.left;
        int h = box.bottom - box.top;
        HBITMAP copy = NewSurface(w, h);
        HDC on = CreateCompatibleDC(nullptr);
        HDC off = CreateCompatibleDC(nullptr);
        HGDIOBJ a = SelectObject(on, surface);
        HGDIOBJ b = SelectObject(off, copy);
        // The box is the new place, so taking off the move gives the old one, and taking off the
        // root's corner gives surface coordinates.
        BitBlt(off, 0, 0, w, h, on, box.left - aDx - rr.left, box.top - aDy - rr.top, SRCCOPY);
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        // The box may span holes where another window lies or nothing showed before; the clip
        // keeps the copy back out of them.
        CombineRgn(clip, kept, nullptr, RGN_COPY);
        OffsetRgn(clip, -rr.left, -rr.top);
        SelectClipRgn(on, clip);
        DeleteObject(clip);
        BitBlt(on, box.left - rr.left, box.top - rr.top, w, h, off, 0, 0, SRCCOPY);
        SelectClipRgn(on, nullptr);
        SelectObject(on, a);
        SelectObject(off, b);
        DeleteDC(on);
        DeleteDC(off);
        DeleteObject(copy);
        KwUserPresentPainted(root, Offset(box, -rr.left, -rr.top));
    }
    // What did not show before has nothing to keep.
    CombineRgn(now, now, kept, RGN_DIFF);
    // Given in screen coordinates, so that children which came into view repaint their own share
    // as well.
    InvalidateShown(aWindow, now, nullptr);
    DeleteObject(kept);
    DeleteObject(now);
}

void KwUserInvalidateUncovered(HWND aParent, HRGN aScreen, HWND aMoved)
{
    // The moved window is skipped with its children: what it has to repaint is settled in
    // KwUserMoveBits, and marking it here would throw away the pixels kept.
    InvalidateShown(aParent, aScreen, aMoved);
}
