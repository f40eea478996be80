#include "UStaticCtrl.h"

#include "KwControlsStandard.h"
#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"

CUStaticCtrl::CUStaticCtrl() = default;

CUStaticCtrl::~CUStaticCtrl()
{
    if (m_hSnapshot != nullptr) {
        DeleteObject(m_hSnapshot);
    }
}

void CUStaticCtrl::Repaint()
{
    if (m_hWnd == nullptr) {
        return;
    }
    UpdateCtrl();
    Invalidate(TRUE);
}

void CUStaticCtrl::SetText(const WCHAR* aText)
{
    m_Text = aText != nullptr ? aText : u"";
    if (m_hWnd != nullptr) {
        SetWindowText(m_Text.c_str());
    }
    Repaint();
}

void CUStaticCtrl::SetText(const char* aText)
{
    m_Text.clear();
    if (aText != nullptr && *aText != '\0') {
        int bytes = static_cast<int>(std::char_traits<char>::length(aText));
        m_Text.resize(static_cast<size_t>(bytes));
        int n = MultiByteToWideChar(CP_ACP, 0, aText, bytes, m_Text.data(), bytes);
        m_Text.resize(n > 0 ? static_cast<size_t>(n) : 0);
    }
    Repaint();
}

const WCHAR* CUStaticCtrl::GetText() const
{
    return m_Text.empty() ? nullptr : m_Text.c_str();
}

void CUStaticCtrl::SetTextColor(COLORREF aColor)
{
    m_TextColor = aColor;
    if (m_hWnd != nullptr) {
        UpdateCtrl();
    }
}

void CUStaticCtrl::SetBkColor(COLORREF aColor)
{
    m_BkColor = aColor;
    if (m_hWnd != nullptr) {
        UpdateCtrl();
    }
}

void CUStaticCtrl::SetBkGroundColor(COLORREF aColor)
{
    m_FillColor = aColor;
    if (m_hWnd != nullptr) {
        Invalidate(TRUE);
    }
}

void CUStaticCtrl::SetTransparent(BOOL aTransparent)
{
    m_bTransparent = aTransparent;
}

void CUStaticCtrl::SetGradateBk(BOOL aGradate)
{
    m_bGradate = aGradate;
}

void CUStaticCtrl::SetFont(HFONT aFont)
{
    if (aFont != nullptr) {
        m_hFont = aFont;
    }
}

HFONT CUStaticCtrl::DrawingFont() const
{
    return m_hFont != nullptr ? m_hFont : GetFont();
}

void CUStaticCtrl::GetTextSize(SIZE& aSize)
{
    aSize = SIZE{0, 0};
    HDC dc = ::GetDC(m_hWnd);
    if (dc == nullptr) {
        return;
    }
    HFONT font = DrawingFont();
    HGDIOBJ old = font != nullptr ? SelectObject(dc, font) : nullptr;
    GetTextExtentPoint32W(dc, m_Text.c_str(), static_cast<int>(m_Text.size()), &aSize);
    if (old != nullptr) {
        SelectObject(dc, old);
    }
    ::ReleaseDC(m_hWnd, dc);
}

void CUStaticCtrl::UpdateCtrl()
{
    HWND parent = GetParent();
    if (m_hWnd == nullptr || parent == nullptr) {
        return;
    }
    RECT r;
    GetWindowRect(&r);
    ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&r), 2);
    ::InvalidateRect(parent, &r, TRUE);
}

LRESULT CUStaticCtrl::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}

LRESULT CUStaticCtrl::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client;
    GetClientRect(&client);
    if (m_FillColor != 0) {
        HBRUSH fill = CreateSolidBrush(m_FillColor);
        FillRect(dc, &client, fill);
        DeleteObject(fill);
    }
    if (m_bTransparent) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        ::SetBkColor(dc, m_BkColor);
    }
    ::SetTextColor(dc, m_TextColor);
    HFONT font = DrawingFont();
    HGDIOBJ oldFont = font != nullptr ? SelectObject(dc, font) : nullptr;

    std::u16string text = m_Text;
    if (text.empty()) {
        int length = GetWindowTextLength();
        if (length > 0) {
            text.resize(static_cast<size_t>(length) + 1);
            int n = GetWindowText(text.data(), length + 1);
            text.resize(n > 0 ? static_cast<size_t>(n) : 0);
        }
    }
    if (!text.empty()) {
        DWORD style = GetStyle();
        UINT format = DT_WORDBREAK;
        if (style & SS_CENTERIMAGE) {
            format = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
        } else if (style & SS_CENTER) {
            format = DT_SINGLELINE | DT_END_ELLIPSIS;
        }
        if (style & SS_CENTER) {
            format |= DT_CENTER;
        }
        if (style & SS_RIGHT) {
            format |= DT_RIGHT;
        }
        const int width = client.right - client.left;
        const int height = client.bottom - client.top;
        if (m_bGradate) {
            HDC memory = CreateCompatibleDC(dc);
            if (m_hSnapshot == nullptr) {
                // What lies under the control now is kept for every later text.
                m_hSnapshot = CreateCompatibleBitmap(dc, width, height);
                HGDIOBJ old = SelectObject(memory, m_hSnapshot);
                BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
                SelectObject(memory, old);
            } else {
                HGDIOBJ old = SelectObject(memory, m_hSnapshot);
                BitBlt(dc, 0, 0, width, height, memory, 0, 0, SRCCOPY);
                SelectObject(memory, old);
            }
            DeleteDC(memory);
        }
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, format);
    }
    if (oldFont != nullptr) {
        SelectObject(dc, oldFont);
    }
    EndPaint(m_hWnd, &paint);
    return 0;
}
