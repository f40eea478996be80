// Painting windows: surfaces, child DCs as views, update regions, the virtual screen, a golden picture.
#include <gtest/gtest.h>

#include <cstring>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwTestGolden.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

// A window class of one background colour whose child windows paint a label (their text) in the middle.
struct CKwPaintClass
{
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
            if (static_cast<DWORD>(GetWindowLongW(aWindow, GWL_STYLE)) & WS_CHILD)
                DrawTextW(dc, text, n, &client, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
            SelectObject(dc, old);
            EndPaint(aWindow, &ps);
            return 0;
        }
        return DefWindowProcW(aWindow, aMessage, aWParam, aLParam);
    }
    static const char* Register(const char* aName, int aColourIndex)
    {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = Proc;
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(aColourIndex + 1));
        wc.lpszClassName = aName;
        RegisterClassExA(&wc);
        return aName;
    }
    static inline RECT s_LastPaint{};
    static inline int s_Paints = 0;
};

void Pump()
{
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i)
        DispatchMessageW(&m);
}

HWND Make(const char* aClass, const char16_t* aText, DWORD aStyle, RECT aRect, HWND aParent = nullptr)
{
    return CreateWindowExW(0, reinterpret_cast<LPCWSTR>(std::u16string(aClass, aClass + strlen(aClass)).c_str()),
                           reinterpret_cast<LPCWSTR>(aText), aStyle, aRect.left, aRect.top, aRect.right - aRect.left,
                           aRect.bottom - aRect.top, aParent, nullptr, nullptr, nullptr);
}

// A pixel of a top-level window's surface, whatever its DCs clip.
COLORREF SurfacePixel(HWND aTop, int aX, int aY)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, KwPlatformWindowSurface(aTop));
    COLORREF c = GetPixel(dc, aX, aY);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

COLORREF ScreenPixel(int aX, int aY)
{
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, aX, aY);
    ReleaseDC(nullptr, screen);
    return c;
}

} // namespace

TEST(KwUserPaintTest, ChildDcIsAnOffsetAndClippedViewOfItsTopLevelSurface)
{
    const char* cls = CKwPaintClass::Register("KwPaintWindow", COLOR_WINDOW);
    HWND top = Make(cls, u"", WS_POPUP | WS_VISIBLE, RECT{100, 100, 200, 180});
    HWND child = Make(cls, u"", WS_CHILD | WS_VISIBLE, RECT{10, 20, 40, 40}, top);
    Pump();
    HDC dc = GetDC(child);
    RECT big{-5, -5, 100, 100};
    FillRect(dc, &big, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(child, dc);
    HDC whole = GetDC(top);
    // The child's client area (10,20)-(40,40) of the top-level is black, nothing around it.
    EXPECT_EQ(GetPixel(whole, 10, 20), RGB(0, 0, 0));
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
    Pump();
    RECT before{};
    EXPECT_FALSE(GetUpdateRect(top, &before, FALSE)) << "painted and valid";
    RECT part{5, 5, 15, 10};
    InvalidateRect(top, &part, FALSE);
    RECT pending{};
    EXPECT_TRUE(GetUpdateRect(top, &pending, FALSE));
    EXPECT_TRUE(EqualRect(&pending, &part));
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(top, &ps);
    EXPECT_TRUE(EqualRect(&ps.rcPaint, &part));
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
    EXPECT_EQ(ScreenPixel(360, 360), GetSysColor(COLOR_BTNFACE)) << "the later window is on top";
    EXPECT_EQ(ScreenPixel(310, 310), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(ScreenPixel(10, 10), GetSysColor(COLOR_BACKGROUND));
    SetWindowPos(a, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(ScreenPixel(360, 360), GetSysColor(COLOR_WINDOW));
    ShowWindow(a, SW_HIDE);
    EXPECT_EQ(ScreenPixel(360, 360), GetSysColor(COLOR_BTNFACE));
    // A window region cuts the window's shape out of the screen.
    SetWindowRgn(b, CreateRectRgn(0, 0, 50, 50), TRUE);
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
    HDC dc = GetWindowDC(top);
    EXPECT_TRUE(KwTestMatchesGolden(KW_USER_TEST_SOURCE_DIR "/golden/window.png", dc));
    ReleaseDC(top, dc);
    DestroyWindow(top);
}
