/*
 * Stateless Win32 helpers for geometry, drawing and text. The geometry ones start from a window's
 * screen rectangle; two of them map it into the parent's client coordinates before moving or
 * drawing. The text ones size a buffer first, then fill it.
 */
#include "QADialogs.h"

#include <algorithm>

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformCodePages.h"
#include "KwUserWindows.h"

void QACenterDialog(HWND aDialog)
{
    RECT area{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT own{};
    ::GetWindowRect(aDialog, &own);
    RECT around = area;
    HWND owner = ::GetWindow(aDialog, GW_OWNER);
    if (owner != nullptr)
        ::GetWindowRect(owner, &around);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    int x = (around.left + around.right - width) / 2;
    int y = (around.top + around.bottom - height) / 2;
    // The outer max wins, so a dialog larger than the work area keeps its top-left corner visible.
    // With a work area of 0 to 1920, an owner at 1700 to 2100 and a width of 400, x goes from 1700
    // to 1520.
    x = std::max<int>(area.left, std::min<int>(x, area.right - width));
    y = std::max<int>(area.top, std::min<int>(y, area.bottom - height));
    ::SetWindowPos(aDialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void QASizeButton(HWND aDialog, int aId)
{
    HWND button = ::GetDlgItem(aDialog, aId);
    if (button == nullptr)
        return;
    RECT r{};
    ::GetWindowRect(button, &r);
    ::MapWindowPoints(nullptr, aDialog, reinterpret_cast<POINT*>(&r), 2);
    ::MoveWindow(button, r.right - 55, r.top, 55, 20, TRUE);
}

void QAFrameOutside(HWND aParent, HWND aChild, HDC aDc)
{
    if (aChild == nullptr)
        return;
    RECT r{};
    ::GetWindowRect(aChild, &r);
    ::MapWindowPoints(nullptr, aParent, reinterpret_cast<POINT*>(&r), 2);
    HPEN pen = ::CreatePen(PS_SOLID, 1, kQAFrameColor);
    HGDIOBJ old = ::SelectObject(aDc, pen);
    // The null brush leaves the child's area unpainted. Rectangle excludes its right and bottom
    // edges, so growing by one puts all four lines just outside the child.
    HGDIOBJ oldBrush = ::SelectObject(aDc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(aDc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
    ::SelectObject(aDc, oldBrush);
    ::SelectObject(aDc, old);
    ::DeleteObject(pen);
}

std::string QAAnsi(const std::u16string& aText)
{
    const int length =
        ::WideCharToMultiByte(CP_ACP, 0, aText.c_str(), static_cast<int>(aText.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(std::max(length, 0)), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, aText.c_str(), static_cast<int>(aText.size()), out.data(), length, nullptr,
                          nullptr);
    return out;
}

std::u16string QAWindowText(HWND aWindow, int aMost)
{
    const int length = std::min(::GetWindowTextLengthW(aWindow), aMost);
    // One extra unit for the terminator, which GetWindowTextW counts in its limit but not in its
    // result: "Hello" with aMost 3 gives "Hel".
    std::u16string text(static_cast<size_t>(std::max(length, 0)) + 1, u'\0');
    const int got = ::GetWindowTextW(aWindow, text.data(), length + 1);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}
