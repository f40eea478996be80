// Painting windows: surfaces, child DCs as views, update regions, the virtual screen, a golden picture; the caret
// drawn inverted into its window, off while the window paints, gone with its window; the beep's record.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "KwUserCaret.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

// A window class of one background colour whose child windows paint a label (their text) in the middle.
struct CKwPaintClass
{
    // Paints on WM_PAINT and leaves the rest to DefWindowProcW, so the background comes from the
    // class brush and not from this procedure. The pixel tests rely on that: after the paints have
    // run, a window without a label shows one flat colour.
    static LRESULT CALLBACK Proc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        if (aMessage == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(aWindow, &ps);
            s_LastPaint = ps.rcPaint;
            ++s_Paints;
            WCHAR text[64] = {};
            int n = GetWindowTextW(aWindow, text, 64);
            RECT client{};
            GetClientRect(aWindow, &client);
            SetBkMode(dc, TRANSPARENT);
            HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
            // A top-level window's text, such as the caption "Meeting", is not drawn into its
            // client area. Children draw theirs over the erased background, which the transparent
            // mode leaves visible around the letters.
            if (static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE)) & WS_CHILD)
                DrawTextW(dc, text, n, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
            // The DC gets its former font back before EndPaint releases it.
            SelectObject(dc, old);
            EndPaint(aWindow, &ps);
            return 0;
        }
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
    // Tests call this again with names that are already registered. The repeated registration
    // fails, its result is ignored and the existing class serves, so a name must keep the same
    // colour in all tests. The name is returned so that a caller can register and store it in one
    // step.
    static const char* Register(const char* aName, int aColourIndex)
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        // Win32 takes a system colour as its index plus one in place of a brush handle:
        // COLOR_WINDOW, index 5, is passed as 6. The added one keeps index 0 apart from a null
        // brush, which would mean no background at all.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(aColourIndex + 1));
        wc.lpszClassName = aName;
        RegisterClassExA(&wc);
        return aName;
    }
    static inline RECT s_LastPaint{};
    static inline int s_Paints = 0;
};

// Dispatches what is waiting and returns as soon as the queue is empty. The limit of 1000 is there
// because WM_PAINT keeps coming for a window whose update region is never emptied; without it such
// a fault would hang the test instead of failing it.
void Pump()
{
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageW(&m);
}

// Takes the place as edges and turns it into the position and size the call wants: {100, 100, 200,
// 180} makes a window of 100 by 80. With a parent and WS_CHILD the edges count from the parent's
// client area, otherwise from the screen.
HWND Make(const char* aClass, const char16_t* aText, DWORD aStyle, RECT aRect, HWND aParent = nullptr)
{
    // The class name is widened char by char, which holds for ASCII names only. The temporary
    // string lives until the end of the full expression, so its pointer is valid throughout the
    // call.
    return CreateWindowExW(0, reinterpret_cast<LPCWSTR>(std::u16string(aClass, aClass + strlen(aClass)).c_str()),
                           reinterpret_cast<LPCWSTR>(aText), aStyle, aRect.left, aRect.top, aRect.right - aRect.left,
                           aRect.bottom - aRect.top, aParent, nullptr, nullptr, nullptr);
}

// A pixel of a top-level window's surface, whatever its DCs clip.
COLORREF SurfacePixel(HWND aTop, int aX, int aY)
{
    // Reads through a memory DC with the surface selected into it, so neither clipping nor a
    // window lying above changes the answer. The old bitmap is selected back before the DC is
    // deleted; the surface itself is not deleted here.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, KwPlatformWindowSurface(aTop));
    COLORREF c = GetPixel(dc, aX, aY);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

// Reads the composed screen, in screen coordinates, unlike SurfacePixel: what counts here is which
// window is on top at that point.
COLORREF ScreenPixel(int aX, int aY)
{
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, aX, aY);
    ReleaseDC(nullptr, screen);
    return c;
}

// The first point of a top-level window's surface whose colour is not the expected one, as "(x, y)", or "".
std::string FirstDifference(HWND aTop, const std::function<COLORREF(int, int)>& aExpect)
{
    // GetWindowRect answers in screen coordinates, while the surface starts at (0, 0), so only the
    // differences of the edges are used. The size is read at the time of the call, which makes a
    // scan after a resize cover the new size.
    RECT r{};
    GetWindowRect(aTop, &r);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, KwPlatformWindowSurface(aTop));
    std::string out;
    // Goes row by row, and both loops stop once a difference is noted. Comparing the result with
    // "" therefore checks the whole picture, yet a failure names just one point.
    for (int y = 0; y < r.bottom - r.top && out.empty(); ++y)
        for (int x = 0; x < r.right - r.left && out.empty(); ++x)
            if (GetPixel(dc, x, y) != aExpect(x, y))
                out = "(" + std::to_string(x) + ", " + std::to_string(y) + ")";
    SelectObject(dc, old);
    DeleteDC(dc);
    return out;
}

bool Inside(const RECT& aRect, int aX, int aY)
{
    // PtInRect leaves out the right and bottom edges, as FillRect does: {2, 2, 6, 6} holds 2 to 5
    // each way. Expected pictures built with this match filled rectangles exactly.
    POINT p{aX, aY};
    return PtInRect(&aRect, p) != FALSE;
}

// A black square drawn into a window outside WM_PAINT: only kept bits keep it.
void Mark(HWND aWindow, RECT aRect)
{
    // Drawing through GetDC leaves the update region alone, so no paint is due because of the
    // mark. Call it after Pump, or a pending erase would wipe the square before the test looks at
    // it.
    HDC dc = GetDC(aWindow);
    FillRect(dc, &aRect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(aWindow, dc);
}

} // namespace

TEST(KwUserPaintTest, ChildDcIsAnOffsetAndClippedViewOfItsTopLevelSurface)
{
    const char* cls = CKwPaintClass::Register("KwPaintWindow", COLOR_WINDOW);
    HWND top = Make(cls, u"", WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 180});
    HWND child = Make(cls, u"", WS_CHILD | WS_VISIBLE, RECT{10, 20, 40, 40}, top);
    // Both windows must be painted white first; a paint still pending could otherwise cover the
    // black or leave the surroundings undefined.
    Pump();
    HDC dc = GetDC(child);
    // Reaches past the child on every side. In the parent's coordinates it is (5, 15)-(110, 120),
    // and only the clip to the child cuts it down to (10, 20)-(40, 40).
    RECT big{-5, -5, 100, 100};
    FillRect(dc, &big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(child, dc);
    HDC whole = GetDC(top);
    // The child's client area (10,20)-(40,40) of the top-level is black, nothing around it.
    EXPECT_EQ(GetPixel(whole, 10, 20), RGB(0, 0, 0));
    // The last pixel inside, since the right and bottom edges at 40 are excluded. The three checks
    // that follow sit just outside the left, right and bottom edges.
    EXPECT_EQ(GetPixel(whole, 39, 39), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(whole, 9, 20), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(whole, 40, 39), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(whole, 10, 40), RGB(255, 255, 255));
    ReleaseDC(top, whole);
    DestroyWindow(top);
}

TEST(KwUserPaintTest, BeginPaintGivesTheUpdateRegionAndClipsToIt)
{
    const char* cls = CKwPaintClass::Register("KwPaintWindow", COLOR_WINDOW);
    HWND top = Make(cls, u"", WS_POPUP | WS_VISIBLE, RECT{0, 0, 60, 40});
    // Lets the first paint empty the update region, so that what is pending later comes from
    // InvalidateRect alone.
    Pump();
    RECT before{};
    EXPECT_FALSE(GetUpdateRect(top, &before, FALSE)) << "painted and valid";
    RECT part{5, 5, 15, 10};
    InvalidateRect(top, &part, FALSE);
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(top, &pending, FALSE));
    EXPECT_TRUE(EqualRect(&pending, &part));
    PAINTSTRUCT ps;
    // Called straight from the test, not from a WM_PAINT handler. Nothing is pumped between
    // InvalidateRect and here, because the class procedure would otherwise take the region first.
    HDC dc = BeginPaint(top, &ps);
    EXPECT_TRUE(EqualRect(&ps.rcPaint, &part));
    // The fill asks for the whole client area, so a pixel left white at (15, 5) can only be due to
    // the clip; x = 15 is the first column beyond the part.
    RECT all{0, 0, 60, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EndPaint(top, &ps);
    HDC check = GetDC(top);
    EXPECT_EQ(GetPixel(check, 5, 5), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(check, 15, 5), RGB(255, 255, 255)) << "outside the update region stays";
    ReleaseDC(top, check);
    EXPECT_FALSE(GetUpdateRect(top, &pending, FALSE));
    DestroyWindow(top);
}

TEST(KwUserPaintTest, ClipChildrenKeepsTheParentsPaintOffItsChildren)
{
    const char* cls = CKwPaintClass::Register("KwPaintWindow", COLOR_WINDOW);
    // Parent and child share one surface, so without WS_CLIPCHILDREN the parent's fill covers the
    // child's pixels too. (25, 15) lies in the child at (20, 10)-(30, 20), while (5, 5) is the
    // parent's own and turns black both times.
    for (bool clip : {false, true}) {
        HWND top = Make(cls, u"", WS_POPUP | WS_VISIBLE | (clip ? WS_CLIPCHILDREN : 0), RECT{0, 0, 60, 40});
        Make(cls, u"", WS_CHILD | WS_VISIBLE, RECT{20, 10, 30, 20}, top);
        Pump();
        HDC dc = GetDC(top);
        RECT all{0, 0, 60, 40};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        ReleaseDC(top, dc);
        EXPECT_EQ(SurfacePixel(top, 25, 15), clip ? RGB(255, 255, 255) : RGB(0, 0, 0)) << clip;
        EXPECT_EQ(SurfacePixel(top, 5, 5), RGB(0, 0, 0));
        DestroyWindow(top);
    }
}

TEST(KwUserPaintTest, TheScreenShowsTopLevelWindowsInZOrder)
{
    const char* white = CKwPaintClass::Register("KwPaintWhite", COLOR_WINDOW);
    const char* face = CKwPaintClass::Register("KwPaintFace", COLOR_BTNFACE);
    HWND a = Make(white, u"", WS_POPUP | WS_VISIBLE, RECT{300, 300, 400, 400});
    HWND b = Make(face, u"", WS_POPUP | WS_VISIBLE, RECT{350, 350, 450, 450});
    Pump();
    // (360, 360) lies in both windows, which overlap from 350 to 400 each way. (310, 310) belongs
    // to the first alone and (10, 10) to neither, so it shows the desktop colour.
    EXPECT_EQ(ScreenPixel(360, 360), GetSysColor(COLOR_BTNFACE)) << "the later window is on top";
    EXPECT_EQ(ScreenPixel(310, 310), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ScreenPixel(10, 10), GetSysColor(COLOR_BACKGROUND));
    // The zeros for place and size are ignored because of the two flags; only the order changes.
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(ScreenPixel(360, 360), GetSysColor(COLOR_WINDOW));
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(ScreenPixel(360, 360), GetSysColor(COLOR_BTNFACE));
    // A window region cuts the window's shape out of the screen.
    SetWindowRgn(b, CreateRectRgn(0, 0, 50, 50), TRUE);
    // (420, 420) is (70, 70) within the window, beyond the 50 by 50 region. After a successful
    // SetWindowRgn the system owns the region, so the test does not delete it.
    EXPECT_EQ(ScreenPixel(420, 420), GetSysColor(COLOR_BACKGROUND));
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST(KwUserPaintTest, ADialogLikeWindowMatchesItsGoldenPicture)
{
    const char* face = CKwPaintClass::Register("KwPaintFace", COLOR_BTNFACE);
    const char* white = CKwPaintClass::Register("KwPaintWhite", COLOR_WINDOW);
    HWND top = Make(face, u"Meeting", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | WS_CLIPCHILDREN,
                    RECT{40, 40, 240, 160});
    Make(white, u"Hello, 会议", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 180, 40}, top);
    Make(face, u"OK", WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{110, 60, 180, 82}, top);
    Pump();
    // A window DC takes in the caption and the frame as well as the client area, so the picture
    // also covers the non-client painting.
    HDC dc = GetWindowDC(top);
    EXPECT_TRUE(KwTestMatchesGolden(KwTestSourceDir() + "/golden/window.png", dc));
    ReleaseDC(top, dc);
    DestroyWindow(top);
}

// A child of 20 by 20 at (10, 20) with a mark at (2, 2)-(6, 6) moves: the whole picture once the paints ran.
TEST(KwUserPaintTest, AMovedChildShowsAtItsNewPlaceAndItsParentPaintsWhatItLeft)
{
    const char* white = CKwPaintClass::Register("KwPaintWhite", COLOR_WINDOW);
    const char* face = CKwPaintClass::Register("KwPaintFace", COLOR_BTNFACE);
    const UINT plain = SWP_NOZORDER | SWP_NOACTIVATE;
    struct CKwCase
    {
        const char* m_Name;
        std::function<void(HWND, int)> m_Move; // to (x, 20)
        bool m_Kept; // the bits came along: the mark too, nothing of the child left to paint
        bool m_Redraw; // false: nothing is painted, the old picture stays
    };
    // The first three are the same move written in different ways and must all carry the pixels
    // along. SWP_NOCOPYBITS drops them and has the child painted anew; the last two leave the
    // surface as it was, although the window has moved.
    const std::vector<CKwCase> cases = {
        {"SWP_NOSIZE", [=](HWND c, int x) { SetWindowPos(c, nullptr, x, 20, 0, 0, plain | SWP_NOSIZE); }, true, true},
        {"same size", [=](HWND c, int x) { SetWindowPos(c, nullptr, x, 20, 20, 20, plain); }, true, true},
        {"MoveWindow", [](HWND c, int x) { MoveWindow(c, x, 20, 20, 20, TRUE); }, true, true},
        {"SWP_NOCOPYBITS",
         [=](HWND c, int x) { SetWindowPos(c, nullptr, x, 20, 0, 0, plain | SWP_NOSIZE | SWP_NOCOPYBITS); }, false,
         true},
        {"SWP_NOREDRAW",
         [=](HWND c, int x) { SetWindowPos(c, nullptr, x, 20, 0, 0, plain | SWP_NOSIZE | SWP_NOREDRAW); }, false,
         false},
        {"MoveWindow without repaint", [](HWND c, int x) { MoveWindow(c, x, 20, 20, 20, FALSE); }, false, false},
    };
    for (const CKwCase& c : cases) {
        // Moving to 16 makes the old columns 10 to 29 and the new ones 16 to 35 overlap. A copy in
        // the wrong order would smear the mark there, which the move to 50 cannot show.
        for (int x : {50, 16}) { // away, and over its old place
            SCOPED_TRACE(std::string(c.m_Name) + " to " + std::to_string(x));
            HWND top = Make(white, u"", WS_POPUP | WS_VISIBLE, RECT{200, 100, 300, 160});
            HWND child = Make(face, u"", WS_CHILD | WS_VISIBLE, RECT{10, 20, 30, 40}, top);
            Pump();
            Mark(child, RECT{2, 2, 6, 6});
            c.m_Move(child, x);
            RECT pending{};
            // Asked before pumping, while a due paint is still pending. Only a move that redraws
            // without keeping the bits leaves the child itself something to paint.
            EXPECT_EQ(GetUpdateRect(child, &pending, FALSE) != FALSE, c.m_Redraw && !c.m_Kept);
            Pump();
            // Without a redraw the old picture is still expected at x = 10, wherever the window
            // now is. For a kept move to 50 the child fills (50, 20)-(70, 40) and its mark (52,
            // 22)-(56, 26).
            int at = c.m_Redraw ? x : 10;
            RECT place{at, 20, at + 20, 40};
            RECT mark{at + 2, 22, at + 6, 26};
            // The mark is gone only if the child was painted afresh, since its procedure knows
            // nothing of it. It survives both when its pixels were moved and when nothing was
            // touched.
            bool marked = c.m_Kept || !c.m_Redraw;
            EXPECT_EQ(FirstDifference(top,
                                      [&](int aX, int aY) {
                                          if (marked && Inside(mark, aX, aY))
                                              return RGB(0, 0, 0);
                                          return GetSysColor(Inside(place, aX, aY) ? COLOR_BTNFACE : COLOR_WINDOW);
                                      }),
                      "");
            EXPECT_FALSE(GetUpdateRect(top, &pending, FALSE));
            EXPECT_FALSE(GetUpdateRect(child, &pending, FALSE));
            DestroyWindow(top);
        }
    }
}

TEST(KwUserPaintTest, WhatAWindowUncoversOrNewlyShowsIsPaintedAndAHiddenOneStaysUnpainted)
{
    const char* white = CKwPaintClass::Register("KwPaintWhite", COLOR_WINDOW);
    const char* face = CKwPaintClass::Register("KwPaintFace", COLOR_BTNFACE);
    const char* high = CKwPaintClass::Register("KwPaintHigh", COLOR_HIGHLIGHT);
    const COLORREF kWhite = GetSysColor(COLOR_WINDOW);
    const COLORREF kFace = GetSysColor(COLOR_BTNFACE);
    const COLORREF kHigh = GetSysColor(COLOR_HIGHLIGHT);
    const UINT plain = SWP_NOZORDER | SWP_NOACTIVATE;
    HWND top = Make(white, u"", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, RECT{200, 100, 300, 160});
    // Two thirds of it beyond the parent's right edge.
    HWND clipped = Make(face, u"", WS_CHILD | WS_VISIBLE, RECT{90, 5, 120, 25}, top);
    HWND under = Make(high, u"", WS_CHILD | WS_VISIBLE, RECT{0, 30, 40, 60}, top);
    HWND over = Make(face, u"", WS_CHILD | WS_VISIBLE, RECT{30, 40, 60, 60}, top);
    Pump();
    // The mark lies within the ten columns of the child that show: it starts at x = 90 in a parent
    // 100 wide.
    Mark(clipped, RECT{2, 2, 6, 6});

    // Moved into view: what showed comes along, the rest is painted.
    SetWindowPos(clipped, nullptr, 40, 5, 0, 0, plain | SWP_NOSIZE);
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(clipped, &pending, FALSE));
    // In the child's own coordinates: columns 0 to 9 were visible and could be copied, columns 10
    // to 29 had no pixels on the surface and must be painted.
    RECT unseen{10, 0, 30, 20};
    EXPECT_TRUE(EqualRect(&pending, &unseen));
    Pump();
    // (43, 8) is (3, 3) in the moved child, inside the copied mark. (65, 15) is in its newly
    // painted part, and (95, 15) is where it stood before, now the parent's.
    EXPECT_EQ(SurfacePixel(top, 43, 8), RGB(0, 0, 0));
    EXPECT_EQ(SurfacePixel(top, 65, 15), kFace);
    EXPECT_EQ(SurfacePixel(top, 95, 15), kWhite);

    // A sibling under the old place paints its part again; so does the parent, clipping its children.
    SetWindowPos(over, nullptr, 60, 40, 0, 0, plain | SWP_NOSIZE);
    Pump();
    // The window left (30, 40)-(60, 60). Of that, the sibling beneath owns the columns up to 39,
    // so (35, 45) takes its colour, and (45, 45) falls to the parent.
    EXPECT_EQ(SurfacePixel(top, 35, 45), kHigh);
    EXPECT_EQ(SurfacePixel(top, 45, 45), kWhite);
    EXPECT_EQ(SurfacePixel(top, 65, 45), kFace);

    // Shrunk, hidden, destroyed: the parent paints what is left.
    SetWindowPos(over, nullptr, 0, 0, 10, 10, plain | SWP_NOMOVE);
    Pump();
    // The shrunk window covers (60, 40)-(70, 50), which puts (75, 55) in the strip it gave up and
    // (65, 45) still within it.
    EXPECT_EQ(SurfacePixel(top, 75, 55), kWhite);
    EXPECT_EQ(SurfacePixel(top, 65, 45), kFace);
    ShowWindow(under, SW_HIDE);
    Pump();
    EXPECT_EQ(SurfacePixel(top, 10, 45), kWhite);
    DestroyWindow(over);
    Pump();
    EXPECT_EQ(SurfacePixel(top, 65, 45), kWhite);

    // A hidden window moved paints nothing, nor does its parent.
    SetWindowPos(under, nullptr, 5, 5, 0, 0, plain | SWP_NOSIZE);
    EXPECT_FALSE(GetUpdateRect(under, &pending, FALSE));
    EXPECT_FALSE(GetUpdateRect(top, &pending, FALSE));
    Pump();
    // (10, 10) would lie in the hidden window at its new place, (5, 5)-(45, 35), yet it shows the
    // parent.
    EXPECT_EQ(SurfacePixel(top, 10, 10), kWhite);

    // A top-level window's surface goes with it; without its bits it paints afresh.
    Mark(top, RECT{2, 2, 6, 6});
    SetWindowPos(top, nullptr, 220, 110, 0, 0, plain | SWP_NOSIZE);
    // No child is involved here: the surface moves whole, so nothing becomes invalid and the mark
    // stays. The second move, with SWP_NOCOPYBITS, invalidates the window, and the erase removes
    // the mark.
    EXPECT_FALSE(GetUpdateRect(top, &pending, FALSE));
    EXPECT_EQ(SurfacePixel(top, 3, 3), RGB(0, 0, 0));
    SetWindowPos(top, nullptr, 200, 100, 0, 0, plain | SWP_NOSIZE | SWP_NOCOPYBITS);
    EXPECT_TRUE(GetUpdateRect(top, &pending, FALSE));
    Pump();
    EXPECT_EQ(SurfacePixel(top, 3, 3), kWhite);
    DestroyWindow(top);
}

namespace KwUserCaretCases {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// Fills the update area white itself, as its class is registered without a background brush. Black
// pixels in these windows can then only come from the inverted caret, which is what the counting
// relies on.
LRESULT CALLBACK WhiteProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(aWindow, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(aWindow, &ps);
        return 0;
    }
    return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
}

// Gives each caret test a freshly painted white window of 40 by 30. The caret is state shared
// beyond one window, so it is removed after each test to keep it from reaching the next.
class KwUserCaretTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = WhiteProc;
        wc.lpszClassName = "KwCaretTestWhite";
        RegisterClassA(&wc);
        m_hWnd = CreateWindowExA(0, "KwCaretTestWhite", "", WS_POPUP | WS_VISIBLE, 10, 10, 40, 30, nullptr, nullptr,
                                 nullptr, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        // Paints at once, without a message loop, so that the surface is white before a test
        // counts pixels.
        UpdateWindow(m_hWnd);
    }
    void TearDown() override
    {
        // Comes before the window is destroyed and is harmless when the test has already removed
        // the caret; it then just returns FALSE. The window is checked as well before it is
        // destroyed.
        DestroyCaret();
        if (IsWindow(m_hWnd))
            DestroyWindow(m_hWnd);
    }
    COLORREF Pixel(int aX, int aY)
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, KwPlatformWindowSurface(m_hWnd));
        COLORREF c = GetPixel(dc, aX, aY);
        SelectObject(dc, old);
        DeleteDC(dc);
        return c;
    }
    // How many pixels of the window are black.
    int BlackPixels()
    {
        // The bounds repeat the size given in SetUp and must change together with it.
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                n += Pixel(x, y) == kBlack ? 1 : 0;
        return n;
    }
    HWND m_hWnd = nullptr;
};

TEST_F(KwUserCaretTest, ShownCaretIsInvertedAndLeavesNoTrace)
{
    // A width of 0 asks for the system's border width, which the next check and the pixel counts
    // use instead of a fixed number.
    ASSERT_TRUE(CreateCaret(m_hWnd, nullptr, 0, 12));
    EXPECT_EQ(KwPlatformCaret().m_nWidth, GetSystemMetrics(SM_CXBORDER));
    EXPECT_TRUE(SetCaretPos(5, 4));
    EXPECT_EQ(BlackPixels(), 0) << "a new caret is hidden";
    EXPECT_TRUE(ShowCaret(m_hWnd));
    EXPECT_EQ(Pixel(5, 4), kBlack);
    // Twelve rows from y = 4 end at 15, so 16 is the first row below the caret.
    EXPECT_EQ(Pixel(5, 15), kBlack);
    EXPECT_EQ(Pixel(5, 16), kWhite);
    EXPECT_EQ(BlackPixels(), 12 * GetSystemMetrics(SM_CXBORDER));
    EXPECT_FALSE(ShowCaret(m_hWnd)) << "shown once, not twice";

    // Moving takes it off its old place.
    SetCaretPos(20, 8);
    EXPECT_EQ(Pixel(5, 4), kWhite);
    EXPECT_EQ(Pixel(20, 8), kBlack);
    POINT at{};
    EXPECT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(at.x, 20);
    EXPECT_EQ(at.y, 8);

    // Hides count: two hides need two shows.
    HideCaret(nullptr);
    // With the null call before it this makes two hides, so the first ShowCaret only brings the
    // count from 2 to 1 and nothing is drawn. The second brings it to 0 and the caret appears.
    HideCaret(m_hWnd);
    EXPECT_EQ(BlackPixels(), 0);
    ShowCaret(m_hWnd);
    EXPECT_EQ(BlackPixels(), 0);
    ShowCaret(m_hWnd);
    EXPECT_EQ(Pixel(20, 8), kBlack);

    // Painting over it: off for the paint, on again after, once.
    InvalidateRect(m_hWnd, nullptr, TRUE);
    // Inverting twice restores the pixels, so the drawn state must agree with the surface. If the
    // caret were inverted once too often after the white fill, it would vanish; the checks of the
    // pixel and of the full count catch that.
    UpdateWindow(m_hWnd);
    EXPECT_EQ(Pixel(20, 8), kBlack);
    EXPECT_EQ(BlackPixels(), 12 * GetSystemMetrics(SM_CXBORDER));

    EXPECT_TRUE(DestroyCaret());
    EXPECT_EQ(BlackPixels(), 0);
    EXPECT_FALSE(DestroyCaret());
    EXPECT_FALSE(SetCaretPos(1, 1));
}

TEST_F(KwUserCaretTest, CaretBelongsToItsWindowAndGoesWithIt)
{
    EXPECT_FALSE(CreateCaret(nullptr, nullptr, 2, 2));
    HWND other = CreateWindowExA(0, "KwCaretTestWhite", "", WS_POPUP | WS_VISIBLE, 60, 10, 20, 20, nullptr, nullptr,
                                 nullptr, nullptr);
    ASSERT_TRUE(CreateCaret(m_hWnd, nullptr, 3, 5));
    // Naming a window that does not own the caret fails and leaves its hide count alone, which is
    // why one ShowCaret is enough below.
    EXPECT_FALSE(ShowCaret(other));
    EXPECT_FALSE(HideCaret(other));
    // A second caret replaces the first, and takes its pixels off.
    ShowCaret(m_hWnd);
    // The caret is 3 wide and 5 high, hence 15 pixels.
    EXPECT_EQ(BlackPixels(), 15);
    ASSERT_TRUE(CreateCaret(other, nullptr, 2, 2));
    EXPECT_EQ(BlackPixels(), 0);
    EXPECT_EQ(KwPlatformCaret().m_hWnd, other);
    // The new caret starts with one hide of its own and does not take over the shown state of the
    // one it replaced.
    EXPECT_EQ(KwPlatformCaret().m_nHidden, 1);
    DestroyWindow(other);
    // Destroying the owner removes the caret without a DestroyCaret call, so even a null window
    // finds none to show.
    EXPECT_EQ(KwPlatformCaret().m_hWnd, nullptr);
    EXPECT_FALSE(ShowCaret(nullptr));
}

TEST(KwUserBeepTest, BeepsAreRecordedInOrder)
{
    // The record is shared by the whole process, so beeps from earlier tests are dropped first;
    // the comparison is of the complete list.
    KwPlatformClearBeeps();
    EXPECT_TRUE(MessageBeep(0));
    EXPECT_TRUE(MessageBeep(0x30));
    EXPECT_EQ(KwPlatformBeeps(), (std::vector<UINT>{0, 0x30}));
    KwPlatformClearBeeps();
    EXPECT_TRUE(KwPlatformBeeps().empty());
}

} // namespace KwUserCaretCases

TEST(KwUserPaintTest, AResizedTopLevelKeepsItsPictureWhereItStillFitsAlsoUnderAHeldDc)
{
    const char* white = CKwPaintClass::Register("KwPaintWhite", COLOR_WINDOW);
    const COLORREF kWhite = GetSysColor(COLOR_WINDOW);
    // SWP_NOREDRAW keeps the resize from painting anything, so every expected pixel was either
    // carried over from the old surface or never painted.
    const UINT quiet = SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOREDRAW;
    // Wider and taller, narrower and shorter, across; with a DC of it held through the resize or none.
    const std::vector<SIZE> sizes = {{130, 90}, {60, 40}, {130, 40}, {60, 90}};
    for (bool held : {false, true}) {
        for (SIZE to : sizes) {
            SCOPED_TRACE(std::to_string(to.cx) + "x" + std::to_string(to.cy) + (held ? " held" : ""));
            HWND top = Make(white, u"", WS_POPUP | WS_VISIBLE, RECT{200, 100, 300, 160});
            Pump();
            Mark(top, RECT{50, 30, 56, 36});
            // A held DC still has the window's surface in use when the resize needs one of another
            // size; the picture must come out the same as without it.
            HDC dc = held ? GetDC(top) : nullptr;
            SetWindowPos(top, nullptr, 0, 0, to.cx, to.cy, quiet);
            // The window's area before the resize, 100 by 60. The mark ends at (56, 36), so it
            // fits even into 60 by 40 and is expected whole at all four sizes.
            const RECT old{0, 0, 100, 60};
            const RECT mark{50, 30, 56, 36};
            EXPECT_EQ(FirstDifference(top,
                                      [&](int aX, int aY) {
                                          // At 130 by 90, for example, the columns from 100 and
                                          // the rows from 60 are new and must read as black. At 60
                                          // by 40 no scanned point gets here.
                                          if (!Inside(old, aX, aY))
                                              return RGB(0, 0, 0); // nothing painted there yet
                                          return Inside(mark, aX, aY) ? RGB(0, 0, 0) : kWhite;
                                      }),
                      "");
            if (dc != nullptr)
                ReleaseDC(top, dc);
            DestroyWindow(top);
        }
    }
}
