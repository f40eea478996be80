#pragma once
// The client core's window tests: the client's resource library loaded and named as the module's resources, a
// top-level parent at a known screen place that keeps its private messages, pointer input at client points and the
// manual clock in steps.
#include <gtest/gtest.h>

#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformModules.h"
#include "KwPlatformTestPump.h"
#include "KwTestWindowGolden.h"
#include "KwUserInput.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "MeetCoreResources.h"

namespace MeetCoreWindowKit {

inline void Pump()
{
    KwPlatformSettle({}, 2000);
}

// The manual clock in steps (10 ms unless said), the queue run after each: a timer fires on the step that makes
// it due, at most once per step.
inline void Advance(int aMs, int aStep = 10)
{
    for (int done = 0; done < aMs; done += aStep) {
        KwPlatformClockAdvance(aStep);
        Pump();
    }
}

inline POINT ToScreen(HWND aWindow, int aX, int aY)
{
    POINT p{aX, aY};
    ClientToScreen(aWindow, &p);
    return p;
}

inline void MouseAt(HWND aWindow, UINT aAction, int aX, int aY)
{
    POINT p = ToScreen(aWindow, aX, aY);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, p.x, p.y);
    if (aAction != KW_MOUSE_MOVE) {
        KwPlatformInjectMouse(aAction, p.x, p.y);
    }
    Pump();
}

inline void MouseToScreen(UINT aAction, int aX, int aY)
{
    KwPlatformInjectMouse(KW_MOUSE_MOVE, aX, aY);
    if (aAction != KW_MOUSE_MOVE) {
        KwPlatformInjectMouse(aAction, aX, aY);
    }
    Pump();
}

// "kwConfRes.dll" as the client core's resource library, for the life of the object.
class CMeetCoreResources
{
public:
    CMeetCoreResources()
    {
        m_hRes = LoadLibraryA("kwConfRes.dll");
        EXPECT_NE(m_hRes, nullptr);
        KwMeetCoreSetResourceInstance(m_hRes);
    }
    ~CMeetCoreResources()
    {
        KwMeetCoreSetResourceInstance(nullptr);
        if (m_hRes != nullptr) {
            FreeLibrary(m_hRes);
        }
    }
    CMeetCoreResources(const CMeetCoreResources&) = delete;
    CMeetCoreResources& operator=(const CMeetCoreResources&) = delete;

    HINSTANCE m_hRes = nullptr;
};

// A borderless top-level window at (kLeft, kTop), erased in one colour, keeping the private messages it gets
// (WM_USER to 0xBFFF) with a copy of a splitter-style record when lParam points at one, and the commands it is sent.
class CMeetCoreParent
{
public:
    static constexpr int kLeft = 40;
    static constexpr int kTop = 30;
    static constexpr COLORREF kBack = RGB(255, 255, 255);

    struct CPrivate
    {
        UINT m_nMessage;
        WPARAM m_wParam;
        LPARAM m_lParam;
    };

    CMeetCoreParent(int aWidth, int aHeight, DWORD aStyle = WS_CLIPCHILDREN)
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "MeetCoreTestParent";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_WINDOW + 1));
        RegisterClassA(&wc); // a second registration fails harmlessly
        m_hWnd = CreateWindowExA(0, "MeetCoreTestParent", "", WS_POPUP | WS_VISIBLE | aStyle, kLeft, kTop, aWidth,
                                 aHeight, nullptr, nullptr, nullptr, nullptr);
        SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        Pump();
    }
    ~CMeetCoreParent() { DestroyWindow(m_hWnd); }
    CMeetCoreParent(const CMeetCoreParent&) = delete;
    CMeetCoreParent& operator=(const CMeetCoreParent&) = delete;

    HWND m_hWnd = nullptr;
    std::vector<CPrivate> m_Private;
    std::vector<WPARAM> m_Commands;

private:
    static LRESULT CALLBACK Proc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
    {
        auto* self = reinterpret_cast<CMeetCoreParent*>(GetWindowLongPtrA(aWindow, GWLP_USERDATA));
        if (self != nullptr && aMessage == WM_COMMAND) {
            self->m_Commands.push_back(aWParam);
            return 0;
        }
        if (self != nullptr && aMessage >= WM_USER && aMessage < 0xC000) {
            self->m_Private.push_back(CPrivate{aMessage, aWParam, aLParam});
            return 0;
        }
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }
};

} // namespace MeetCoreWindowKit
