/*
 * The panel's window holds two children, a caption bar and a client area, and lays both out again
 * on each size message. Creation runs through OnCreate, which makes the children before the first
 * layout, and OnDestroy takes them down in turn. Commands and queries leave as a VideoWndCmd on
 * the caller's stack, so the sink has to finish with the record before it returns; a query's
 * answer comes back in the same word that carried its argument. Whether the panel floats is kept
 * in the client's m_bInPip, which SetWndPosTop changes before it moves the window, because OnSize
 * fits a docked panel to its parent and must leave a floating one alone.
 */
#include "avVideoPresentWnd.h"

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiTypes.h"
#include "KwLog.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"
#include "avComponentVideo.h"

namespace {

const COLORREF kFrameColour = RGB(149, 167, 192);
constexpr int kBorder = 5;
// In pixels, as is kBorder. The corner zone is larger than the border and overlaps it, so
// OnNcHitTest tests the corner first.
constexpr int kCorner = 13;
constexpr int kPipWidth = 320;
constexpr int kPipHeight = 260;
constexpr int kFontTenths = 90;
constexpr DWORD kStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

// LineTo leaves out its end point, so a line to rect.right ends on the last visible column.
void Line(HDC aDc, int aX0, int aY0, int aX1, int aY1)
{
    MoveToEx(aDc, aX0, aY0, nullptr);
    LineTo(aDc, aX1, aY1);
}

} // namespace

// The window is destroyed here, while the members still exist, because OnDestroy uses m_client and
// m_caption. The font is deleted last, once the windows that may draw with it are gone.
CVideoPresentWnd::~CVideoPresentWnd()
{
    KW_INFO_TRACE_THIS("CVideoPresentWnd::~CVideoPresentWnd, enter.");
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
    KW_INFO_TRACE_THIS("CVideoPresentWnd::~CVideoPresentWnd, end.");
}

HWND CVideoPresentWnd::Create(HWND aParent)
{
    RECT none{0, 0, 0, 0};
    if (CWindowImpl<CVideoPresentWnd>::Create(aParent, none, reinterpret_cast<LPCWSTR>(u"VideoPresentWnd"), kStyle) ==
        nullptr) {
        return nullptr;
    }
    // Fitted to the parent as every later size change does.
    SendMessage(WM_SIZE, 0, 0);
    return m_hWnd;
}

CVideoPlayWnd* CVideoPresentWnd::CreateVideoPlayWnd(DWORD aChannelId)
{
    KW_INFO_TRACE_THIS("CVideoPresentWnd::CreateVideoPlayWnd userId: " << aChannelId);
    return m_client.CreateVideoPlayWnd(aChannelId);
}

// The message is sent, not posted, so the play window has been removed when this returns. A null
// aWnd leaves the channel id alone to name the window.
void CVideoPresentWnd::RemovePlayWnd(DWORD aChannelId, HWND aWnd)
{
    if (m_hWnd != nullptr) {
        SendMessage(KW_WM_VIDEO_REMOVE_PLAYWND, aChannelId, reinterpret_cast<LPARAM>(aWnd));
    }
}

void CVideoPresentWnd::RelayoutVideo()
{
    if (m_client.m_hWnd != nullptr) {
        m_client.PostMessage(WM_SIZE, 0, 0);
    }
}

DWORD CVideoPresentWnd::GetInfoFromSession(DWORD aCode, DWORD aArg)
{
    if (m_pSink == nullptr) {
        KW_WARNING_TRACE_THIS("CVideoPresentWnd::GetInfoFromSession: " << aCode << ", sink null.");
        return 0;
    }
    if (aCode == KW_VIDEO_QUERY_VIEW) {
        // Its answer is pointer-wide: GetViewFromSession asks it.
        return 0;
    }
    // Carries the argument out and the answer back. A sink that leaves the word alone hands the
    // argument back as the answer, so a "no" has to be written as 0. Only 32 bits may be written
    // here, which is why the view query is turned away above.
    DWORD value = aArg;
    VideoWndCmd cmd{aCode, reinterpret_cast<DWORD_PTR>(&value)};
    m_pSink->VideoWndCallBack(&cmd);
    return value;
}

VideoView* CVideoPresentWnd::GetViewFromSession(DWORD aId)
{
    if (m_pSink == nullptr) {
        return nullptr;
    }
    // Goes out as the id and comes back as a pointer, so the sink must overwrite it, with 0 when
    // no view shows the id.
    DWORD_PTR value = aId;
    VideoWndCmd cmd{KW_VIDEO_QUERY_VIEW, reinterpret_cast<DWORD_PTR>(&value)};
    m_pSink->VideoWndCallBack(&cmd);
    return reinterpret_cast<VideoView*>(value);
}

BOOL CVideoPresentWnd::GetPriviledgeState(DWORD aBit)
{
    if (m_pSink == nullptr) {
        KW_WARNING_TRACE_THIS("CVideoPresentWnd::GetPriviledgeState: " << aBit << ", sink null.");
        return FALSE;
    }
    return GetInfoFromSession(KW_VIDEO_QUERY_PRIVILEGE, aBit) != 0 ? TRUE : FALSE;
}

// Made on first use and kept until the destructor; the panel owns the handle, so callers must not
// delete it. If making it fails, the next call tries again.
HFONT CVideoPresentWnd::GetFont()
{
    if (m_hFont == nullptr) {
        m_hFont = KwVideoPointFont(kFontTenths);
    }
    return m_hFont;
}

void CVideoPresentWnd::ShowAllNameLabels(BOOL)
{
    for (size_t i = 0; i < m_client.PlayWndCount(); ++i) {
        if (CVideoPlayWnd* wnd = m_client.PlayWnd(i); wnd != nullptr && wnd->m_hWnd != nullptr) {
            // The view draws the overlay over its pictures: it takes the change at once.
            wnd->UpdateTextOverlay();
        }
    }
}

void CVideoPresentWnd::UpdateButtonState()
{
    m_caption.UpdateButtonState();
}

void CVideoPresentWnd::SendCommand(DWORD aCmd, DWORD_PTR aParam)
{
    if (m_pSink != nullptr) {
        VideoWndCmd cmd{aCmd, aParam};
        m_pSink->VideoWndCallBack(&cmd);
    }
}

void CVideoPresentWnd::SetWndPosTop(BOOL aTop)
{
    KW_INFO_TRACE_THIS("CVideoPresentWnd::SetWndPosTop btop: " << aTop);
    // Recorded before the early returns, so m_bInPipPrev holds the state from before the latest
    // call even when that call changes nothing.
    m_client.m_bInPipPrev = m_client.m_bInPip;
    KW_INFO_TRACE_THIS("CVideoPresentWnd::SetWndPosTop m_bInPipPrev: " << m_client.m_bInPipPrev);
    if ((m_client.m_bInPip != 0) == (aTop != 0)) {
        KW_INFO_TRACE_THIS("CVideoPresentWnd::SetWndPosTop already in right status.");
        return;
    }
    if (aTop) {
        CVideoPlayWnd* full = m_client.FindFullScreenWnd();
        const bool mustSee = full != nullptr && (full->GetUserFlags() & av_Channel_mustsub) != 0;
        // One of three grounds is enough to float: a nonzero answer to the sync query, a
        // full-screen window whose user flags hold av_Channel_mustsub, or privilege bit 2.
        if (GetInfoFromSession(KW_VIDEO_QUERY_SYNC_NOT_HOST, 0) == 0 && !mustSee && !GetPriviledgeState(2)) {
            KW_INFO_TRACE_THIS("CVideoPresentWnd::SetWndPosTop not need set pip view.");
            return;
        }
        if (!m_client.m_bInFullScreen) {
            KW_INFO_TRACE_THIS("CVideoPresentWnd::SetWndPosTop not in screen status.");
            return;
        }
        // Taken before SetParent below replaces the parent; docking again depends on it.
        m_hDockParent = GetParent();
        ShowWindow(SW_HIDE);
        m_client.m_bInPip = TRUE;
        m_bPopEnabled = m_caption.IsPopButtonEnabled();
        m_caption.EnablePopButton(FALSE);
        m_bHideVisible = m_caption.IsHideButtonVisible();
        m_caption.SetHideStatus(FALSE, FALSE);
        HDC screen = ::GetDC(nullptr);
        const int screenWidth = GetDeviceCaps(screen, HORZRES);
        const int screenHeight = GetDeviceCaps(screen, VERTRES);
        ::ReleaseDC(nullptr, screen);
        RECT area{};
        ::GetClientRect(m_hDockParent, &area);
        POINT corner{area.left, area.top};
        ::ClientToScreen(m_hDockParent, &corner);
        OffsetRect(&area, corner.x, corner.y);
        // The device sizes are those of the primary screen. A dock parent that starts left of its
        // right edge gives way to the whole primary screen; one further right keeps its own client
        // area. With a 1920 x 1080 screen and a parent at x = 100, the panel lands at 1600, 820.
        if (area.left < screenWidth) {
            area = RECT{0, 0, screenWidth, screenHeight};
        }
        KW_INFO_TRACE_THIS("CVideoPresentWnd::SetWndPosTop, PresentWnd rect: " << area.left << "," << area.top << ","
                                                                               << area.right << "," << area.bottom);
        SetParent(::GetDesktopWindow());
        SetWindowPos(nullptr, area.right - kPipWidth, area.bottom - kPipHeight, kPipWidth, kPipHeight,
                     SWP_NOZORDER | SWP_NOREDRAW);
        // A second call, because the first one passes SWP_NOZORDER and so cannot raise the window.
        SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        ::BringWindowToTop(m_hWnd);
        ShowWindow(SW_SHOW);
    } else {
        // Cleared before the window moves, so that the size message from the move below is treated
        // as that of a docked panel.
        m_client.m_bInPip = FALSE;
        m_caption.EnablePopButton(m_bPopEnabled);
        m_caption.SetHideStatus(FALSE, m_bHideVisible);
        SetParent(m_hDockParent);
        // Shrinks the panel to nothing at the parent's origin. The size change brings OnSize,
        // which then fits the panel to the parent's client area.
        SetWindowPos(nullptr, 0, 0, 0, 0, SWP_NOZORDER | SWP_NOREDRAW);
    }
    // Sent as the address of this local, so the sink must read it during the call.
    BOOL pip = m_client.m_bInPip;
    SendCommand(KW_VIDEO_WND_PIP_VIEW, reinterpret_cast<DWORD_PTR>(&pip));
}

LRESULT CVideoPresentWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL&)
{
    GetFont();
    RECT none{0, 0, 0, 0};
    m_client.Create(m_hWnd, none, reinterpret_cast<LPCWSTR>(u"VideoClientWnd"), kStyle);
    m_caption.Create(m_hWnd, none, reinterpret_cast<LPCWSTR>(u"VideoCaptionWnd"), kStyle);
    // Comes after both children exist, because the size message it causes places them.
    SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOMOVE | SWP_NOZORDER);
    return 0;
}

// Windows tells a parent of its destruction before it destroys the children, so both are still
// there to be taken down here. Clearing aHandled lets the default handling go on.
LRESULT CVideoPresentWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KW_INFO_TRACE_THIS("CVideoPresentWnd::OnDestroy");
    if (m_client.m_hWnd != nullptr) {
        m_client.DestroyWindow();
    }
    if (m_caption.m_hWnd != nullptr) {
        m_caption.DestroyWindow();
    }
    KW_INFO_TRACE_THIS("CVideoPresentWnd::OnDestroy End.");
    aHandled = FALSE;
    return 0;
}

LRESULT CVideoPresentWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT rect{};
    GetClientRect(&rect);
    HPEN frame = CreatePen(PS_SOLID, 1, kFrameColour);
    HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    HGDIOBJ old = SelectObject(dc, frame);
    Line(dc, rect.left, rect.top, rect.right, rect.top);
    SelectObject(dc, white);
    Line(dc, rect.left, rect.top + 1, rect.right, rect.top + 1);
    // The wide pen draws the left, bottom and right sides below the caption. OnSize leaves one
    // pixel free there around the client area, which is where the frame shows.
    HPEN wide = CreatePen(PS_SOLID, 2, kFrameColour);
    SelectObject(dc, wide);
    const int top = rect.top + CVideoCaptionWnd::kHeight;
    MoveToEx(dc, rect.left, top, nullptr);
    LineTo(dc, rect.left, rect.bottom);
    LineTo(dc, rect.right + 1, rect.bottom);
    LineTo(dc, rect.right + 1, top);
    // A pen must not be deleted while a device context has it selected, so the old one goes back
    // first.
    SelectObject(dc, old);
    DeleteObject(frame);
    DeleteObject(white);
    DeleteObject(wide);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CVideoPresentWnd::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    return 1;
}

// A docked panel first compares itself with the parent's client area and moves if they differ; the
// children are placed only once it fits, which also ends the recursion. A floating panel goes
// straight to its children.
LRESULT CVideoPresentWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    HWND parent = GetParent();
    if (!m_client.m_bInPip && parent != nullptr) {
        RECT area{};
        ::GetClientRect(parent, &area);
        RECT mine{};
        GetWindowRect(&mine);
        POINT at{mine.left, mine.top};
        ::ScreenToClient(parent, &at);
        // One pixel wider than the parent's client area: a parent 800 wide gives a panel of 801,
        // whose last column is clipped.
        const int width = area.right - area.left + 1;
        const int height = area.bottom - area.top;
        if (at.x != area.left || at.y != area.top || mine.right - mine.left != width ||
            mine.bottom - mine.top != height) {
            // Moving sends the size message again, which then places the children.
            SetWindowPos(nullptr, area.left, area.top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
    }
    RECT rect{};
    GetClientRect(&rect);
    if (m_client.m_hWnd != nullptr) {
        m_client.SetWindowPos(nullptr, rect.left + 1, rect.top + CVideoCaptionWnd::kHeight, rect.right - rect.left - 2,
                              rect.bottom - rect.top - CVideoCaptionWnd::kHeight - 1, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (m_caption.m_hWnd != nullptr) {
        m_caption.SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, CVideoCaptionWnd::kHeight,
                               SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return 0;
}

LRESULT CVideoPresentWnd::OnNcHitTest(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    if (!m_client.m_bInFullScreen) {
        aHandled = FALSE;
        return 0;
    }
    // The casts to short keep the sign: a screen x of -10 on a monitor left of the primary one
    // arrives as 0xFFF6.
    const POINT point{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
    RECT rect{};
    GetClientRect(&rect);
    POINT corner{0, 0};
    ::ClientToScreen(m_hWnd, &corner);
    OffsetRect(&rect, corner.x, corner.y);
    // A point 3 pixels from both the right and the bottom edge lies in the border as well, but
    // must size both ways. The other corners go to the first edge that matches, so the top left
    // one counts as left.
    if (rect.right - point.x <= kCorner && rect.bottom - point.y <= kCorner) {
        return HTBOTTOMRIGHT;
    }
    if (point.x - rect.left <= kBorder) {
        return HTLEFT;
    }
    if (rect.right - point.x <= kBorder) {
        return HTRIGHT;
    }
    if (point.y - rect.top <= kBorder) {
        return HTTOP;
    }
    if (rect.bottom - point.y <= kBorder) {
        return HTBOTTOM;
    }
    return HTNOWHERE;
}

LRESULT CVideoPresentWnd::OnRemovePlayWnd(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    KW_INFO_TRACE_THIS("CVideoPresentWnd::OnRemovePlayWnd, userId: " << aWParam);
    m_client.RemoveVideoPlayWnd(static_cast<DWORD>(aWParam), reinterpret_cast<HWND>(aLParam));
    RelayoutVideo();
    return 0;
}

// The command code travels in the LPARAM and the WPARAM is ignored. The parameter is 0, so this
// suits only commands that need none.
LRESULT CVideoPresentWnd::OnVideoCmd(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    SendCommand(static_cast<DWORD>(aLParam), 0);
    return 0;
}
