#pragma once
// The controls' tests: a parent at a known screen place that reflects its children's notifications to them and
// keeps the (id, code) of every WM_COMMAND and the WM_NOTIFY headers it got, the manual clock moved in steps, and
// golden pictures of the parent.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "KwAtlWindow.h"
#include "KwControls.h"
#include "KwControlsTestKit.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformClock.h"
#include "KwTestWindowGolden.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace DsControlsTestKit {

using KwControlsTestKit::ClickAt;
using KwControlsTestKit::MouseAt;
using KwControlsTestKit::MouseToScreen;
using KwControlsTestKit::Pump;

constexpr COLORREF kBack = RGB(0xEB, 0xD7, 0xC9);

class CDsTestParent : public CWindowImpl<CDsTestParent, CWindow, CWinTraits<WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0>>
{
public:
    static constexpr int kLeft = 40;
    static constexpr int kTop = 30;
    DECLARE_WND_CLASS_EX(reinterpret_cast<LPCWSTR>(u"DsTestParent"), 0, COLOR_BTNFACE)

    BEGIN_MSG_MAP(CDsTestParent)
    MESSAGE_RANGE_HANDLER(0, 0xFFFF, OnAny)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_NOTIFY, OnNotify)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CDsTestParent(int aWidth = 240, int aHeight = 120)
    {
        Create(nullptr, RECT{kLeft, kTop, kLeft + aWidth, kTop + aHeight});
        Pump();
    }
    ~CDsTestParent() override
    {
        if (m_hWnd != nullptr) {
            DestroyWindow();
        }
    }

    std::vector<std::pair<int, int>> m_Commands; // (id, code) of WM_COMMAND
    std::vector<NMHDR> m_Notes; // WM_NOTIFY headers
    std::vector<WPARAM> m_NoteParams; // and their wParam
    // What the parent answers a WM_NOTIFY with, when set.
    std::function<LRESULT(NMHDR*)> m_Answer;
    // Takes any message first when set: true when it answered (in *aResult).
    std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> m_React;

private:
    LRESULT OnAny(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
    {
        LRESULT result = 0;
        aHandled = m_React && m_React(aMessage, aWParam, aLParam, &result);
        return result;
    }
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&)
    {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(m_hWnd, &paint);
        RECT r;
        GetClientRect(&r);
        HBRUSH back = CreateSolidBrush(kBack);
        FillRect(dc, &r, back);
        DeleteObject(back);
        EndPaint(m_hWnd, &paint);
        return 0;
    }
    LRESULT OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
    {
        m_Commands.emplace_back(LOWORD(aWParam), static_cast<int>(HIWORD(aWParam)));
        aHandled = FALSE; // reflected next
        return 0;
    }
    LRESULT OnNotify(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
    {
        m_Notes.push_back(*reinterpret_cast<const NMHDR*>(aLParam));
        m_NoteParams.push_back(aWParam);
        if (m_Answer) {
            return m_Answer(reinterpret_cast<NMHDR*>(aLParam));
        }
        aHandled = FALSE;
        return 0;
    }
};

// A picture of one colour, with a magenta square in its top-left third when asked.
inline HBITMAP MakePicture(int aWidth, int aHeight, COLORREF aColour, bool aKeyedCorner = false)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, aWidth, aHeight);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, aWidth, aHeight};
    HBRUSH brush = CreateSolidBrush(aColour);
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    if (aKeyedCorner) {
        RECT corner{0, 0, aWidth / 3, aHeight / 3};
        HBRUSH key = CreateSolidBrush(RGB(255, 0, 255));
        FillRect(dc, &corner, key);
        DeleteObject(key);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return bitmap;
}

// The manual clock moved in steps of 10 ms, the queue run after each.
inline void Advance(int aMs)
{
    for (int done = 0; done < aMs; done += 10) {
        KwPlatformClockAdvance(10);
        Pump();
    }
}

inline ::testing::AssertionResult MatchesGolden(HWND aParent, const std::string& aName)
{
    Pump();
    return KwTestWindowMatchesGolden(aParent, aName);
}

} // namespace DsControlsTestKit
