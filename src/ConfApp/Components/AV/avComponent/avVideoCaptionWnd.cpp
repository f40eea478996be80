#include "avVideoCaptionWnd.h"

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"

LRESULT CVideoCaptionWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT rect{};
    GetClientRect(&rect);
    // The strip's background, in the panel's frame colour.
    HBRUSH brush = CreateSolidBrush(RGB(149, 167, 192));
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CVideoCaptionWnd::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}
