/*
 * Gives the system track bar its own colours, thumb picture and click-to-position behaviour by
 * subclassing it. The control keeps the range and position; the code here reads them by message
 * and paints channel and thumb from the custom draw notification. A button press jumps the thumb
 * through SetPos, a position change seen with the button down sets a dragging flag that blocks
 * SetPos, and the release clears it and may post a change message to the parent.
 */
#include "CUTrackBar.h"

#include "KwGdiBitmaps.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserResources.h"
#include "UNGdiHelpers.h"

namespace {

// The position last seen while the pointer moved, shared by every track bar of the process.
int g_LastSeenPos = -1;

} // namespace

CWndClassInfo& CUTrackBar::GetWndClassInfo()
{
    static CWndClassInfo wc = {
        {sizeof(WNDCLASSEXW), 0, StartWindowProc, 0, 0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr},
        reinterpret_cast<LPCWSTR>(u"msctls_trackbar32"),
        StartWindowProc,
        nullptr,
        TRUE,
        0,
        {}};
    return wc;
}

CUTrackBar::CUTrackBar() : m_hBackground(CreateSolidBrush(RGB(212, 208, 200))) {}

CUTrackBar::~CUTrackBar()
{
    DeleteObject(m_hBackground);
    if (m_hThumb != nullptr) {
        DeleteObject(m_hThumb);
    }
}

// The subclass is attached once the system control exists, so messages sent during creation,
// WM_CREATE among them, do not reach the handlers here. If attaching fails the window is
// destroyed, and the caller gets null.
HWND CUTrackBar::Create(HWND aParent, RECT aRect, LPCWSTR aName, DWORD aStyle, DWORD aExStyle, UINT_PTR aId,
                        LPVOID aParam)
{
    HWND window = CreateWindowExW(aExStyle, reinterpret_cast<LPCWSTR>(u"msctls_trackbar32"), aName, aStyle, aRect.left,
                                  aRect.top, aRect.right - aRect.left, aRect.bottom - aRect.top, aParent,
                                  reinterpret_cast<HMENU>(aId), nullptr, aParam);
    if (window == nullptr) {
        return nullptr;
    }
    if (!SubclassWindow(window)) {
        ::DestroyWindow(window);
        return nullptr;
    }
    return window;
}

BOOL CUTrackBar::SubclassWindow(HWND aWindow)
{
    return CWindowImpl<CUTrackBar, CWindow, CControlWinTraits>::SubclassWindow(aWindow) ? 1 : 0;
}

int CUTrackBar::Position()
{
    return static_cast<int>(SendMessage(TBM_GETPOS));
}

LRESULT CUTrackBar::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CUTrackBar::OnCtlColor(UINT, WPARAM, LPARAM, BOOL&)
{
    // The receiver paints with this brush but does not own it; the object keeps it until a setter
    // replaces it or the destructor runs.
    return reinterpret_cast<LRESULT>(m_hBackground);
}

LRESULT CUTrackBar::OnMouseMove(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    if (m_bDrawChannel) {
        // The control has not handled this move yet, so this is the position earlier messages
        // left.
        int position = Position();
        if (position != g_LastSeenPos) {
            if (m_bButtonDown) {
                m_bDragging = TRUE;
            }
            InvalidateChannel();
            g_LastSeenPos = position;
        }
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CUTrackBar::OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    RECT channel{};
    RECT thumb{};
    SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    m_bButtonDown = TRUE;
    // The control handles the press first, so SetPos below has the last word on where the thumb
    // lands.
    LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    POINT at{GET_X_LPARAM(aLParam), GET_Y_LPARAM(aLParam)};
    RECT client{};
    GetClientRect(&client);
    int width = channel.right - channel.left;
    if (PtInRect(&client, at) && width > 0) {
        int minimum = static_cast<int>(SendMessage(TBM_GETRANGEMIN));
        int maximum = static_cast<int>(SendMessage(TBM_GETRANGEMAX));
        // With range 0 to 100 and a channel 200 wide starting at 10, a click at x 60 gives 100 *
        // 50 / 200 = 25. Multiplying first matters, as 100 / 200 is 0 in integers. A click left of
        // the channel gives a value below the minimum, which the control limits to its range.
        SetPos((maximum - minimum) * (at.x - channel.left) / width + minimum);
    }
    return result;
}

LRESULT CUTrackBar::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    m_bDragging = FALSE;
    m_bButtonDown = FALSE;
    // m_nOldPos is the position SetPos found on its latest unblocked call; a release at that same
    // position posts nothing.
    if (Position() != m_nOldPos) {
        NotifyChange();
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CUTrackBar::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    // The track bar passes the focus on to its parent, unless the parent hands it straight back (a dialog whose
    // first tab stop it is).
    HWND parent = GetParent();
    if (parent != nullptr && !m_bPassingFocus) {
        // SetFocus sends its messages before returning, so a focus handed straight back re-enters
        // here, finds the flag set and stops instead of looping.
        m_bPassingFocus = TRUE;
        ::SetFocus(parent);
        m_bPassingFocus = FALSE;
    }
    return 0;
}

LRESULT CUTrackBar::OnCustomDraw(int, LPNMHDR aHeader, BOOL&)
{
    auto* draw = reinterpret_cast<LPNMCUSTOMDRAW>(aHeader);
    if (draw->dwDrawStage == CDDS_PREPAINT) {
        // This answer makes the control ask about the channel and the thumb one by one.
        return CDRF_NOTIFYITEMDRAW;
    }
    if (draw->dwDrawStage != CDDS_ITEMPREPAINT) {
        return CDRF_DODEFAULT;
    }
    int minimum = static_cast<int>(SendMessage(TBM_GETRANGEMIN));
    int maximum = static_cast<int>(SendMessage(TBM_GETRANGEMAX));
    int position = Position();
    if (draw->dwItemSpec == TBCD_CHANNEL && m_bDrawChannel) {
        RECT r = draw->rc;
        if (m_nChannelHeight > 0) {
            // Trims bottom and top in turn, which keeps the channel centred: from 10 down to 4,
            // each side loses 3.
            while (r.bottom - r.top > m_nChannelHeight) {
                if ((r.bottom - r.top) % 2 == 0) {
                    r.bottom--;
                } else {
                    r.top++;
                }
            }
        }
        HBRUSH channel = CreateSolidBrush(m_crChannel);
        FillRect(draw->hdc, &r, channel);
        DeleteObject(channel);
        int range = maximum - minimum;
        if (range != 0) {
            RECT filled = r;
            if (GetStyle() & TBS_VERT) {
                filled.bottom = r.top + (r.bottom - r.top) * position / range;
            } else {
                filled.right = r.left + (r.right - r.left) * position / range;
            }
            HBRUSH track = CreateSolidBrush(m_crTrack);
            FillRect(draw->hdc, &filled, track);
            DeleteObject(track);
        }
        return CDRF_SKIPDEFAULT;
    }
    if (draw->dwItemSpec == TBCD_THUMB && m_hThumb != nullptr) {
        const RECT& r = draw->rc;
        // A bitmap 16 wide on a thumb rectangle from 50 to 60 starts at 47. At the ends of the
        // range it lines up with the rectangle's edge instead: 50 at the minimum, 44 at the
        // maximum.
        int x = r.left + (r.right - r.left - m_nThumbWidth) / 2;
        if (position == minimum) {
            x = r.left;
        } else if (position == maximum) {
            x = r.right - m_nThumbWidth;
        }
        int y = r.top + (r.bottom - r.top - m_nThumbHeight) / 2;
        UNTransparentBlt(draw->hdc, x, y, m_nThumbWidth, m_nThumbHeight, m_hThumb, 0, 0, m_crTransparent);
        return CDRF_SKIPDEFAULT;
    }
    return CDRF_DODEFAULT;
}

void CUTrackBar::InvalidateChannel()
{
    if (m_bFullRepaint) {
        Invalidate();
        return;
    }
    RECT channel{};
    SendMessage(TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    if (GetStyle() & TBS_VERT) {
        // The control reports a vertical bar's channel as if the bar were horizontal, so the axes
        // are swapped back.
        channel = RECT{channel.top, channel.left, channel.bottom, channel.right};
    }
    InvalidateRect(&channel);
}

void CUTrackBar::SetControlBkColor(COLORREF aColor)
{
    HBRUSH brush = CreateSolidBrush(aColor);
    DeleteObject(m_hBackground);
    m_hBackground = brush;
    m_crBackground = aColor;
}

void CUTrackBar::SetControlBkBmp(HINSTANCE aModule, UINT aBitmapId)
{
    if (aModule == nullptr) {
        return;
    }
    HBITMAP bitmap = LoadBitmapW(aModule, MAKEINTRESOURCEW(aBitmapId));
    if (bitmap == nullptr) {
        return;
    }
    HBRUSH brush = CreatePatternBrush(bitmap);
    // The pattern brush keeps its own copy of the picture, so the bitmap can go at once.
    DeleteObject(bitmap);
    if (brush != nullptr) {
        DeleteObject(m_hBackground);
        m_hBackground = brush;
    }
}

void CUTrackBar::SetThumbBmp(HINSTANCE aModule, UINT aBitmapId)
{
    // The old picture goes first, so a null module simply returns the bar to the control's own
    // thumb.
    if (m_hThumb != nullptr) {
        DeleteObject(m_hThumb);
        m_hThumb = nullptr;
        m_nThumbWidth = m_nThumbHeight = 0;
    }
    if (aModule == nullptr) {
        return;
    }
    m_hThumb = LoadBitmapW(aModule, MAKEINTRESOURCEW(aBitmapId));
    BITMAP info{};
    if (m_hThumb == nullptr || GetObjectW(m_hThumb, sizeof(info), &info) == 0) {
        return;
    }
    m_nThumbWidth = info.bmWidth;
    m_nThumbHeight = info.bmHeight;
    RECT thumb{};
    SendMessage(TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // A picture larger than the control's thumb may reach outside the channel, where repainting
    // the channel alone would leave traces of it.
    m_bFullRepaint = m_nThumbWidth > thumb.right - thumb.left || m_nThumbHeight > thumb.bottom - thumb.top;
}

void CUTrackBar::SetThumbWidth(int aWidth)
{
    // The control ignores a thumb length unless it has this style.
    ModifyStyle(0, TBS_FIXEDLENGTH);
    if (static_cast<int>(SendMessage(TBM_GETTHUMBLENGTH)) != aWidth) {
        SendMessage(TBM_SETTHUMBLENGTH, static_cast<WPARAM>(aWidth), 0);
    }
}

void CUTrackBar::SetDrawChannel(BOOL aDraw)
{
    m_bDrawChannel = aDraw;
}

void CUTrackBar::SetPos(int aPosition)
{
    // While the user drags, a position set from code is dropped, not kept for later, so it cannot
    // pull the thumb away.
    if (m_bDragging) {
        return;
    }
    m_nOldPos = Position();
    if (aPosition != m_nOldPos) {
        SendMessage(TBM_SETPOS, TRUE, aPosition);
        InvalidateChannel();
    }
}

void CUTrackBar::SetChannelColor(COLORREF aColor)
{
    // Takes effect at the next custom draw; nothing is repainted here.
    m_crChannel = aColor;
}

void CUTrackBar::SetTrackColor(COLORREF aColor)
{
    m_crTrack = aColor;
}

void CUTrackBar::SetTransparentColor(COLORREF aColor)
{
    m_crTransparent = aColor;
}

void CUTrackBar::SetChannelHeight(int aPixels)
{
    m_nChannelHeight = aPixels;
}

// Posted, not sent, so the parent acts after the current message is done. It receives the control
// id in wParam and the window handle in lParam.
void CUTrackBar::NotifyChange()
{
    HWND parent = GetParent();
    if (parent != nullptr) {
        ::PostMessageW(parent, UWM_TRACKBAR_CHANGED, static_cast<WPARAM>(GetDlgCtrlID()),
                       reinterpret_cast<LPARAM>(m_hWnd));
    }
}

void CUTrackBar::SetCanDelGDI(BOOL aFlag)
{
    m_bCanDelGDI = aFlag;
}

void CUTrackBar::SetRefrash(BOOL aFlag)
{
    m_bRefresh = aFlag;
}

void CUTrackBar::SetTestFlag(BOOL aFlag)
{
    m_bTest = aFlag;
}
