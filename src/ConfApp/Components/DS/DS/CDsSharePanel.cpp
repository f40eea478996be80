#include "CDsSharePanel.h"

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"

namespace {

constexpr COLORREF kPanelBack = 0xF3E8E0;
constexpr COLORREF kPanelLine = 0xC0A795;

} // namespace

void CDsSharePanel::ShowPanel(int aShow)
{
    HWND parent = m_hWnd != nullptr ? ::GetParent(m_hWnd) : nullptr;
    if (aShow != 0) {
        if (parent != nullptr) {
            RECT client{};
            ::GetClientRect(parent, &client);
            ::MoveWindow(m_hWnd, client.left, client.top, client.right - client.left, client.bottom - client.top, TRUE);
        }
        if (m_hWnd != nullptr)
            ::ShowWindow(m_hWnd, SW_SHOW);
        if (m_hFrame != nullptr)
            ::ShowWindow(m_hFrame, SW_HIDE);
        return;
    }
    if (m_hFrame != nullptr)
        ::ShowWindow(m_hFrame, SW_SHOW);
    if (m_hWnd != nullptr)
        ::ShowWindow(m_hWnd, SW_HIDE);
}

LRESULT CDsSharePanel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH back = CreateSolidBrush(kPanelBack);
    FillRect(dc, &client, back);
    DeleteObject(back);
    HPEN pen = CreatePen(PS_SOLID, 1, kPanelLine);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, client.left, client.top, nullptr);
    LineTo(dc, client.right - 1, client.top);
    LineTo(dc, client.right - 1, client.bottom - 1);
    LineTo(dc, client.left, client.bottom - 1);
    LineTo(dc, client.left, client.top);
    SelectObject(dc, old);
    DeleteObject(pen);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}
