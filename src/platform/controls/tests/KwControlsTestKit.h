#pragma once
// The controls' tests: a logging parent window at a known screen place, children made in UTF-16 like a dialog's
// items, clicks and keys injected at client points, and the parent's WM_COMMAND / WM_NOTIFY as (id, code) rows.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "KwControls.h"
#include "KwControlsToolTips.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformTestPump.h"
#include "KwTestWindowLog.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace KwControlsTestKit {

inline CKwTestWindowLog& Log()
{
    return CKwTestWindowLog::Instance();
}

// Runs what the injections and invalidations queued, as a program's loop would.
inline void Pump()
{
    KwPlatformSettle({}, 2000);
}

inline std::u16string Wide(const char* aText)
{
    std::u16string out;
    for (const char* p = aText; *p != 0; ++p) {
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*p)));
    }
    return out;
}

// A top-level logging window at (kLeft, kTop) of the screen; its children are the controls under test.
class CKwParent
{
public:
    static constexpr int kLeft = 50;
    static constexpr int kTop = 40;
    explicit CKwParent(int aWidth = 300, int aHeight = 200)
    {
        m_Window = CreateWindowExA(0, CKwTestWindowLog::RegisterClass(), "parent", WS_POPUP | WS_VISIBLE, kLeft, kTop,
                                   aWidth, aHeight, nullptr, nullptr, nullptr, nullptr);
        Pump();
        Log().Clear();
    }
    ~CKwParent()
    {
        Log().SetReact(nullptr);
        DestroyWindow(m_Window);
    }
    CKwParent(const CKwParent&) = delete;
    CKwParent& operator=(const CKwParent&) = delete;

    HWND Window() const { return m_Window; }
    // Erased in the dialogs' face colour from now on, as the panels of a dialog are; the test window's class has
    // no brush, so what it shows otherwise is whatever the surface held (black when new).
    void EraseInFaceColour()
    {
        HWND window = m_Window;
        Log().SetReact([window](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM, LRESULT* aResult) {
            if (aWindow != window || aMessage != WM_ERASEBKGND) {
                return false;
            }
            RECT client{};
            GetClientRect(aWindow, &client);
            FillRect(reinterpret_cast<HDC>(aWParam), &client, GetSysColorBrush(COLOR_BTNFACE));
            *aResult = 1;
            return true;
        });
        InvalidateRect(m_Window, nullptr, TRUE);
    }
    HWND Make(const char* aClass, const char16_t* aText, DWORD aStyle, RECT aRect, int aId, DWORD aExStyle = 0)
    {
        std::u16string cls = Wide(aClass);
        return CreateWindowExW(aExStyle, reinterpret_cast<LPCWSTR>(cls.c_str()), reinterpret_cast<LPCWSTR>(aText),
                               aStyle | WS_CHILD | WS_VISIBLE, aRect.left, aRect.top, aRect.right - aRect.left,
                               aRect.bottom - aRect.top, m_Window, reinterpret_cast<HMENU>(static_cast<intptr_t>(aId)),
                               nullptr, nullptr);
    }
    // The (control id, notification code) of every WM_COMMAND the parent got, in order.
    std::vector<std::pair<int, int>> Commands() const
    {
        std::vector<std::pair<int, int>> out;
        for (const CKwLogged& e : Log().All()) {
            if (e.m_Window == m_Window && e.m_Message == WM_COMMAND) {
                out.emplace_back(LOWORD(e.m_WParam), static_cast<int>(static_cast<short>(HIWORD(e.m_WParam))));
            }
        }
        return out;
    }

private:
    HWND m_Window = nullptr;
};

// The parent's WM_NOTIFY notifications as rows, copied while they are sent (their structures live on the sender's
// stack). aTake fills a row from the header and says whether to keep it; Answer sets what the parent answers.
template <class TRow>
class CKwNotes
{
public:
    using CKwTake = std::function<bool(const NMHDR*, TRow&)>;
    using CKwAnswer = std::function<bool(HWND, UINT, WPARAM, LPARAM, LRESULT*)>;
    CKwNotes(HWND aParent, CKwTake aTake) : m_Parent(aParent), m_Take(std::move(aTake))
    {
        Log().SetReact([this](HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam, LRESULT* aResult) {
            if (aWindow == m_Parent && aMessage == WM_NOTIFY && aLParam != 0) {
                TRow row{};
                if (m_Take(reinterpret_cast<const NMHDR*>(aLParam), row)) {
                    m_Rows.push_back(row);
                }
            }
            return m_Answer ? m_Answer(aWindow, aMessage, aWParam, aLParam, aResult) : false;
        });
    }
    ~CKwNotes() { Log().SetReact(nullptr); }
    CKwNotes(const CKwNotes&) = delete;
    CKwNotes& operator=(const CKwNotes&) = delete;

    void Answer(CKwAnswer aAnswer) { m_Answer = std::move(aAnswer); }
    void Clear() { m_Rows.clear(); }
    const std::vector<TRow>& Rows() const { return m_Rows; }

private:
    HWND m_Parent;
    CKwTake m_Take;
    CKwAnswer m_Answer;
    std::vector<TRow> m_Rows;
};

inline POINT ToScreen(HWND aWindow, int aX, int aY)
{
    POINT p{aX, aY};
    ClientToScreen(aWindow, &p);
    return p;
}

inline void MouseAt(HWND aWindow, UINT aAction, int aX, int aY, int aWheel = 0)
{
    POINT p = ToScreen(aWindow, aX, aY);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, p.x, p.y);
    if (aAction != KW_MOUSE_MOVE) {
        KwPlatformInjectMouse(aAction, p.x, p.y, aWheel);
    }
    Pump();
}

// The pointer moved to a screen point, for what watches the pointer beyond its own window.
inline void MouseToScreen(int aX, int aY)
{
    KwPlatformInjectMouse(KW_MOUSE_MOVE, aX, aY);
    Pump();
}

inline void ClickAt(HWND aWindow, int aX, int aY)
{
    MouseAt(aWindow, KW_MOUSE_LEFT_DOWN, aX, aY);
    MouseAt(aWindow, KW_MOUSE_LEFT_UP, aX, aY);
}

// A key pressed and released on the focus window, translated as a loop does (WM_CHAR for characters).
inline void Key(UINT aKey)
{
    KwPlatformInjectKey(aKey, true);
    KwPlatformInjectKey(aKey, false);
    MSG m;
    for (int i = 0; i < 1000 && PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    Pump();
}

inline void Type(const char* aText)
{
    for (const char* p = aText; *p != 0; ++p) {
        char c = *p;
        UINT key = (c >= 'a' && c <= 'z') ? static_cast<UINT>(c - 'a' + 'A') : static_cast<UINT>(c);
        Key(key);
    }
}

inline std::u16string TextOf(HWND aWindow)
{
    WCHAR buffer[512] = {};
    int n = GetWindowTextW(aWindow, buffer, 512);
    return std::u16string(reinterpret_cast<const char16_t*>(buffer), static_cast<size_t>(n));
}

// A tool tip's record of the window aTool as a tool of aParent's, its mouse messages taken by subclassing.
inline TOOLINFOW KwSubclassedTool(HWND aParent, HWND aTool, const char16_t* aText)
{
    TOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = aParent;
    info.uId = reinterpret_cast<UINT_PTR>(aTool);
    info.lpszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(aText));
    return info;
}

// A window's client area as WM_PRINTCLIENT draws it into a memory bitmap, read by pixel.
class CKwPrinted
{
public:
    explicit CKwPrinted(HWND aWindow)
    {
        GetClientRect(aWindow, &m_Client);
        HDC screen = GetDC(nullptr);
        m_Dc = CreateCompatibleDC(screen);
        m_Bitmap = CreateCompatibleBitmap(screen, m_Client.right, m_Client.bottom);
        ReleaseDC(nullptr, screen);
        m_Old = SelectObject(m_Dc, m_Bitmap);
        SendMessageW(aWindow, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(m_Dc), PRF_CLIENT);
    }
    ~CKwPrinted()
    {
        SelectObject(m_Dc, m_Old);
        DeleteObject(m_Bitmap);
        DeleteDC(m_Dc);
    }
    CKwPrinted(const CKwPrinted&) = delete;
    CKwPrinted& operator=(const CKwPrinted&) = delete;

    int Width() const { return m_Client.right; }
    int Height() const { return m_Client.bottom; }
    COLORREF At(int aX, int aY) const { return GetPixel(m_Dc, aX, aY); }
    // The first row from the top, in columns [aLeft, aRight), with a pixel that aInk accepts, or -1.
    template <class TInk>
    int TopOf(int aLeft, int aRight, TInk aInk) const
    {
        for (int y = 0; y < Height(); ++y) {
            for (int x = aLeft; x < aRight; ++x) {
                if (aInk(At(x, y))) {
                    return y;
                }
            }
        }
        return -1;
    }
    bool SameAs(const CKwPrinted& aOther) const
    {
        if (Width() != aOther.Width() || Height() != aOther.Height()) {
            return false;
        }
        for (int y = 0; y < Height(); ++y) {
            for (int x = 0; x < Width(); ++x) {
                if (At(x, y) != aOther.At(x, y)) {
                    return false;
                }
            }
        }
        return true;
    }

private:
    RECT m_Client{};
    HDC m_Dc = nullptr;
    HBITMAP m_Bitmap = nullptr;
    HGDIOBJ m_Old = nullptr;
};

} // namespace KwControlsTestKit
