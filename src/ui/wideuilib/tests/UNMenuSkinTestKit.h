#pragma once
// The skinned menus' tests: a known background filling the top-left of the screen, a menu over it, the version
// profile of a system the skin applies to, and the screen's pixels while the menu is up.
#include <gtest/gtest.h>

#include <functional>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformModules.h"
#include "KwUserMenus.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace UNMenuSkinTestKit {

constexpr COLORREF kBackground = RGB(240, 200, 120);
constexpr COLORREF kFrame = RGB(120, 180, 100);

inline void UseWindowsXp()
{
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 5, 1, 2600, "Service Pack 3");
}

inline BYTE Red(COLORREF aColor)
{
    return static_cast<BYTE>(aColor & 0xFF);
}
inline BYTE Green(COLORREF aColor)
{
    return static_cast<BYTE>((aColor >> 8) & 0xFF);
}
inline BYTE Blue(COLORREF aColor)
{
    return static_cast<BYTE>((aColor >> 16) & 0xFF);
}
// Each byte of the colour times 16 / d.
inline COLORREF Darkened(COLORREF aColor, int aDivisor)
{
    return RGB(Red(aColor) * 16 / aDivisor, Green(aColor) * 16 / aDivisor, Blue(aColor) * 16 / aDivisor);
}

inline COLORREF ScreenPixel(int aX, int aY)
{
    HDC screen = GetDC(nullptr);
    COLORREF c = GetPixel(screen, aX, aY);
    ReleaseDC(nullptr, screen);
    return c;
}

// A top-level window of one colour at (0, 0), 400 x 300: what the shadows darken. It also owns the menus.
class CUBackground
{
public:
    CUBackground()
    {
        static const char* cls = [] {
            WNDCLASSA wc{};
            wc.lpfnWndProc = &DefWindowProcA;
            wc.hbrBackground = CreateSolidBrush(kBackground);
            wc.lpszClassName = "UNMenuSkinBackground";
            RegisterClassA(&wc);
            return "UNMenuSkinBackground";
        }();
        m_Window =
            CreateWindowExA(0, cls, "", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr, nullptr);
        UpdateWindow(m_Window);
    }
    ~CUBackground() { DestroyWindow(m_Window); }
    CUBackground(const CUBackground&) = delete;
    CUBackground& operator=(const CUBackground&) = delete;
    HWND Window() const { return m_Window; }

private:
    HWND m_Window = nullptr;
};

inline HMENU MakeMenu()
{
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 0xE123, u"Cut");
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 0xE122, u"Copy");
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 0xE125, u"Paste");
    return menu;
}

// Scripts the next menu: aWhile runs once inside the menu loop, after the menu and its shadows painted; then
// aCommand is chosen.
inline void WhileTheMenuIsUp(std::function<void()> aWhile, UINT aCommand = 0)
{
    KwPlatformMenuAnswer answer;
    answer.m_Command = aCommand;
    auto done = std::make_shared<bool>(false);
    answer.m_Ready = [aWhile, done] {
        if (!*done) {
            *done = true;
            aWhile();
        }
        return true;
    };
    KwPlatformMenuPushAnswer(answer);
}

} // namespace UNMenuSkinTestKit
