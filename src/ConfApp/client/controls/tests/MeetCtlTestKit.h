#pragma once
// The family's tests: a stand-in for what the controls take from the conference controller (the resource library
// with the family's test pictures, the background brush, a font), a top-level parent at a known screen place that
// reflects its children's notifications to them and keeps their private messages, pixels read as the screen shows
// them, and golden pictures of the parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwAtlWindow.h"
#include "KwControlsTestKit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwMeetCtlResources.h"
#include "KwPlatformClock.h"
#include "KwPlatformModules.h"
#include "KwTestWindowGolden.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace MeetCtlTestKit {

using KwControlsTestKit::Key;
using KwControlsTestKit::MouseAt;
using KwControlsTestKit::MouseToScreen;
using KwControlsTestKit::Pump;
using KwControlsTestKit::ToScreen;

// The test pictures (tests/res): button faces 900 normal, 901 pressed, 902 hover, 903 disabled; strip 904;
// thumb 905.
constexpr UINT kNormalId = 900;
constexpr UINT kPressedId = 901;
constexpr UINT kHoverId = 902;
constexpr UINT kDisabledId = 903;
constexpr UINT kStripId = 904;
constexpr UINT kThumbId = 905;
// The centre colours of those faces and of the strip's pictures.
constexpr COLORREF kNormal = RGB(0, 102, 204);
constexpr COLORREF kPressed = RGB(0, 51, 102);
constexpr COLORREF kHover = RGB(102, 170, 238);
constexpr COLORREF kDisabled = RGB(190, 190, 190);
constexpr COLORREF kStripColours[4] = {RGB(0, 160, 0), RGB(160, 0, 0), RGB(0, 0, 200), RGB(128, 128, 128)};

// What the controls take from the conference controller: its resource library, background brush and font.
class CMeetCtlControllerDouble
{
public:
    CMeetCtlControllerDouble()
    {
        InitCommonControls(); // the system classes the family subclasses
        m_hResources = LoadLibraryA("kwmeetctl_test_res.dll");
        EXPECT_NE(m_hResources, nullptr);
        KwMeetCtlSetResourceModule(m_hResources);
        m_hBackBrush = CreateSolidBrush(RGB(224, 232, 243));
        m_hFont = CreateFontA(-12, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    }
    ~CMeetCtlControllerDouble()
    {
        KwMeetCtlSetResourceModule(nullptr);
        DeleteObject(m_hBackBrush);
        DeleteObject(m_hFont);
        if (m_hResources != nullptr) {
            FreeLibrary(m_hResources);
        }
    }
    CMeetCtlControllerDouble(const CMeetCtlControllerDouble&) = delete;
    CMeetCtlControllerDouble& operator=(const CMeetCtlControllerDouble&) = delete;

    HINSTANCE m_hResources = nullptr;
    HBRUSH m_hBackBrush = nullptr;
    HFONT m_hFont = nullptr;
};

// A parent window at (kLeft, kTop) of the screen in the client's background colour, reflecting notifications.
class CMeetCtlParent
    : public CWindowImpl<CMeetCtlParent, CWindow, CWinTraits<WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0>>
{
public:
    static constexpr int kLeft = 40;
    static constexpr int kTop = 30;
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"MeetCtlTestParent"), 0, COLOR_BTNFACE)

    BEGIN_MSG_MAP(CMeetCtlParent)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_RANGE_HANDLER(WM_USER, 0x8FFF, OnPrivate)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CMeetCtlParent(int aWidth = 240, int aHeight = 160)
    {
        Create(nullptr, RECT{kLeft, kTop, kLeft + aWidth, kTop + aHeight});
        Pump();
    }
    ~CMeetCtlParent() override
    {
        if (m_hWnd != nullptr) {
            DestroyWindow();
        }
    }

    // A child of a system class in ANSI, as the client's dialogs make them.
    HWND Make(const char* aClass, const char* aText, DWORD aStyle, RECT aRect, int aId, DWORD aExStyle = 0)
    {
        return CreateWindowExA(aExStyle, aClass, aText, aStyle | WS_CHILD | WS_VISIBLE, aRect.left, aRect.top,
                               aRect.right - aRect.left, aRect.bottom - aRect.top, m_hWnd,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(aId)), nullptr, nullptr);
    }
    // The private messages of one number, in order.
    std::vector<MSG> Private(UINT aMessage) const
    {
        std::vector<MSG> out;
        for (const MSG& m : m_Private) {
            if (m.message == aMessage) {
                out.push_back(m);
            }
        }
        return out;
    }

    std::vector<MSG> m_Private; // messages from WM_USER on, posted or sent
    std::vector<NMHDR> m_Notes; // WM_NOTIFY headers (before reflection)

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(m_hWnd, &paint);
        RECT r;
        GetClientRect(&r);
        HBRUSH back = CreateSolidBrush(RGB(224, 232, 243));
        FillRect(dc, &r, back);
        DeleteObject(back);
        EndPaint(m_hWnd, &paint);
        return 0;
    }
    LRESULT OnNotify(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
    {
        m_Notes.push_back(*reinterpret_cast<const NMHDR*>(aLParam));
        aHandled = FALSE; // reflected next
        return 0;
    }
    LRESULT OnPrivate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
    {
        if (aMessage >= OCM_BASE && aMessage < OCM_BASE + 0x400) {
            aHandled = FALSE;
            return 0;
        }
        m_Private.push_back(MSG{m_hWnd, aMessage, aWParam, aLParam, 0, {}});
        return 0;
    }
};

// The manual clock moved in steps of 10 ms, with the queue run after each (timers fire on the step that makes them
// due).
inline void Advance(int aMs)
{
    for (int done = 0; done < aMs; done += 10) {
        KwPlatformClockAdvance(10);
        Pump();
    }
}

// A pixel of the window (frame included) as the screen shows it.
inline COLORREF PixelOf(HWND aWindow, int aX, int aY)
{
    Pump();
    return KwTestWindowPixel(aWindow, aX, aY);
}

// The parent (frame and children) against tests/golden/<aName>.png.
inline ::testing::AssertionResult MatchesGolden(HWND aParent, const std::string& aName)
{
    Pump();
    return KwTestWindowMatchesGolden(aParent, aName);
}

} // namespace MeetCtlTestKit
