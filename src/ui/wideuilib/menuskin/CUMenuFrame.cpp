#include "CUMenuFrame.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwUserPaint.h"

CUMenuFrame::CUMenuFrame(COLORREF aFrameColor) : m_FrameColor(aFrameColor) {}

CUMenuFrame::~CUMenuFrame() = default;

LRESULT CUMenuFrame::OnNcPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    DefWindowProc(aMessage, aWParam, aLParam);
    // wParam 1 means the whole frame; anything above is the update region.
    PaintFrame(aWParam > 1 ? reinterpret_cast<HRGN>(aWParam) : nullptr);
    return 1;
}

LRESULT CUMenuFrame::OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    DefWindowProc(aMessage, aWParam, aLParam);
    PaintFrame(nullptr);
    return 1;
}

LRESULT CUMenuFrame::OnPaint(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_Shadow.Create(m_hWnd);
    aHandled = FALSE;
    return 0;
}

void CUMenuFrame::OnFinalMessage(HWND)
{
    delete this;
}

void CUMenuFrame::PaintFrame(HRGN aClip)
{
    HDC dc = GetWindowDC(m_hWnd);
    if (dc == nullptr) {
        return;
    }
    RECT r{};
    GetWindowRect(&r);
    int w = r.right - r.left;
    int h = r.bottom - r.top;
    if (aClip != nullptr) {
        HRGN clip = CreateRectRgn(0, 0, 0, 0);
        CombineRgn(clip, aClip, nullptr, RGN_COPY);
        OffsetRgn(clip, -r.left, -r.top);
        ExtSelectClipRgn(dc, clip, RGN_AND);
        DeleteObject(clip);
    }
    HPEN pen = CreatePen(PS_SOLID, 5, RGB(255, 255, 255));
    HGDIOBJ oldPen = SelectObject(dc, pen);
    POINT outline[5] = {{0, 0}, {0, h - 1}, {w - 1, h - 1}, {w - 1, 0}, {0, 0}};
    Polyline(dc, outline, 5);
    SelectObject(dc, oldPen);
    DeleteObject(pen);
    HBRUSH brush = CreateSolidBrush(m_FrameColor);
    RECT all{0, 0, w, h};
    FrameRect(dc, &all, brush);
    DeleteObject(brush);
    ReleaseDC(m_hWnd, dc);
}
