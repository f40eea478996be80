#include "UComboxEx.h"

#include "KwControlsStandard.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwUserSystem.h"

namespace {

// Each channel moved aPercent of the way from the highlight to the window colour, truncated toward zero.
COLORREF Blend(COLORREF aHighlight, COLORREF aWindow, int aPercent)
{
    auto channel = [aPercent](int aFrom, int aTo) { return aFrom + (aTo - aFrom) * aPercent / 100; };
    return RGB(channel(GetRValue(aHighlight), GetRValue(aWindow)), channel(GetGValue(aHighlight), GetGValue(aWindow)),
               channel(GetBValue(aHighlight), GetBValue(aWindow)));
}

} // namespace

CUComboxEx::CUComboxEx() : m_Edit(reinterpret_cast<LPCWSTR>(u"EDIT"), this, 1), m_ArrowFace(GetSysColor(COLOR_BTNFACE))
{}

CUComboxEx::~CUComboxEx()
{
    if (m_hArrowBitmap != nullptr) {
        DeleteObject(m_hArrowBitmap);
    }
    if (m_hDisabledArrowBitmap != nullptr) {
        DeleteObject(m_hDisabledArrowBitmap);
    }
}

void CUComboxEx::Refresh(BOOL aErase)
{
    Invalidate(aErase);
    UpdateWindow();
}

LRESULT CUComboxEx::OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    m_Highlight = GetSysColor(COLOR_HIGHLIGHT);
    HDC screen = ::GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    ::ReleaseDC(nullptr, screen);
    if (bits <= 8) {
        // A palette screen: blends would dither, the plain highlight does not.
        m_FocusFill = m_Highlight;
        m_DroppedFill = m_Highlight;
    } else {
        COLORREF window = GetSysColor(COLOR_WINDOW);
        m_FocusFill = Blend(m_Highlight, window, 70);
        m_DroppedFill = Blend(m_Highlight, window, 60);
    }
    HWND child = GetWindow(GW_CHILD);
    if (child != nullptr) {
        m_Edit.SubclassWindow(child);
    }
    return result;
}

LRESULT CUComboxEx::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUComboxEx::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    COLORREF frame = m_bLitFrame ? m_Highlight : GetSysColor(COLOR_WINDOW);
    COLORREF arrowFill = m_ArrowFace;
    if (IsWindowEnabled()) {
        HWND focus = ::GetFocus();
        bool focused = focus != nullptr && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
        if (m_bMouseOver || m_bEditHover || focused) {
            frame = m_Highlight;
            arrowFill = m_FocusFill;
        }
        if (SendMessage(CB_GETDROPPEDSTATE) != 0) {
            frame = m_Highlight;
            arrowFill = m_DroppedFill;
        }
    }
    const int edge = GetSystemMetrics(SM_CXEDGE);

    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT r;
    GetClientRect(&r);
    const int arrowWidth = m_bBitmapArrow ? m_nArrowBitmapWidth : GetSystemMetrics(SM_CXHTHUMB);
    RECT arrow{r.right - arrowWidth, r.top, r.right, r.bottom};
    ValidateRect(m_hWnd, &arrow);
    LRESULT result = DefWindowProc(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);

    int saved = SaveDC(dc);
    HPEN pen = CreatePen(PS_SOLID, 1, frame);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
    ExcludeClipRect(dc, r.left + edge, r.top + edge, arrow.left - edge + (m_bBitmapArrow ? 1 : 0), r.bottom - edge);
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectClipRgn(dc, nullptr);
    HBRUSH fill = nullptr;
    if (m_bBitmapArrow) {
        HBITMAP bitmap = IsWindowEnabled() ? m_hArrowBitmap : m_hDisabledArrowBitmap;
        if (bitmap != nullptr) {
            HDC memory = CreateCompatibleDC(dc);
            HGDIOBJ old = SelectObject(memory, bitmap);
            StretchBlt(dc, arrow.left, arrow.top, arrow.right - arrow.left, arrow.bottom - arrow.top, memory, 0, 0,
                       m_nArrowBitmapWidth, m_nArrowBitmapHeight, SRCCOPY);
            SelectObject(memory, old);
            DeleteDC(memory);
        }
    } else {
        fill = CreateSolidBrush(arrowFill);
        SelectObject(dc, fill);
        Rectangle(dc, arrow.left, arrow.top, arrow.right, arrow.bottom);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        SetPolyFillMode(dc, WINDING);
        const int left = arrow.left + 5;
        const int right = arrow.right - 5;
        const POINT triangle[3] = {
            {left, arrow.top + 8}, {right, arrow.top + 8}, {(right - left) / 2 + left, arrow.top + 11}};
        Polygon(dc, triangle, 3);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    RestoreDC(dc, saved);
    DeleteObject(pen);
    if (fill != nullptr) {
        DeleteObject(fill);
    }
    EndPaint(m_hWnd, &paint);
    return result;
}

LRESULT CUComboxEx::OnMouseMove(UINT, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    aHandled = FALSE;
    if (!m_bMouseOver) {
        m_bMouseOver = true;
        SendMessage(kMouseEnterMessage, aWParam, aLParam);
        if (m_bForceUpdate) {
            Refresh(TRUE);
        }
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
    }
    return 0;
}

LRESULT CUComboxEx::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    if (m_bMouseOver) {
        m_bMouseOver = false;
        if (m_bForceUpdate) {
            Refresh(TRUE);
        }
    }
    return 0;
}

LRESULT CUComboxEx::OnFocusChange(WORD, WORD, HWND, BOOL&)
{
    const MSG* message = GetCurrentMessage();
    LRESULT result = message != nullptr
                         ? ::DefWindowProcW(m_hWnd, message->message - OCM_BASE, message->wParam, message->lParam)
                         : 0;
    Invalidate(TRUE);
    return result;
}

LRESULT CUComboxEx::OnEditMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    if (!m_bEditHover) {
        m_bEditHover = 1;
        Refresh(FALSE);
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_Edit.m_hWnd, 0};
        TrackMouseEvent(&track);
    }
    return 0;
}

LRESULT CUComboxEx::OnEditMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    if (m_bEditHover) {
        m_bEditHover = 0;
        Refresh(FALSE);
    }
    return 0;
}

int CUCombox::AddString(const WCHAR* aText)
{
    return static_cast<int>(SendMessageW(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(aText)));
}
