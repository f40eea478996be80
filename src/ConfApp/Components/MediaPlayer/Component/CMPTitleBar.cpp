#include "CMPTitleBar.h"

#include <cstdlib>

#include "CMPCtrlWnd.h"
#include "CMPSession.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwUserImages.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

constexpr COLORREF kBarBackground = RGB(186, 202, 225);
constexpr int kBarCap = 13;
constexpr int kBarTop = 3;
constexpr int kBarHeight = 25;

int BarTextWidth(HDC aDc, const std::u16string& aText)
{
    SIZE size{};
    if (!aText.empty())
        ::GetTextExtentPoint32W(aDc, aText.c_str(), static_cast<int>(aText.size()), &size);
    return size.cx;
}

void BarBlit(HDC aDc, HBITMAP aPicture, int aLeft, int aTop, int aWidth, int aHeight)
{
    if (aPicture == nullptr || aWidth <= 0)
        return;
    BITMAP info{};
    ::GetObjectW(aPicture, sizeof(info), &info);
    HDC source = ::CreateCompatibleDC(aDc);
    HGDIOBJ old = ::SelectObject(source, aPicture);
    ::StretchBlt(aDc, aLeft, aTop, aWidth, aHeight, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    ::SelectObject(source, old);
    ::DeleteDC(source);
}

} // namespace

std::u16string MPCutTitle(HDC aDc, const std::u16string& aTitle, int aWidth)
{
    if (aWidth <= 0 || aTitle.empty())
        return std::u16string();
    if (BarTextWidth(aDc, aTitle) <= aWidth)
        return aTitle;
    size_t fits = 0;
    while (fits < aTitle.size() && BarTextWidth(aDc, aTitle.substr(0, fits + 1)) <= aWidth)
        ++fits;
    return fits == 0 ? std::u16string() : aTitle.substr(0, fits) + u"...";
}

CMPTitleBar::~CMPTitleBar()
{
    Free();
}

void CMPTitleBar::Free()
{
    for (HGDIOBJ* object : {reinterpret_cast<HGDIOBJ*>(&m_font), reinterpret_cast<HGDIOBJ*>(&m_left),
                            reinterpret_cast<HGDIOBJ*>(&m_right), reinterpret_cast<HGDIOBJ*>(&m_middle)}) {
        if (*object != nullptr)
            ::DeleteObject(*object);
        *object = nullptr;
    }
}

HWND CMPTitleBar::CreateBar(HWND aParent)
{
    Free();
    HINSTANCE resources = MPResourceInstance();
    m_left = ::LoadBitmapW(resources, MAKEINTRESOURCEW(6325));
    m_right = ::LoadBitmapW(resources, MAKEINTRESOURCEW(6326));
    m_middle = ::LoadBitmapW(resources, MAKEINTRESOURCEW(6327));
    const std::u16string face = MPLoadString(110);
    const std::u16string size = MPLoadString(111);
    std::string digits(size.begin(), size.end());
    const int height = -static_cast<int>(std::atoi(digits.c_str()) * 1.2);
    m_font = ::CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, GetFontCharset(), OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face.c_str());
    RECT rect{0, 0, 0, 0};
    return Create(aParent, rect, nullptr, WS_CHILD | WS_VISIBLE);
}

std::u16string CMPTitleBar::TimeText() const
{
    if (m_mode == 2)
        return std::u16string();
    return FormatPlayTime(m_position, m_mode) + u" | " + FormatPlayTime(m_duration, m_mode);
}

void CMPTitleBar::SetPlayText(int aPosition, int aDuration, const std::u16string& aTitle, int aMode)
{
    const bool sameTitle = !m_idle && aTitle == m_title;
    m_idle = false;
    m_position = aPosition;
    m_duration = aDuration;
    m_mode = aMode;
    m_title = aTitle;
    if (m_hWnd == nullptr)
        return;
    const bool known = m_timeRect.right > m_timeRect.left;
    ::InvalidateRect(m_hWnd, sameTitle && known ? &m_timeRect : nullptr, FALSE);
}

void CMPTitleBar::ClearPlayText()
{
    m_idle = true;
    m_title.clear();
    if (m_hWnd != nullptr)
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
}

LRESULT CMPTitleBar::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right;
    HBRUSH background = ::CreateSolidBrush(kBarBackground);
    ::FillRect(dc, &client, background);
    ::DeleteObject(background);
    BarBlit(dc, m_left, 0, kBarTop, kBarCap, kBarHeight);
    BarBlit(dc, m_right, w - kBarCap, kBarTop, kBarCap, kBarHeight);
    BarBlit(dc, m_middle, kBarCap, kBarTop, w - 2 * kBarCap, kBarHeight);
    if (!m_idle) {
        HGDIOBJ font = ::SelectObject(dc, m_font != nullptr ? m_font : ::GetStockObject(DEFAULT_GUI_FONT));
        const int mode = ::SetBkMode(dc, TRANSPARENT);
        const std::u16string time = TimeText();
        const int timeWidth = BarTextWidth(dc, time);
        RECT timeRect{w - kBarCap - timeWidth, kBarTop, w - kBarCap, kBarTop + kBarHeight};
        if (!time.empty())
            ::DrawTextW(dc, time.c_str(), static_cast<int>(time.size()), &timeRect,
                        DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        m_timeRect = timeRect;
        const int free = w - 2 * kBarCap;
        if (free >= timeWidth + 20 && !m_title.empty()) {
            const std::u16string shown = MPCutTitle(dc, m_title, free - timeWidth - 20);
            // The "..." after a cut start may reach into the gap before the times.
            RECT titleRect{kBarCap, kBarTop, w - kBarCap - timeWidth, kBarTop + kBarHeight};
            if (!shown.empty())
                ::DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &titleRect,
                            DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
        ::SetBkMode(dc, mode);
        ::SelectObject(dc, font);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CMPTitleBar::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_timeRect = RECT{};
    aHandled = FALSE;
    return 0;
}
