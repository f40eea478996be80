/*
 * Lays out the bar's buttons and combo boxes, paints the grip and forwards commands from the
 * controls to the bar. The stored dock position steers both layout and grip. Choices from plain
 * combo boxes arrive as WM_COMMAND, those from owner-drawn ones as a message of their own, and the
 * bar receives both with the combo's index.
 */
#include "palette/AtnToolBarPanel.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "palette/AtnBitmapButton.h"
#include "KwControlsStandard.h"
#include "palette/AtnToolBar.h"

LRESULT CAtnToolBarPanel::OnCreate(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    // The buttons are made here so that they exist when a later WM_SIZE places them; OnSize skips
    // those without a window.
    m_Bar.CreateButtons(m_hWnd);
    return 0;
}

LRESULT CAtnToolBarPanel::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    bool vertical = m_nDockPosition == kAtnDockLeft || m_nDockPosition == kAtnDockRight;
    // Docked, the row starts at 10 to clear the grip, which reaches pixel 7; a floating bar has no
    // grip.
    int left = m_nDockPosition == kAtnFloating ? 6 : 10;
    int count = m_Bar.GetButtonCount();
    for (int i = 0; i < count; ++i) {
        CAtnBitmapButton* button = m_Bar.GetButton(i);
        if (button == nullptr || button->m_hWnd == nullptr) {
            continue;
        }
        // On a side the third button (i = 2) goes to y = 10 + 21 * 2 = 52. In a docked row it goes
        // to x = 10 + 25 * 2 = 60 plus the combo widths before it.
        if (vertical) {
            ::MoveWindow(button->m_hWnd, 0, 10 + kAtnCellHeight * i, kAtnCellWidth, kAtnCellHeight, TRUE);
        } else {
            ::MoveWindow(button->m_hWnd, left + kAtnCellWidth * i + m_Bar.ComboWidthBefore(i), 2, kAtnCellWidth,
                         kAtnCellHeight, TRUE);
        }
    }
    // Combo boxes stay where they are while the bar stands on a side.
    int earlier = 0;
    for (int i = 0; i < m_Bar.GetComboCount() && !vertical; ++i) {
        const AtnComboDesc& desc = m_Bar.GetComboDesc(i);
        HWND combo = m_Bar.GetComboWindow(i);
        if (combo != nullptr) {
            // The height it was made with is its list's; the field keeps its own.
            RECT field;
            ::GetWindowRect(combo, &field);
            ::MoveWindow(combo, desc.m_nPosition * kAtnCellWidth + left + earlier, 2, desc.m_nWidth,
                         field.bottom - field.top, TRUE);
        }
        // Added even when the combo has no window, so later ones keep their places. With 100
        // pixels earlier, a combo at position 3 in a docked row starts at 75 + 10 + 100 = 185.
        earlier += desc.m_nWidth;
    }
    return 0;
}

LRESULT CAtnToolBarPanel::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HBRUSH back = ::CreateSolidBrush(m_BkColor);
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    HPEN white = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HPEN grey = ::CreatePen(PS_SOLID, 1, RGB(100, 100, 100));
    // Keeps the DC's original pen; the later switch to grey drops its return value, so the
    // original can be put back before both pens are deleted.
    HGDIOBJ old = ::SelectObject(dc, white);
    auto line = [dc](int aX1, int aY1, int aX2, int aY2) {
        ::MoveToEx(dc, aX1, aY1, nullptr);
        ::LineTo(dc, aX2, aY2);
    };
    // Two ridges, each a white line with a grey one beside it, run across the row; a floating bar
    // matches neither branch.
    if (m_nDockPosition == kAtnDockTop || m_nDockPosition == kAtnDockBottom) {
        line(2, 3, 2, client.bottom - 3);
        line(5, 3, 5, client.bottom - 3);
        ::SelectObject(dc, grey);
        line(4, 3, 4, client.bottom - 3);
        line(7, 3, 7, client.bottom - 3);
    } else if (m_nDockPosition == kAtnDockLeft || m_nDockPosition == kAtnDockRight) {
        line(2, 2, client.right - 3, 2);
        line(3, 5, client.right - 3, 5);
        ::SelectObject(dc, grey);
        line(3, 4, client.right - 3, 4);
        line(3, 7, client.right - 3, 7);
    }
    ::SelectObject(dc, old);
    ::DeleteObject(white);
    ::DeleteObject(grey);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CAtnToolBarPanel::OnCommand(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    int combo = m_Bar.FindCombo(reinterpret_cast<HWND>(aLParam), false);
    if (combo >= 0 && HIWORD(aWParam) == CBN_SELENDOK) {
        m_Bar.OnComboSelect(combo,
                            static_cast<int>(::SendMessageW(reinterpret_cast<HWND>(aLParam), CB_GETCURSEL, 0, 0)));
        return 0;
    }
    // A zero window means a menu or accelerator, and a nonzero code is not a button click. Left
    // unhandled, a control's notification goes on to REFLECT_NOTIFICATIONS, through which
    // CZMComboBox gets its OCM_COMMAND.
    if (aLParam == 0 || HIWORD(aWParam) != 0) {
        aHandled = FALSE;
        return 0;
    }
    // The sender's place in the row, not its control id.
    m_Bar.OnPanelButton(m_Bar.FindButton(reinterpret_cast<HWND>(aLParam)));
    return 0;
}

LRESULT CAtnToolBarPanel::OnOpenList(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    m_Bar.OpenList(static_cast<int>(aWParam), true);
    return 0;
}

LRESULT CAtnToolBarPanel::OnOwnerComboSelect(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // Here wParam is the combo's window and lParam the chosen row's data, not its index; unknown
    // windows are ignored.
    int combo = m_Bar.FindCombo(reinterpret_cast<HWND>(aWParam), true);
    if (combo >= 0) {
        m_Bar.OnOwnerComboSelect(combo, aLParam);
    }
    return 0;
}

LRESULT CAtnToolBarPanel::OnMouse(UINT aMessage, WPARAM, LPARAM, BOOL&)
{
    m_Drag.OnMouseMessage(aMessage, m_hWnd, m_Bar);
    return 0;
}
