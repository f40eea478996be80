#include "avVideoPlayWnd.h"

#include <algorithm>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiTypes.h"
#include "KwLog.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"
#include "avComponentVideo.h"
#include "avVideoClientWnd.h"
#include "avVideoPresentWnd.h"

HINSTANCE KwAVResourceInstance();

namespace {

constexpr UINT kFontFaceString = 110;
constexpr int kMinFontTenths = 90;
constexpr WPARAM kEscape = 27;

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

// A font of aTenths tenths of a point against the screen.
HFONT PointFont(int aTenths)
{
    HDC screen = GetDC(nullptr);
    const int height = -(aTenths * GetDeviceCaps(screen, LOGPIXELSY) + 360) / 720;
    ReleaseDC(nullptr, screen);
    return CreateFontA(height, 0, 0, 0, 400, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, FontFace().c_str());
}

} // namespace

CVideoPlayWnd::~CVideoPlayWnd()
{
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
    return CWindowImpl<CVideoPlayWnd>::Create(aParent, none, reinterpret_cast<LPCWSTR>(u"VideoPlayWnd"),
                                              WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN);
}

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
        DWORD record[2] = {m_nChannelId, static_cast<DWORD>(aPause)};
        panel->SendCommand(KW_VIDEO_WND_PAUSE, reinterpret_cast<DWORD_PTR>(record));
    }
}

void CVideoPlayWnd::FullScreen()
{
    CVideoPresentWnd* panel = m_pClient != nullptr ? m_pClient->GetPanel() : nullptr;
    if (panel == nullptr || m_hWnd == nullptr) {
        m_bFullScreen = !m_bFullScreen;
        return;
    }
    DWORD record[2] = {m_bFullScreen ? 0u : 1u, m_nChannelId};
    panel->SendCommand(KW_VIDEO_WND_FULL_SCREEN, reinterpret_cast<DWORD_PTR>(record));
    if (m_bFullScreen) {
        SetParent(m_pClient->m_hWnd);
        m_bFullScreen = FALSE;
        CVideoPlayWnd* other = m_pClient->FindFullScreenWnd();
        KW_INFO_TRACE_THIS("CVideoPlayWnd::FullScreen reset prevScreen: " << static_cast<const void*>(other));
        if (other == nullptr) {
            m_pClient->m_bInFullScreen = FALSE;
            panel->SetWndPosTop(FALSE);
        }
        panel->RelayoutVideo();
        return;
    }
    CVideoPlayWnd* prev = m_pClient->FindFullScreenWnd();
    KW_INFO_TRACE_THIS("CVideoPlayWnd::FullScreen set prevScreen: " << static_cast<const void*>(prev));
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
    if (target.left < width) {
        target = RECT{0, 0, width, height};
    }
    SetParent(::GetDesktopWindow());
    KW_INFO_TRACE_THIS("CVideoPlayWnd::FullScreen, PresentWnd rect: " << target.left << "-" << target.top << "-"
                                                                      << target.right << "-" << target.bottom);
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
        if (m_pClient->m_bInFullScreen) {
            panel->SetWndPosTop(m_pClient->m_bInPip);
        } else {
            m_pClient->m_bInFullScreen = TRUE;
            panel->SetWndPosTop(m_pClient->m_bInPipPrev);
        }
    }
    m_pClient->m_bInFullScreen = TRUE;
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
    m_hFont = PointFont(std::max(static_cast<int>(rect.bottom - rect.top) / 3, kMinFontTenths));
    return 0;
}

LRESULT CVideoPlayWnd::OnLButtonDblClk(UINT, WPARAM, LPARAM, BOOL&)
{
    if (IsLoopWnd()) {
        return 0;
    }
    CVideoPresentWnd* panel = m_pClient != nullptr ? m_pClient->GetPanel() : nullptr;
    const bool mustSee = (m_nFlags & av_Channel_mustsub) != 0;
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
        if (m_bFullScreen) {
            FullScreen();
        }
    }
    return 0;
}
