/*
 * Creates the caption's label, fills the strip behind it with one colour and passes mouse messages
 * to the drag object together with the window that must hold the capture.
 */
#include "palette/AtnToolBarCaption.h"

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "palette/AtnToolBar.h"

LRESULT CAtnToolBarCaption::OnCreate(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Clearing the flag lets the default WM_CREATE handling run as well.
    aHandled = FALSE;
    m_Label.Create(m_hWnd, RECT{6, 2, 200, 26}, nullptr, WS_CHILD | WS_VISIBLE);
    m_Label.SetTransparent(TRUE);
    m_Label.SetTextColor(RGB(240, 240, 240));
    return 0;
}

LRESULT CAtnToolBarCaption::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    HBRUSH back = ::CreateSolidBrush(m_BkColor);
    ::FillRect(dc, &client, back);
    ::DeleteObject(back);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CAtnToolBarCaption::OnMouse(UINT aMessage, WPARAM, LPARAM, BOOL&)
{
    m_Drag.OnMouseMessage(aMessage, m_hWnd, m_Bar);
    return 0;
}
