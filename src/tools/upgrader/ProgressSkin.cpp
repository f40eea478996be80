#include "ProgressSkin.h"

#include <stdio.h>

#include "KwControlsProgress.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

constexpr char kSkinProp[] = "KwProgressSkin";

void Fill(HDC aDc, const RECT& aRect, COLORREF aColor)
{
    if (aRect.right <= aRect.left || aRect.bottom <= aRect.top) {
        return;
    }
    HBRUSH brush = CreateSolidBrush(aColor);
    FillRect(aDc, &aRect, brush);
    DeleteObject(brush);
}

void TextIn(HDC aDc, const RECT& aClient, const RECT& aClip, const char* aText, COLORREF aColor)
{
    if (aClip.right <= aClip.left || aClip.bottom <= aClip.top) {
        return;
    }
    int saved = SaveDC(aDc);
    IntersectClipRect(aDc, aClip.left, aClip.top, aClip.right, aClip.bottom);
    SetTextColor(aDc, aColor);
    RECT box = aClient;
    DrawTextA(aDc, aText, -1, &box, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
    RestoreDC(aDc, saved);
}

} // namespace

CProgressSkin::CProgressSkin()
    : m_crBar(GetSysColor(COLOR_HIGHLIGHT)), m_crBack(GetSysColor(COLOR_BTNFACE)),
      m_crTextOnBack(GetSysColor(COLOR_HIGHLIGHT)), m_crTextOnBar(GetSysColor(COLOR_WINDOW)),
      m_hFont(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)))
{}

CProgressSkin::~CProgressSkin()
{
    Detach();
}

bool CProgressSkin::Attach(HWND aBar)
{
    if (aBar == nullptr || m_hBar != nullptr) {
        return false;
    }
    m_hBar = aBar;
    SetPropA(aBar, kSkinProp, this);
    m_pPrevious = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(aBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CProgressSkin::Proc)));
    return m_pPrevious != nullptr;
}

void CProgressSkin::Detach()
{
    if (m_hBar == nullptr) {
        return;
    }
    if (IsWindow(m_hBar)) {
        SetWindowLongPtrA(m_hBar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pPrevious));
        RemovePropA(m_hBar, kSkinProp);
    }
    m_hBar = nullptr;
    m_pPrevious = nullptr;
}

void CProgressSkin::SetText(const char* aText)
{
    snprintf(m_szText, sizeof(m_szText), "%s", aText != nullptr ? aText : "");
}

void CProgressSkin::FormatText(const char* aLabel, int aPercent, char* aOut, size_t aSize)
{
    if (aLabel == nullptr || *aLabel == '\0') {
        snprintf(aOut, aSize, "%d%%", aPercent);
    } else {
        snprintf(aOut, aSize, "%s %d%%", aLabel, aPercent);
    }
}

LRESULT CALLBACK CProgressSkin::Proc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* skin = static_cast<CProgressSkin*>(GetPropA(aWindow, kSkinProp));
    if (skin == nullptr) {
        return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
    }
    WNDPROC previous = skin->m_pPrevious;
    switch (aMessage) {
    case WM_PAINT:
        skin->Paint();
        return 0;
    case WM_ERASEBKGND:
        return 0;
    case WM_NCDESTROY:
        // The bar goes: its own procedure again for its last message.
        skin->Detach();
        return CallWindowProcA(previous, aWindow, aMessage, aWParam, aLParam);
    default:
        return CallWindowProcA(previous, aWindow, aMessage, aWParam, aLParam);
    }
}

void CProgressSkin::Paint()
{
    int pos = static_cast<int>(CallWindowProcA(m_pPrevious, m_hBar, PBM_GETPOS, 0, 0));
    PBRANGE range{0, 0};
    CallWindowProcA(m_pPrevious, m_hBar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
    double fraction =
        range.iHigh > range.iLow ? static_cast<double>(pos - range.iLow) / (range.iHigh - range.iLow) : 0.0;

    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hBar, &ps);
    RECT clip{};
    GetClipBox(dc, &clip);
    int width = clip.right - clip.left;
    int height = clip.bottom - clip.top;
    if (width > 0 && height > 0) {
        HDC memory = CreateCompatibleDC(dc);
        HBITMAP bitmap = CreateCompatibleBitmap(dc, width, height);
        HGDIOBJ oldBitmap = SelectObject(memory, bitmap);
        SetWindowOrgEx(memory, clip.left, clip.top, nullptr);

        RECT client{};
        GetClientRect(m_hBar, &client);
        RECT done = client;
        RECT rest = client;
        if ((GetWindowLongA(m_hBar, GWL_STYLE) & PBS_VERTICAL) != 0) {
            done.top = client.bottom - static_cast<int>(fraction * (client.bottom - client.top));
            rest.bottom = done.top;
        } else {
            done.right = client.left + static_cast<int>((client.right - client.left) * fraction);
            rest.left = done.right;
        }
        Fill(memory, done, m_crBar);
        Fill(memory, rest, m_crBack);
        if (m_bShowText != 0) {
            HGDIOBJ oldFont = SelectObject(memory, m_hFont);
            char text[1100];
            FormatText(m_szText, static_cast<int>(fraction * 100), text, sizeof(text));
            SetBkMode(memory, TRANSPARENT);
            TextIn(memory, client, done, text, m_crTextOnBar);
            TextIn(memory, client, rest, text, m_crTextOnBack);
            SelectObject(memory, oldFont);
        }
        BitBlt(dc, clip.left, clip.top, width, height, memory, clip.left, clip.top, SRCCOPY);
        SelectObject(memory, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(memory);
    }
    EndPaint(m_hBar, &ps);
}
