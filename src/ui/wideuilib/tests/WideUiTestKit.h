#pragma once
// The library's control tests: a top-level parent at a known screen place that reflects its children's
// notifications back to them (as the system's dialogs that use these controls do) and logs the rest, input
// injected at client points, pixels read from the window's surface, and golden pictures of a parent.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KwAtlWindow.h"
#include "KwControlsTestKit.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformTestPump.h"
#include "KwTestWindowGolden.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace WideUiTestKit {

// The controls' kit serves for the settling, the points and the injected mouse.
using KwControlsTestKit::MouseAt;
using KwControlsTestKit::MouseToScreen;
using KwControlsTestKit::Pump;
using KwControlsTestKit::TextOf;
using KwControlsTestKit::ToScreen;

// A parent window at (kLeft, kTop) of the screen, light grey, that reflects notifications to the children and
// keeps every message a child sent it (after reflection) for the tests.
class CUTestParent : public CWindowImpl<CUTestParent, CWindow, CWinTraits<WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0>>
{
public:
    static constexpr int kLeft = 40;
    static constexpr int kTop = 30;
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"WideUiTestParent"), 0, COLOR_BTNFACE)

    BEGIN_MSG_MAP(CUTestParent)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
    MESSAGE_RANGE_HANDLER(WM_USER, 0x7FFF, OnPrivate)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CUTestParent(int aWidth = 240, int aHeight = 160, COLORREF aBack = RGB(230, 230, 230)) : m_Back(aBack)
    {
        Create(nullptr, RECT{kLeft, kTop, kLeft + aWidth, kTop + aHeight});
        Pump();
    }
    ~CUTestParent() override
    {
        if (m_hWnd != nullptr) {
            DestroyWindow();
        }
    }

    // A child of a system class, made in UTF-16 as a dialog's items are.
    HWND Make(const char16_t* aClass, const char16_t* aText, DWORD aStyle, RECT aRect, int aId, DWORD aExStyle = 0)
    {
        return CreateWindowExW(aExStyle, reinterpret_cast<LPCWSTR>(aClass), reinterpret_cast<LPCWSTR>(aText),
                               aStyle | WS_CHILD | WS_VISIBLE, aRect.left, aRect.top, aRect.right - aRect.left,
                               aRect.bottom - aRect.top, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(aId)),
                               nullptr, nullptr);
    }

    // A band of three colours under the children, for the controls that draw over their parent's picture.
    bool m_bStriped = false;
    std::vector<MSG> m_Private; // messages of WM_USER and above
    std::vector<HWND> m_ContextMenus; // the windows WM_CONTEXTMENU came for

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(m_hWnd, &paint);
        RECT r;
        GetClientRect(&r);
        HBRUSH back = CreateSolidBrush(m_Back);
        FillRect(dc, &r, back);
        DeleteObject(back);
        if (m_bStriped) {
            const COLORREF stripes[] = {RGB(250, 220, 120), RGB(160, 210, 250), RGB(200, 240, 200)};
            for (int i = 0; i < 3; ++i) {
                RECT band{0, r.bottom - 40 + i * 12, r.right, r.bottom - 28 + i * 12};
                HBRUSH b = CreateSolidBrush(stripes[i]);
                FillRect(dc, &band, b);
                DeleteObject(b);
            }
        }
        EndPaint(m_hWnd, &paint);
        return 0;
    }
    LRESULT OnContextMenu(UINT, WPARAM aWParam, LPARAM, BOOL&)
    {
        m_ContextMenus.push_back(reinterpret_cast<HWND>(aWParam));
        return 0;
    }
    LRESULT OnPrivate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
    {
        m_Private.push_back(MSG{m_hWnd, aMessage, aWParam, aLParam, 0, {}});
        return 0;
    }

    COLORREF m_Back;
};

// Keys on the focus window, translated as a loop does (WM_CHAR for characters). aKeys are pressed in order, then
// let go in the reverse order; each is handled before the next changes the key state.
inline void DispatchQueued()
{
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

inline void Keys(const std::vector<UINT>& aKeys)
{
    for (UINT key : aKeys) {
        KwPlatformInjectKey(key, true);
        DispatchQueued();
    }
    for (size_t i = aKeys.size(); i-- > 0;) {
        KwPlatformInjectKey(aKeys[i], false);
        DispatchQueued();
    }
    Pump();
}

// A pixel of the window (frame included) as the screen would show it.
inline COLORREF PixelOf(HWND aWindow, int aX, int aY)
{
    return KwTestWindowPixel(aWindow, aX, aY);
}

// The parent (frame and children) against tests/golden/<aName>.png.
inline ::testing::AssertionResult MatchesGolden(HWND aParent, const std::string& aName)
{
    Pump();
    return KwTestWindowMatchesGolden(aParent, aName);
}

} // namespace WideUiTestKit
