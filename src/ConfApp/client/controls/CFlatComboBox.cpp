/*
 * Paints a subclassed combo box flat and keeps its look in step with mouse, focus and drop state.
 * SubclassWindow or WM_CREATE leads to Init, which derives the colours and hooks the edit child.
 * The mouse and reflected-command handlers then set hover flags or invalidate, and OnPaint asks
 * IsHot and the dropped state afresh to pick its colours. The combo box and its edit have separate
 * hover flags, because moving from one window to the other counts as leaving the first.
 */
#include "CFlatComboBox.h"

#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

// Integer division drops the fraction of each component's step: 120 blended 70 percent toward 255
// gives 120 + 9450 / 100 = 214. The step may be negative, so 200 toward 100 gives 130.
COLORREF CFlatComboBox::BlendColor(COLORREF aFrom, COLORREF aTo, int aPercent)
{
    const int r = GetRValue(aFrom) + (GetRValue(aTo) - GetRValue(aFrom)) * aPercent / 100;
    const int g = GetGValue(aFrom) + (GetGValue(aTo) - GetGValue(aFrom)) * aPercent / 100;
    const int b = GetBValue(aFrom) + (GetBValue(aTo) - GetBValue(aFrom)) * aPercent / 100;
    return RGB(r, g, b);
}

// The 1 sends the edit's messages to ALT_MSG_MAP(1), apart from the combo box's own.
CFlatComboBox::CFlatComboBox()
    : m_Edit(reinterpret_cast<LPCWSTR>(u"EDIT"), this, 1), m_NormalFill(GetSysColor(COLOR_BTNFACE))
{}

CFlatComboBox::~CFlatComboBox() = default;

BOOL CFlatComboBox::SubclassWindow(HWND aWindow)
{
    if (!CWindowImpl<CFlatComboBox>::SubclassWindow(aWindow)) {
        return FALSE;
    }
    // A window that already exists gets no new WM_CREATE, so Init is run here, once m_hWnd is set.
    Init();
    return TRUE;
}

HWND CFlatComboBox::UnsubclassWindow()
{
    if (m_Edit.m_hWnd != nullptr) {
        m_Edit.UnsubclassWindow();
    }
    return CWindowImpl<CFlatComboBox>::UnsubclassWindow();
}

void CFlatComboBox::Init()
{
    HDC screen = ::GetDC(nullptr);
    const int depth = GetDeviceCaps(screen, BITSPIXEL);
    ::ReleaseDC(nullptr, screen);
    const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
    // Init overwrites this public field, so an owner's own border colour has to be set afterwards.
    m_clrBorder = highlight;
    if (depth > 8) {
        const COLORREF window = GetSysColor(COLOR_WINDOW);
        m_HotFill = BlendColor(highlight, window, 70);
        m_DroppedFill = BlendColor(highlight, window, 60);
    } else {
        m_HotFill = highlight;
        m_DroppedFill = highlight;
    }
    HWND child = ::GetWindow(m_hWnd, GW_CHILD);
    // Without an edit child m_Edit stays unattached; the second test keeps a repeated Init from
    // subclassing twice.
    if (child != nullptr && m_Edit.m_hWnd == nullptr) {
        m_Edit.SubclassWindow(child);
    }
}

LRESULT CFlatComboBox::OnCreate(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // The control's own creation comes first, so that its edit child exists when Init looks for
    // it.
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    Init();
    return result;
}

bool CFlatComboBox::IsHot() const
{
    const HWND focus = ::GetFocus();
    return m_bMouseOver || m_bEditHover || (focus != nullptr && (focus == m_hWnd || ::GetParent(focus) == m_hWnd));
}

LRESULT CFlatComboBox::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(m_hWnd, &paint);
    RECT client{};
    GetClientRect(&client);
    RECT button = client;
    button.left = client.right - GetSystemMetrics(SM_CXVSCROLL);
    ::ValidateRect(m_hWnd, &button);
    // The system control draws its content into this DC first; the flat border and button go over
    // it.
    const LRESULT result = DefWindowProc(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);

    COLORREF border = m_bAlwaysBorder ? m_clrBorder : GetSysColor(COLOR_WINDOW);
    COLORREF fill = m_NormalFill;
    COLORREF pen = border;
    if (::IsWindowEnabled(m_hWnd)) {
        if (IsHot()) {
            border = m_clrBorder;
            fill = m_HotFill;
        }
        // An open list outranks the hover fill and gives the button outline the border colour, hot
        // or not.
        if (::SendMessageW(m_hWnd, CB_GETDROPPEDSTATE, 0, 0) != 0) {
            pen = m_clrBorder;
            fill = m_DroppedFill;
        } else {
            pen = border;
        }
    }
    const int edge = GetSystemMetrics(SM_CXEDGE);
    HPEN linePen = CreatePen(PS_SOLID, 1, pen);
    HGDIOBJ oldPen = SelectObject(dc, linePen);
    HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_WINDOW));
    // Rectangle also fills its inside, so the content area is clipped out to keep the text just
    // drawn.
    ExcludeClipRect(dc, client.left + edge, client.top + edge, button.left - edge, client.bottom - edge);
    Rectangle(dc, client.left, client.top, client.right, client.bottom);
    SelectClipRgn(dc, nullptr);
    HBRUSH fillBrush = CreateSolidBrush(fill);
    SelectObject(dc, fillBrush);
    Rectangle(dc, button.left, button.top, button.right, button.bottom);
    // Selecting stock objects takes fillBrush and linePen out of the DC, which they must leave
    // before they are deleted.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    SelectObject(dc, GetStockObject(BLACK_BRUSH));
    const int oldMode = SetPolyFillMode(dc, WINDING);
    // In a 17 pixel wide button the arrow spans left + 5 to left + 12 and its tip is at left + 8,
    // three rows lower.
    const POINT arrow[3] = {{button.left + 5, button.top + 8},
                            {button.right - 5, button.top + 8},
                            {button.left + 5 + (button.right - button.left - 10) / 2, button.top + 11}};
    Polygon(dc, arrow, 3);
    SetPolyFillMode(dc, oldMode);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
    DeleteObject(fillBrush);
    DeleteObject(linePen);
    EndPaint(m_hWnd, &paint);
    return result;
}

LRESULT CFlatComboBox::OnNcPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CFlatComboBox::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (!m_bMouseOver) {
        m_bMouseOver = true;
        ::SendMessageW(m_hWnd, kMouseEntered, 0, 0);
        if (m_bForceUpdate) {
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
            ::UpdateWindow(m_hWnd);
        }
        // Leave tracking ends with each WM_MOUSELEAVE, so the first move after one arms it again.
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        TrackMouseEvent(&track);
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CFlatComboBox::OnMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_bMouseOver) {
        m_bMouseOver = false;
        if (m_bForceUpdate) {
            ::InvalidateRect(m_hWnd, nullptr, TRUE);
            ::UpdateWindow(m_hWnd);
        }
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CFlatComboBox::OnReflectedCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    const UINT code = HIWORD(aWParam);
    // These notifications change the focus or the dropped state without any mouse move, so the
    // colours need a repaint.
    if (code == CBN_CLOSEUP || code == CBN_KILLFOCUS || code == CBN_SETFOCUS) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
    }
    return result;
}

LRESULT CFlatComboBox::OnEditMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (!m_bEditHover) {
        m_bEditHover = true;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        ::UpdateWindow(m_hWnd);
        TRACKMOUSEEVENT track{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_Edit.m_hWnd, 0};
        TrackMouseEvent(&track);
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CFlatComboBox::OnEditMouseLeave(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_bEditHover) {
        m_bEditHover = false;
        ::InvalidateRect(m_hWnd, nullptr, FALSE);
        ::UpdateWindow(m_hWnd);
    }
    aHandled = FALSE;
    return 0;
}
