/*
 * Steers a subclassed common-control track bar: the control keeps the range, the position and the
 * thumb, while this class paints parts of it and redirects clicks. Three fields carry a press from
 * message to message: m_bDragging is set by the press, m_bMovedWhileDragging by the first move
 * that changes the position, and m_nLastPos holds the value the release compares with. SetPos is
 * both the owner's entry and the way a click jumps, so a change to its drag check touches both.
 * The window must be attached before SetThumbBitmap or SetThumbLength, which query the control.
 */
#include "CPellamTrackBar.h"

#include "KwControls.h"
#include "KwControlsTrackBar.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwMeetCtlResources.h"
#include "KwPlatformModules.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "PellamDrawing.h"

namespace {

// The last position any track bar of the thread saw on a mouse move.
int g_nRememberedPos = -1;

} // namespace

CPellamTrackBar::CPellamTrackBar() : m_hBackBrush(CreateSolidBrush(RGB(212, 209, 200))) {}

CPellamTrackBar::~CPellamTrackBar()
{
    if (m_hBackBrush != nullptr) {
        DeleteObject(m_hBackBrush);
    }
    if (m_hThumb != nullptr) {
        DeleteObject(m_hThumb);
    }
}

// The old picture is freed first, so a failed load ends with a null m_hThumb and OnReflectedNotify
// leaves the thumb to the control.
void CPellamTrackBar::SetThumbBitmap(UINT aId)
{
    if (m_hThumb != nullptr) {
        DeleteObject(m_hThumb);
        m_hThumb = nullptr;
    }
    if (KwMeetCtlResourceModule() != nullptr) {
        // Only the low word of the id is kept, since MAKEINTRESOURCE carries a 16-bit number.
        m_hThumb = LoadBitmapA(KwMeetCtlResourceModule(), MAKEINTRESOURCEA(aId & 0xFFFF));
    }
    if (m_hThumb == nullptr) {
        return;
    }
    BITMAP info{};
    GetObjectW(m_hThumb, sizeof(info), &info);
    m_nThumbWidth = info.bmWidth;
    m_nThumbHeight = info.bmHeight;
    RECT thumb{};
    ::SendMessageW(m_hWnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    // A picture wider or taller than the control's own thumb sticks out of the area the control
    // repaints for it, so RepaintChannel then has to invalidate the whole window.
    m_bThumbLarger = m_nThumbWidth > thumb.right - thumb.left || m_nThumbHeight > thumb.bottom - thumb.top;
}

void CPellamTrackBar::SetBkColor(COLORREF aColor)
{
    m_BkColor = aColor;
    if (m_hBackBrush != nullptr) {
        DeleteObject(m_hBackBrush);
    }
    // Nothing is repainted here; the new brush shows when the next reflected colour request
    // fetches it.
    m_hBackBrush = CreateSolidBrush(aColor);
}

void CPellamTrackBar::SetThumbLength(int aLength)
{
    const DWORD style = GetStyle();
    if ((style & TBS_FIXEDLENGTH) == 0) {
        // The control honours TBM_SETTHUMBLENGTH only with this style, so it has to be set before
        // the message is sent.
        SetWindowLongW(m_hWnd, GWL_STYLE, static_cast<LONG>(style | TBS_FIXEDLENGTH));
    }
    if (static_cast<int>(::SendMessageW(m_hWnd, TBM_GETTHUMBLENGTH, 0, 0)) != aLength) {
        ::SendMessageW(m_hWnd, TBM_SETTHUMBLENGTH, static_cast<WPARAM>(aLength), 0);
    }
}

int CPellamTrackBar::GetPos() const
{
    return static_cast<int>(::SendMessageW(m_hWnd, TBM_GETPOS, 0, 0));
}

void CPellamTrackBar::SetPos(int aPosition)
{
    if (m_bMovedWhileDragging) {
        return; // the user's drag wins
    }
    // Recorded even when the position does not change, because OnLButtonUp measures the next
    // release against it.
    m_nLastPos = GetPos();
    if (aPosition != m_nLastPos) {
        ::SendMessageW(m_hWnd, TBM_SETPOS, TRUE, aPosition);
        RepaintChannel();
    }
}

RECT CPellamTrackBar::ChannelRect() const
{
    RECT channel{};
    ::SendMessageW(m_hWnd, TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    return channel;
}

void CPellamTrackBar::RepaintChannel()
{
    if (m_bThumbLarger) {
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return;
    }
    RECT channel = ChannelRect();
    if (GetStyle() & TBS_VERT) {
        // The control reports the channel of a vertical bar as if it lay horizontally, so the axes
        // are swapped to get client coordinates.
        channel = RECT{channel.top, channel.left, channel.bottom, channel.right};
    }
    ::InvalidateRect(m_hWnd, &channel, TRUE);
}

LRESULT CPellamTrackBar::OnReflectedNotify(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    auto* header = reinterpret_cast<NMHDR*>(aLParam);
    if (header == nullptr || header->code != static_cast<UINT>(NM_CUSTOMDRAW)) {
        aHandled = FALSE;
        return 0;
    }
    auto* draw = reinterpret_cast<NMCUSTOMDRAW*>(aLParam);
    if (draw->dwDrawStage == CDDS_PREPAINT) {
        // Asks for a notification for each part; without this answer the item stage below would
        // not be reached.
        return CDRF_NOTIFYITEMDRAW;
    }
    if (draw->dwDrawStage != CDDS_ITEMPREPAINT) {
        return CDRF_DODEFAULT;
    }
    const bool vertical = (GetStyle() & TBS_VERT) != 0;
    const int minimum = static_cast<int>(::SendMessageW(m_hWnd, TBM_GETRANGEMIN, 0, 0));
    const int maximum = static_cast<int>(::SendMessageW(m_hWnd, TBM_GETRANGEMAX, 0, 0));
    const int position = GetPos();
    if (draw->dwItemSpec == TBCD_CHANNEL && m_bDrawChannel) {
        RECT r = draw->rc;
        // Centres a strip of the wanted thickness in the control's channel: with top 10, bottom 14
        // and thickness 2 the middle is 12 and the strip runs from 11 to 13. A thickness of 0 or
        // less keeps the control's own rectangle.
        if (m_nChannelThickness > 0) {
            if (vertical) {
                const int middle = (r.left + r.right) / 2;
                r.left = middle - m_nChannelThickness / 2;
                r.right = r.left + m_nChannelThickness;
            } else {
                const int middle = (r.top + r.bottom) / 2;
                r.top = middle - m_nChannelThickness / 2;
                r.bottom = r.top + m_nChannelThickness;
            }
        }
        HBRUSH channel = CreateSolidBrush(m_ChannelColor);
        FillRect(draw->hdc, &r, channel);
        DeleteObject(channel);
        RECT filled = r;
        // The range counts both ends, so 0 to 99 gives a span of 100, and position 50 in a channel
        // 200 pixels long fills 100 pixels. A span of 0 or less would break the division and fills
        // nothing.
        const int span = maximum - minimum + 1;
        if (vertical) {
            filled.bottom = r.top + (span > 0 ? position * (r.bottom - r.top) / span : 0);
        } else {
            filled.right = r.left + (span > 0 ? position * (r.right - r.left) / span : 0);
        }
        HBRUSH fill = CreateSolidBrush(m_FillColor);
        FillRect(draw->hdc, &filled, fill);
        DeleteObject(fill);
        // Keeps the control from drawing its own channel over the two fills.
        return CDRF_SKIPDEFAULT;
    }
    if (draw->dwItemSpec == TBCD_THUMB && m_hThumb != nullptr) {
        const RECT& t = draw->rc;
        // The picture is centred on the thumb, except that it sits flush with the thumb's outer
        // edge at either end of the range. With a thumb from 100 to 111 and a picture 21 wide, x
        // is 95 in between, 100 at the minimum and 90 at the maximum.
        int x = t.left + (t.right - t.left - m_nThumbWidth) / 2;
        const int y = t.top + (t.bottom - t.top - m_nThumbHeight) / 2;
        if (position == minimum) {
            x = t.left;
        } else if (position == maximum) {
            x = t.right - m_nThumbWidth;
        }
        DrawTransparentBitmap(draw->hdc, x, y, m_nThumbWidth, m_nThumbHeight, m_hThumb, 0, 0, m_TransparentColor);
        return CDRF_SKIPDEFAULT;
    }
    return CDRF_DODEFAULT;
}

LRESULT CPellamTrackBar::OnLButtonDown(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // The coordinates are signed words; without the casts a negative one would turn into a large
    // positive number.
    const POINT point{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
    RECT thumb{};
    ::SendMessageW(m_hWnd, TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const RECT channel = ChannelRect();
    if (PtInRect(&thumb, point) || PtInRect(&channel, point)) {
        m_bDragging = TRUE;
    }
    // The control handles the press first, so that the jump below overrides whatever step the
    // control took.
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    RECT client{};
    GetClientRect(&client);
    const int width = channel.right - channel.left;
    if (PtInRect(&client, point) && width > 0) {
        const int minimum = static_cast<int>(::SendMessageW(m_hWnd, TBM_GETRANGEMIN, 0, 0));
        const int maximum = static_cast<int>(::SendMessageW(m_hWnd, TBM_GETRANGEMAX, 0, 0));
        // Maps the click linearly onto the range: with 0 to 100 and a channel from 10 to 210, a
        // click at x = 60 gives 100 * 50 / 200 = 25.
        SetPos(minimum + (maximum - minimum) * (point.x - channel.left) / width);
    }
    return result;
}

LRESULT CPellamTrackBar::OnMouseMove(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    // The control has to move the thumb first, or GetPos would still give the old position.
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    if (m_bDrawChannel) {
        const int position = GetPos();
        if (position != g_nRememberedPos) {
            if (m_bDragging) {
                m_bMovedWhileDragging = TRUE;
            }
            RepaintChannel();
            g_nRememberedPos = position;
        }
    }
    return result;
}

LRESULT CPellamTrackBar::OnLButtonUp(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const LRESULT result = DefWindowProc(aMessage, aWParam, aLParam);
    // The flags fall before the message is posted, so the parent can call SetPos again by the time
    // it handles it.
    m_bDragging = FALSE;
    m_bMovedWhileDragging = FALSE;
    if (GetPos() != m_nLastPos) {
        ::PostMessageW(GetParent(), kPositionMessage, static_cast<WPARAM>(GetDlgCtrlID()),
                       reinterpret_cast<LPARAM>(m_hWnd));
    }
    return result;
}

LRESULT CPellamTrackBar::OnSetFocus(UINT, WPARAM, LPARAM, BOOL&)
{
    // The focus goes on to the dialog, which may hand it straight back (a slider as its first tab stop): then the
    // slider keeps it.
    if (m_bPassingFocus) {
        return 0;
    }
    m_bPassingFocus = TRUE;
    ::SetFocus(GetParent());
    // SetFocus delivers its messages before it returns, so a focus handed straight back arrives
    // while the flag is still set; clearing it earlier would let the two pass it round without
    // end.
    m_bPassingFocus = FALSE;
    return 0;
}

LRESULT CPellamTrackBar::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}

LRESULT CPellamTrackBar::OnCtlColorStatic(UINT, WPARAM, LPARAM, BOOL&)
{
    // The bar keeps ownership of the brush; the caller only paints with it.
    return reinterpret_cast<LRESULT>(m_hBackBrush);
}
