#pragma once
// The bitmap button's and the lists' tests: a parent window at a known screen place that reflects its children's
// notifications (or forwards the list's WM_NOTIFY to it) and logs the commands and right clicks it gets, solid
// bitmaps with magenta corners, pixels read from the parent's surface, and input injected at client points.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "KwAtlWindow.h"
#include "KwControlsTestKit.h"
#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformClock.h"
#include "KwPlatformTestPump.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"

namespace UListTestKit {

inline LPCWSTR W(const char16_t* aText)
{
    return reinterpret_cast<LPCWSTR>(aText);
}

// A report column of the text (none for NULL) and width, inserted at aAt.
inline void AddColumn(HWND aList, int aAt, const char16_t* aText, int aWidth)
{
    LVCOLUMNW column{};
    column.mask = LVCF_WIDTH | (aText != nullptr ? LVCF_TEXT : 0u);
    column.cx = aWidth;
    column.pszText = const_cast<LPWSTR>(W(aText));
    SendMessageW(aList, LVM_INSERTCOLUMNW, static_cast<WPARAM>(aAt), reinterpret_cast<LPARAM>(&column));
}

// A row's bounds in the list's client area.
inline RECT RowBounds(HWND aList, int aRow)
{
    RECT r{LVIR_BOUNDS, 0, 0, 0};
    SendMessageW(aList, LVM_GETITEMRECT, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&r));
    return r;
}

// The controls' kit serves for the settling, the points, the injected mouse and the window text.
using KwControlsTestKit::ClickAt;
using KwControlsTestKit::MouseAt;
using KwControlsTestKit::Pump;
using KwControlsTestKit::TextOf;
using KwControlsTestKit::ToScreen;

// Moves the held clock and runs what became due.
inline void Advance(int aMs)
{
    KwPlatformClockAdvance(aMs);
    Pump();
}

// Two clicks within the double-click time: the second press arrives as a double click.
inline void DoubleClick(HWND aWindow, int aX, int aY)
{
    ClickAt(aWindow, aX, aY);
    ClickAt(aWindow, aX, aY);
}

// A key pressed and released on the focus window, translated as a loop does; with aDialog the loop hands each
// message to IsDialogMessageW first.
inline void Key(UINT aKey, HWND aDialog = nullptr)
{
    KwPlatformInjectKey(aKey, true);
    KwPlatformInjectKey(aKey, false);
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (aDialog != nullptr && IsDialogMessageW(aDialog, &m)) {
            continue;
        }
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    Pump();
}

// Characters typed as key presses, as the controls' kit does.
using KwControlsTestKit::Type;

// A w x h bitmap of one colour with a magenta square of aCorner points at its top-left (0: none).
inline HBITMAP SolidBitmap(int aWidth, int aHeight, COLORREF aColor, int aCorner = 0)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, aWidth, aHeight);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH brush = CreateSolidBrush(aColor);
    RECT all{0, 0, aWidth, aHeight};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    if (aCorner > 0) {
        HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
        RECT corner{0, 0, aCorner, aCorner};
        FillRect(dc, &corner, magenta);
        DeleteObject(magenta);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// The colour of a client point of a window, read from its top-level surface.
inline COLORREF PixelAt(HWND aWindow, int aX, int aY)
{
    HDC dc = GetDC(aWindow);
    COLORREF c = GetPixel(dc, aX, aY);
    ReleaseDC(aWindow, dc);
    return c;
}

// A top-level window at (kLeft, kTop) on a known background; it reflects its children's notifications to them (or,
// with a forward target, hands that window's and its tool tip's WM_NOTIFY to it as WM_NOTIFY) and logs commands and right clicks.
class CUTestParent : public CWindowImpl<CUTestParent, CWindow, CWinTraits<WS_POPUP | WS_VISIBLE, 0>>
{
public:
    static constexpr int kLeft = 50;
    static constexpr int kTop = 40;
    static constexpr COLORREF kBackground = RGB(250, 250, 240);
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"UListTestParent"), CS_DBLCLKS, COLOR_WINDOW)

    struct CUCommand
    {
        int m_Id;
        int m_Code;
        bool operator==(const CUCommand& aOther) const { return m_Id == aOther.m_Id && m_Code == aOther.m_Code; }
    };

    explicit CUTestParent(int aWidth = 300, int aHeight = 200)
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
    CUTestParent(const CUTestParent&) = delete;
    CUTestParent& operator=(const CUTestParent&) = delete;

    BEGIN_MSG_MAP(CUTestParent)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnErase)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    MESSAGE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    // A child of the parent, made in UTF-16 as a dialog's item is.
    HWND Make(const char16_t* aClass, const char16_t* aText, DWORD aStyle, RECT aRect, int aId)
    {
        return CreateWindowExW(0, reinterpret_cast<LPCWSTR>(aClass), reinterpret_cast<LPCWSTR>(aText),
                               aStyle | WS_CHILD | WS_VISIBLE, aRect.left, aRect.top, aRect.right - aRect.left,
                               aRect.bottom - aRect.top, m_hWnd, reinterpret_cast<HMENU>(static_cast<intptr_t>(aId)),
                               nullptr, nullptr);
    }
    void ForwardNotifyTo(HWND aTarget) { m_Forward = aTarget; }

    std::vector<CUCommand> m_Commands;
    std::vector<std::pair<WPARAM, LPARAM>> m_RightClicks;

private:
    LRESULT OnErase(UINT, WPARAM aWParam, LPARAM, BOOL&)
    {
        RECT client{};
        GetClientRect(&client);
        HBRUSH brush = CreateSolidBrush(kBackground);
        FillRect(reinterpret_cast<HDC>(aWParam), &client, brush);
        DeleteObject(brush);
        return 1;
    }
    LRESULT OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
    {
        m_Commands.push_back(CUCommand{LOWORD(aWParam), HIWORD(aWParam)});
        aHandled = FALSE; // reflected on to the control
        (void)aLParam;
        return 0;
    }
    LRESULT OnNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
    {
        // The list's own notifications and its tool tip's go to it; its header's came from it already.
        const auto* header = reinterpret_cast<const NMHDR*>(aLParam);
        if (m_Forward == nullptr || header == nullptr || IsChild(m_Forward, header->hwndFrom)) {
            aHandled = FALSE;
            return 0;
        }
        return ::SendMessageW(m_Forward, aMessage, aWParam, aLParam);
    }
    LRESULT OnRButtonDown(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
    {
        m_RightClicks.emplace_back(aWParam, aLParam);
        return 0;
    }

    HWND m_Forward = nullptr;
};

} // namespace UListTestKit
