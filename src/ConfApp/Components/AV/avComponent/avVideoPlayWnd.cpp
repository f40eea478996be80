/*
 * Shows one video's window: its captions, its switch to and from full screen, its camera tool bar
 * and its context menu. The captions are not painted here; they are composed from the name, the
 * flags and the statistics text and handed to the video's VideoView, again after each change of
 * text or size. Full screen is a state shared through the client window: m_bFullScreen belongs to
 * this window, while m_bInFullScreen and m_bInPip there hold for the whole panel. What the user
 * chooses is reported through the panel's SendCommand, often as a pair of DWORDs passed by
 * address.
 */
#include "avVideoPlayWnd.h"

#include <algorithm>

#include "CCodeConvert.h"
#include "KwGdiDc.h"
#include "KwGdiText.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiTypes.h"
#include "KwLog.h"
#include "KwUserMenus.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "VideoView.h"
#include "avComponentVideo.h"
#include "avVideoClientWnd.h"
#include "avVideoCloudCtrlToolBar.h"
#include "avVideoPresentWnd.h"

HINSTANCE KwAVResourceInstance();

namespace {

constexpr UINT kFontFaceString = 110;
// In tenths of a point, so 9 points.
constexpr int kMinFontTenths = 90;
// The PTZ tool bar over a full-screen video.
constexpr int kFullScreenBarWidth = 469;
constexpr int kFullScreenBarHeight = 64;
constexpr WPARAM kEscape = 27;
constexpr UINT kMenu = 13017;
constexpr DWORD kQueryOwnVideo = 61;
constexpr DWORD kQuery323User = 65;
constexpr DWORD kQuery323Exists = 66;
constexpr DWORD kQueryPipSync = 70;
constexpr DWORD kQueryMustSeeNotHost = 72;
constexpr UINT kPausedText = 13035;
constexpr UINT kMustSeeText = 13043;
constexpr UINT kLoopText = 13039;
constexpr COLORREF kStatColour = RGB(0, 0, 255);

// Returns at most 127 characters, and an empty string when the module or the text is missing; a
// caption prefix then simply drops out.
std::u16string LoadWide(UINT aId)
{
    char16_t text[128] = {};
    HINSTANCE resources = KwAVResourceInstance();
    if (resources == nullptr ||
        LoadStringW(resources, aId, reinterpret_cast<LPWSTR>(text), static_cast<int>(std::size(text))) <= 0) {
        return std::u16string();
    }
    return text;
}

// 0x00000501 and 0x00000502 are the same user, 0x00000601 is another.
bool SameUser(DWORD aFirst, DWORD aSecond)
{
    // Ids compared with their sequence part cleared.
    return (aFirst & 0xFFFFFF00u) == (aSecond & 0xFFFFFF00u);
}

// The component's font face: its resource string, else SimSun by its own name.
std::string FontFace()
{
    char face[64] = {};
    HINSTANCE resources = KwAVResourceInstance();
    if (resources != nullptr && LoadStringA(resources, kFontFaceString, face, sizeof(face)) > 0) {
        return face;
    }
    return "\xcb\xce\xcc\xe5";
}

} // namespace

// The caller owns the font and must delete it.
HFONT KwVideoPointFont(int aTenths)
{
    HDC screen = GetDC(nullptr);
    // A point is 1/72 inch, so tenths are divided by 720, and the 360 rounds to the nearest pixel:
    // 90 tenths at 96 dpi give 9000 / 720, a height of -12. The minus sign asks for the character
    // height without the internal leading.
    const int height = -(aTenths * GetDeviceCaps(screen, LOGPIXELSY) + 360) / 720;
    ReleaseDC(nullptr, screen);
    return CreateFontA(height, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, FontFace().c_str());
}

CVideoPlayWnd::CVideoPlayWnd(CVideoClientWnd* aOwner, DWORD aUserId) : m_pClient(aOwner), m_nChannelId(aUserId) {}

CVideoPlayWnd::~CVideoPlayWnd()
{
    // The window may already have gone with its parent. It is destroyed before the font and the
    // tool bar object, because its messages can still use both.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        DestroyWindow();
    }
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
}

HWND CVideoPlayWnd::Create(HWND aParent)
{
    RECT none{0, 0, 0, 0};
    // Made without an extent; the font and the tool bar's place follow from a later WM_SIZE.
    // WS_CLIPCHILDREN keeps the black background from being painted over the tool bar.
    return CWindowImpl<CVideoPlayWnd>::Create(aParent, none, reinterpret_cast<LPCWSTR>(u"VideoPlayWnd"),
                                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

// FullScreen is a toggle, so a request for the present state has to stop here or it would do the
// opposite. Both sides are reduced to zero or not zero, as a BOOL may hold other values than 1.
void CVideoPlayWnd::SetFullScreen(BOOL aOn)
{
    if ((m_bFullScreen != 0) == (aOn != 0)) {
        return;
    }
    KW_INFO_TRACE_THIS("CVideoPlayWnd::SetFullScreen fullscreen status: " << aOn << ", id: " << m_nChannelId << "-"
                                                                          << m_nLoopId);
    FullScreen();
}

void CVideoPlayWnd::SetPause(BOOL aPause)
{
    m_bPause = aPause;
    CVideoPresentWnd* panel = m_pClient != nullptr ? m_pClient->GetPanel() : nullptr;
    if (panel != nullptr) {
        // The id comes first here, while the full-screen and must-see records start with the
        // state. The array is on the stack, so it must be read before SendCommand returns.
        DWORD record[2] = {m_nChannelId, static_cast<DWORD>(aPause)};
        panel->SendCommand(KW_VIDEO_WND_PAUSE, reinterpret_cast<DWORD_PTR>(record));
    }
}

// Toggles full screen. Entering takes the place of another full-screen window: this one covers the
// screen first and then makes the other one leave, which calls this method again on that window.
void CVideoPlayWnd::FullScreen()
{
    CVideoPresentWnd* panel = m_pClient != nullptr ? m_pClient->GetPanel() : nullptr;
    if (panel == nullptr || m_hWnd == nullptr) {
        // Without a panel or a window there is nothing to move or report, but the state still
        // changes.
        m_bFullScreen = !m_bFullScreen;
        return;
    }
    // Carries the state about to be entered, and is sent before anything has moved.
    DWORD record[2] = {m_bFullScreen ? 0u : 1u, m_nChannelId};
    panel->SendCommand(KW_VIDEO_WND_FULL_SCREEN, reinterpret_cast<DWORD_PTR>(record));
    if (m_bFullScreen) {
        SetParent(m_pClient->m_hWnd);
        // Cleared before the search, so that this window no longer counts as a full-screen one.
        m_bFullScreen = FALSE;
        CVideoPlayWnd* other = m_pClient->FindFullScreenWnd();
        KW_INFO_TRACE_THIS("CVideoPlayWnd::FullScreen reset prevScreen: " << static_cast<const void*>(other));
        // Not so when another video has just taken over: that window has set its flag already and
        // is found here, so the shared state stays on through the switch.
        if (other == nullptr) {
            m_pClient->m_bInFullScreen = FALSE;
            panel->SetWndPosTop(FALSE);
        }
        panel->RelayoutVideo();
        return;
    }
    // Has to be looked up before this window's own flag is set.
    CVideoPlayWnd* prev = m_pClient->FindFullScreenWnd();
    KW_INFO_TRACE_THIS("CVideoPlayWnd::FullScreen set prevScreen: " << static_cast<const void*>(prev));
    // The window that decides the screen: the video in full screen now, else the panel's
    // container. If there is none, the rectangle stays zero and the primary screen is used.
    HWND over = prev != nullptr ? prev->m_hWnd : panel->GetParent();
    RECT target{};
    ::GetClientRect(over, &target);
    POINT corner{0, 0};
    ::ClientToScreen(over, &corner);
    OffsetRect(&target, corner.x, corner.y);
    HDC screen = ::GetDC(nullptr);
    const int width = GetDeviceCaps(screen, HORZRES);
    const int height = GetDeviceCaps(screen, VERTRES);
    ::ReleaseDC(nullptr, screen);
    // HORZRES and VERTRES describe the primary screen. With a width of 1920, a window starting at
    // x 100 leads to the whole primary screen, while one starting at x 1930 lends its own client
    // rectangle.
    if (target.left < width) {
        target = RECT{0, 0, width, height};
    }
    SetParent(::GetDesktopWindow());
    KW_INFO_TRACE_THIS("CVideoPlayWnd::FullScreen, PresentWnd rect: " << target.left << "-" << target.top << "-"
                                                                      << target.right << "-" << target.bottom);
    // Set before the resize, because SetWindowPos sends WM_SIZE at once and PlaceCloudCtrl picks
    // the bar's size by this flag.
    m_bFullScreen = TRUE;
    SetWindowPos(nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
                 SWP_NOZORDER | SWP_NOREDRAW);
    Invalidate(TRUE);
    ShowWindow(SW_SHOW);
    SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    ::BringWindowToTop(m_hWnd);
    if (prev != nullptr && prev != this) {
        prev->FullScreen();
    }
    if (panel->GetPriviledgeState(2)) {
        // Still set when another video was in full screen, and then the panel keeps its present
        // m_bInPip. The first video to enter takes m_bInPipPrev instead.
        if (m_pClient->m_bInFullScreen) {
            panel->SetWndPosTop(m_pClient->m_bInPip);
        } else {
            m_pClient->m_bInFullScreen = TRUE;
            panel->SetWndPosTop(m_pClient->m_bInPipPrev);
        }
    }
    m_pClient->m_bInFullScreen = TRUE;
}

// The prefix is worked out here alone, so a change of m_nFlags or of the loop id shows after the
// next call.
void CVideoPlayWnd::SetVideoDispName(const std::u16string& aName)
{
    m_strDispName = aName;
    const bool paused = (m_nFlags & av_Channel_pause) != 0;
    std::u16string prefix;
    // The loop text wins over the must-see text, and the paused text follows either of them. A
    // loop window with loop id 0 is treated like an ordinary one.
    if (IsLoopWnd() && m_nLoopId != 0) {
        prefix = LoadWide(kLoopText) + (paused ? LoadWide(kPausedText) : std::u16string());
    } else if ((m_nFlags & av_Channel_mustsub) != 0) {
        prefix = LoadWide(kMustSeeText) + (paused ? LoadWide(kPausedText) : std::u16string());
    } else if (paused) {
        prefix = LoadWide(kPausedText);
    }
    const std::u16string text = prefix + aName;
    CCodeConvert convert(reinterpret_cast<const WCHAR*>(text.c_str()), static_cast<int>(text.size()));
    m_strDispText = convert.GetAnsi() != nullptr ? convert.GetAnsi() : "";
    UpdateTextOverlay();
}

void CVideoPlayWnd::SetStatText(const std::string& aText)
{
    m_strStatText = aText;
    UpdateTextOverlay();
}

// Sends both captions together, the name at the top left and the statistics at the bottom left.
// The items point into the member strings, so a change of either string must be followed by a new
// call.
void CVideoPlayWnd::UpdateTextOverlay()
{
    CVideoPresentWnd* panel = m_pClient != nullptr ? m_pClient->GetPanel() : nullptr;
    if (panel == nullptr || m_hWnd == nullptr) {
        return;
    }
    RECT rect{};
    GetClientRect(&rect);
    SIZE stat{0, 0};
    HDC dc = ::GetDC(m_hWnd);
    HGDIOBJ old = SelectObject(dc, panel->GetFont());
    // One digit is enough, as just the line height is used: with a client height of 240 and a
    // digit 16 high, the statistics start at y 219.
    GetTextExtentPoint32A(dc, "0", 1, &stat);
    SelectObject(dc, old);
    ::ReleaseDC(m_hWnd, dc);
    const VDTextAttributes items = {{5, 5, m_hFont, 0, m_strDispText.c_str(), panel->GetCaptionWnd().IsShowName()},
                                    {static_cast<int>(rect.left) + 5, static_cast<int>(rect.bottom - stat.cy - 5),
                                     panel->GetFont(), kStatColour, m_strStatText.c_str(), m_bShowStat}};
    // A loop window's view is found by the loop id, not by its channel id. Without a view nothing
    // is sent, and the next paint tries again.
    VideoView* view = panel->GetViewFromSession(IsLoopWnd() ? m_nLoopId : m_nChannelId);
    if (view != nullptr && !view->SetTextAttributes(&items)) {
        KW_WARNING_TRACE_THIS("pView->SetTextAttributes failed.");
    }
}

LRESULT CVideoPlayWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    ::BeginPaint(m_hWnd, &paint);
    // Between BeginPaint and EndPaint, which mark the area as painted; without them WM_PAINT would
    // keep coming.
    UpdateTextOverlay();
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CVideoPlayWnd::OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&)
{
    CVideoPresentWnd* panel = m_pClient != nullptr ? m_pClient->GetPanel() : nullptr;
    if (panel == nullptr || panel->m_hWnd == nullptr) {
        return 0;
    }
    if (m_bFullScreen) {
        // The full-screen video comes forward; the floating panel stays above it.
        panel->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        // HWND_TOPMOST puts a window into the topmost band and HWND_TOP then to the front of it.
        // The panel goes through the same pair last and so ends above the video.
        SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        panel->SetWindowPos(HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        panel->SetWindowPos(HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        return 0;
    }
    if (HWND container = panel->GetParent(); container != nullptr) {
        ::SendMessageW(container, WM_LBUTTONDOWN, 0, 0);
    }
    if (m_pClient->m_bInFullScreen) {
        // Another video is in full screen, so the panel floats; the click is passed on as a drag
        // of its caption and moves the panel.
        panel->SendMessage(WM_SYSCOMMAND, SC_MOVE + HTCAPTION, 0);
    }
    return 0;
}

LRESULT CVideoPlayWnd::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    RECT rect{};
    GetClientRect(&rect);
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(reinterpret_cast<HDC>(aWParam), &rect, brush);
    DeleteObject(brush);
    return 1;
}

LRESULT CVideoPlayWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT rect{};
    GetClientRect(&rect);
    if (m_hFont != nullptr) {
        DeleteObject(m_hFont);
    }
    // A third of the height, in tenths of a point: 600 pixels give 20 points, while 240 would give
    // 8 and is raised to 9.
    m_hFont = KwVideoPointFont(std::max(static_cast<int>(rect.bottom - rect.top) / 3, kMinFontTenths));
    // The items sent earlier name the font just deleted, so they must be replaced now.
    UpdateTextOverlay();
    PlaceCloudCtrl();
    return 0;
}

void CVideoPlayWnd::PlaceCloudCtrl()
{
    if (m_pCloudCtrlToolBar == nullptr || m_pCloudCtrlToolBar->m_hWnd == nullptr) {
        return;
    }
    RECT rect{};
    GetClientRect(&rect);
    const int width = rect.right - rect.left;
    // Whole cells: the bar's seven buttons share its width.
    const int barWidth = m_bFullScreen ? kFullScreenBarWidth
                                       : std::min(width, static_cast<int>(CVideoCloudCtrlToolBar::kWidth)) /
                                             CVideoCloudCtrlToolBar::kCells * CVideoCloudCtrlToolBar::kCells;
    // The full-screen width of 469 is seven cells of 67. Otherwise a window 400 wide gets a bar of
    // 112, and one 100 wide a bar of 98, so the bar's own layout leaves no gap.
    const int barHeight = m_bFullScreen ? kFullScreenBarHeight : CVideoCloudCtrlToolBar::kHeight;
    m_pCloudCtrlToolBar->MoveWindow(rect.right - barWidth, rect.bottom - barHeight, barWidth, barHeight, TRUE);
}

// Takes ownership; a bar set earlier is deleted, and null just removes it.
BOOL CVideoPlayWnd::SetCloudCtrlToolBar(CVideoCloudCtrlToolBar* aBar)
{
    m_pCloudCtrlToolBar.reset(aBar);
    return aBar != nullptr;
}

// The flag records the wish even when there is no bar to show, and it is what comes back. The
// bar's window is made on the first show and afterwards just hidden and shown.
BOOL CVideoPlayWnd::ShowCloudCtrl(BOOL aShow)
{
    m_bCloudCtrlShown = aShow;
    CVideoCloudCtrlToolBar* bar = m_pCloudCtrlToolBar.get();
    if (!aShow) {
        if (bar != nullptr && bar->m_hWnd != nullptr) {
            bar->ShowWindow(SW_HIDE);
        }
        return m_bCloudCtrlShown;
    }
    if (bar != nullptr && m_hWnd != nullptr) {
        if (bar->m_hWnd == nullptr) {
            RECT none{0, 0, 0, 0};
            bar->Create(m_hWnd, none, reinterpret_cast<LPCWSTR>(u"CloudCtrlToolBar"),
                        WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | 0x0008);
        }
        if (bar->m_hWnd != nullptr) {
            bar->ShowWindow(SW_SHOW);
            ::BringWindowToTop(bar->m_hWnd);
            ::SetForegroundWindow(bar->m_hWnd);
            bar->RedrawButtons();
        }
        // OnSize places the bar. It reads the client area itself, so the zero parameters do not
        // matter.
        PostMessage(WM_SIZE, 0, 0);
    }
    return m_bCloudCtrlShown;
}

LRESULT CVideoPlayWnd::OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&)
{
    if (IsLoopWnd()) {
        return 0;
    }
    CVideoPresentWnd* panel = m_pClient != nullptr ? m_pClient->GetPanel() : nullptr;
    const bool mustSee = (m_nFlags & av_Channel_mustsub) != 0;
    // Leaving full screen needs no privilege. Entering needs state 2, or state 128 for a video
    // that is not must-see.
    if (m_bFullScreen ||
        (panel != nullptr && (panel->GetPriviledgeState(2) || (panel->GetPriviledgeState(128) && !mustSee)))) {
        FullScreen();
    }
    return 0;
}

LRESULT CVideoPlayWnd::OnKeyDown(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    if (aWParam == kEscape) {
        KW_INFO_TRACE_THIS("CVideoPlayWnd::OnKeyDown esc");
        // Escape can leave full screen but not enter it.
        if (m_bFullScreen) {
            FullScreen();
        }
    }
    return 0;
}

LRESULT CVideoPlayWnd::OnRButtonUp(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    // The coordinates are signed: 0xFFFB is -5, left of the window, and such a release opens no
    // menu.
    const POINT point{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
    RECT rect{};
    GetClientRect(&rect);
    if (PtInRect(&rect, point)) {
        HandlePopupMenu(point);
    }
    return 0;
}

// Sets the items from the present state, waits for the choice and then carries it out. A panel
// implies a client window, so m_pClient is used without a further test.
void CVideoPlayWnd::HandlePopupMenu(POINT aPoint)
{
    CVideoPresentWnd* panel = m_pClient != nullptr ? m_pClient->GetPanel() : nullptr;
    HINSTANCE resources = KwAVResourceInstance();
    HMENU menu = resources != nullptr ? LoadMenuA(resources, MAKEINTRESOURCEA(kMenu)) : nullptr;
    HMENU popup = menu != nullptr ? GetSubMenu(menu, 0) : nullptr;
    if (panel == nullptr || popup == nullptr) {
        KW_WARNING_TRACE_THIS("CVideoPlayWnd::HandlePopupMenu, no menu.");
        if (menu != nullptr) {
            DestroyMenu(menu);
        }
        return;
    }
    auto set = [&](UINT aItem, bool aEnabled, bool aChecked = false) {
        EnableMenuItem(popup, aItem, MF_BYCOMMAND | (aEnabled ? MF_ENABLED : MF_GRAYED));
        CheckMenuItem(popup, aItem, MF_BYCOMMAND | (aChecked ? MF_CHECKED : MF_UNCHECKED));
    };
    const bool fs = m_pClient->m_bInFullScreen != 0;
    const bool sync = panel->GetCaptionWnd().IsSync() != 0;
    const bool must = (m_nFlags & av_Channel_mustsub) != 0;
    const bool h323 = (m_nFlags & av_Channel_263video) != 0;
    const bool p2 = panel->GetPriviledgeState(2) != 0;
    const DWORD user323 = panel->GetInfoFromSession(kQuery323User, 0);
    KW_INFO_TRACE_THIS("CVideoPlayWnd::HandlePopupMenu get send2323id: "
                       << user323 << ", SET323 privi: " << panel->GetPriviledgeState(4) << ", b323video: " << h323);
    const bool pipSync = panel->GetInfoFromSession(kQueryPipSync, 0) != 0;
    if (IsLoopWnd()) {
        for (UINT item : {13024u, 13026u, 13027u, 13038u, 13040u, 13041u, 13042u, 13190u, 13191u, 13193u}) {
            set(item, false);
        }
        set(13044, fs);
        set(13192, true, m_bShowStat != 0);
    } else {
        // Read anew from the session each time, so the toggle below starts from the state the menu
        // shows.
        m_bSendTo323 = user323 != 0 && SameUser(user323, m_nChannelId);
        const bool own = panel->GetInfoFromSession(kQueryOwnVideo, m_nChannelId) != 0;
        set(13024, p2 || (panel->GetPriviledgeState(128) && !must) || m_bFullScreen, m_bFullScreen != 0);
        set(13026, !sync && !must, m_bPause != 0);
        set(13027, panel->GetPriviledgeState(8) != 0);
        set(13038, (panel->GetPriviledgeState(32) || own) && !h323);
        set(13040, panel->GetPriviledgeState(16) && !h323);
        set(13041, panel->GetPriviledgeState(4) && !h323 && panel->GetInfoFromSession(kQuery323Exists, 0) != 0,
            m_bSendTo323 != 0);
        set(13042, !sync && p2, !sync && must);
        set(13044, p2 && !m_bFullScreen && fs);
        set(13190, fs && p2, pipSync);
        set(13191, fs && p2, m_pClient->m_bInPip != 0);
        set(13192, true, m_bShowStat != 0);
        set(13193, !fs && (panel->GetInfoFromSession(kQueryMustSeeNotHost, 0) != 0 ||
                           panel->GetInfoFromSession(KW_VIDEO_QUERY_SYNC_NOT_HOST, 0) != 0));
    }
    POINT at = aPoint;
    ::ClientToScreen(m_hWnd, &at);
    // TPM_RETURNCMD makes the call return the chosen id instead of sending WM_COMMAND; 0 means the
    // menu was dismissed.
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
    // Frees the popup too, as it is a submenu of this menu.
    DestroyMenu(menu);
    DWORD record[2] = {0, 0};
    switch (chosen) {
    case 13024:
        FullScreen();
        break;
    case 13026:
        SetPause(!m_bPause);
        break;
    case 13027:
        panel->SendCommand(KW_VIDEO_WND_TURN_OFF, m_nChannelId);
        break;
    case 13038:
        panel->SendCommand(KW_VIDEO_WND_SETTINGS, m_nChannelId);
        break;
    case 13040:
        ShowCloudCtrl(TRUE);
        break;
    case 13041:
        m_bSendTo323 = !m_bSendTo323;
        // Channel id 0 turns the sending off.
        panel->SendCommand(KW_VIDEO_WND_SEND_TO_323, m_bSendTo323 ? m_nChannelId : 0);
        break;
    case 13042:
        // A request: the menu's check mark follows m_nFlags, which is not changed here.
        m_bMustSub = !must;
        record[0] = static_cast<DWORD>(m_bMustSub);
        record[1] = m_nChannelId;
        panel->SendCommand(KW_VIDEO_WND_MUST_SEE, reinterpret_cast<DWORD_PTR>(record));
        break;
    case 13044:
        // Posted, so this handler has returned before the panel acts on it.
        panel->PostMessage(KW_WM_VIDEO_CMD, 0, KW_VIDEO_WND_CORE_REQUEST);
        break;
    case 13190:
        record[0] = pipSync ? 0 : 1;
        record[1] = static_cast<DWORD>(m_pClient->m_bInPip);
        panel->SendCommand(KW_VIDEO_WND_PIP_SYNC, reinterpret_cast<DWORD_PTR>(record));
        break;
    case 13191:
        panel->SetWndPosTop(!m_pClient->m_bInPip);
        break;
    case 13192:
        // The overlay takes the new value the next time it is sent.
        m_bShowStat = !m_bShowStat;
        break;
    case 13193:
        panel->SendCommand(KW_VIDEO_WND_FOLLOW_HOST_PIP, 0);
        break;
    default:
        // Dismissed, or the camera control, whose tool bar is not shown here.
        break;
    }
}
