#include "UColorLabel.h"

#include <new>
#include <string>

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "KwUserSystem.h"
#include "UNGdiHelpers.h"

namespace {

constexpr int kMaxTakenText = 254;

} // namespace

CUColorLabel::CUColorLabel()
    : m_TextColor(GetSysColor(COLOR_BTNTEXT)), m_BackColor(GetSysColor(COLOR_BTNFACE)),
      m_hFont(UNCopyFont(GetStockObject(DEFAULT_GUI_FONT)))
{}

CUColorLabel::~CUColorLabel()
{
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
    delete[] m_pText;
}

void CUColorLabel::Redraw(bool aRedraw)
{
    if (aRedraw && m_hWnd != nullptr) {
        RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
}

void CUColorLabel::Store(const WCHAR* aText, size_t aLength)
{
    delete[] m_pText;
    m_pText = nullptr;
    if (aLength == 0) {
        return;
    }
    m_pText = new (std::nothrow) WCHAR[aLength + 1]; // no memory: the label is empty
    if (m_pText != nullptr) {
        std::char_traits<WCHAR>::copy(m_pText, aText, aLength);
        m_pText[aLength] = 0;
    }
}

void CUColorLabel::SetBackColor(COLORREF aColor, bool aRedraw)
{
    m_BackColor = aColor;
    Redraw(aRedraw);
}

void CUColorLabel::SetTextColor(COLORREF aColor, bool aRedraw)
{
    m_TextColor = aColor;
    Redraw(aRedraw);
}

void CUColorLabel::SetText(const char* aText, bool aRedraw)
{
    std::u16string wide;
    if (aText != nullptr && *aText != '\0') {
        int bytes = static_cast<int>(std::char_traits<char>::length(aText));
        wide.resize(static_cast<size_t>(bytes));
        int n = MultiByteToWideChar(CP_ACP, 0, aText, bytes, wide.data(), bytes);
        wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    Store(wide.data(), wide.size());
    Redraw(aRedraw);
}

void CUColorLabel::SetTextFont(HFONT aFont, bool aRedraw)
{
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
    m_hFont = UNCopyFont(aFont);
    Redraw(aRedraw);
}

void CUColorLabel::SetTransparent(bool aTransparent, bool aRedraw)
{
    m_bTransparent = aTransparent;
    UNSetTransparentStyle(m_hWnd, aTransparent);
    Redraw(aRedraw);
}

BOOL CUColorLabel::SubclassWindow(HWND aWindow)
{
    if (!CWindowImpl<CUColorLabel>::SubclassWindow(aWindow)) {
        return FALSE;
    }
    WCHAR text[kMaxTakenText + 1] = {};
    int n = GetWindowText(text, kMaxTakenText + 1);
    if (n > 0) {
        Store(text, static_cast<size_t>(n));
        SetWindowText(u"");
    }
    return TRUE;
}

LRESULT CUColorLabel::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}

LRESULT CUColorLabel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client;
    GetClientRect(&client);
    if (!m_bTransparent) {
        HBRUSH back = CreateSolidBrush(m_BackColor);
        FillRect(dc, &client, back);
        DeleteObject(back);
    }
    if (m_pText != nullptr) {
        const UINT format = UNStaticTextFormat(GetStyle());
        HGDIOBJ oldFont = m_hFont != nullptr ? SelectObject(dc, m_hFont) : nullptr;
        COLORREF oldText = ::SetTextColor(dc, m_TextColor);
        COLORREF oldBack = ::SetBkColor(dc, m_BackColor);
        int oldMode = SetBkMode(dc, m_bTransparent ? TRANSPARENT : OPAQUE);
        DrawTextW(dc, m_pText, -1, &client, format);
        SetBkMode(dc, oldMode);
        ::SetBkColor(dc, oldBack);
        ::SetTextColor(dc, oldText);
        if (oldFont != nullptr) {
            SelectObject(dc, oldFont);
        }
    }
    EndPaint(m_hWnd, &paint);
    return 1;
}
