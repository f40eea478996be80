// The component's window: its children, their layout, the fitted video, mute and volume, the playlist and the
// status text; and the control window's own small part.
#include "CMPSession.h"

#include <algorithm>
#include <cstdlib>

#include "CRenderImp.h"
#include "CStreamReader.h"
#include "KwControls.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwControlsListView.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwLog.h"
#include "MPMediaForTesting.h"

namespace {

constexpr int kStripHeight = 60;

std::u16string ShownName(const std::u16string& aPath)
{
    size_t cut = aPath.find_last_of(u"\\/");
    return cut == std::u16string::npos ? aPath : aPath.substr(cut + 1);
}

// A format with one %d or %s (UTF-16 text), filled in.
std::u16string Format(const std::u16string& aFormat, const std::u16string& aValue)
{
    std::u16string out;
    for (size_t i = 0; i < aFormat.size(); ++i) {
        if (aFormat[i] == u'%' && i + 1 < aFormat.size()) {
            char16_t c = aFormat[i + 1];
            if (c == u'd' || c == u's') {
                out += aValue;
                ++i;
                continue;
            }
            if (c == u'%') {
                out += u'%';
                ++i;
                continue;
            }
        }
        out += aFormat[i];
    }
    return out;
}

std::u16string Number(int aValue)
{
    std::string text = std::to_string(aValue);
    return std::u16string(text.begin(), text.end());
}

} // namespace

MPReaderFactory MPReaderFactoryNow();
MPRenderFactory MPRenderFactoryNow();

void MPShowMenu(int aIndex, HWND aOwner, POINT aScreen, UINT aChecked)
{
    HMENU menus = LoadMenuW(MPResourceInstance(), MAKEINTRESOURCEW(kMPMenus));
    HMENU menu = menus != nullptr ? GetSubMenu(menus, aIndex) : nullptr;
    if (menu != nullptr) {
        if (aChecked != 0)
            CheckMenuItem(menu, aChecked, MF_BYCOMMAND | MF_CHECKED);
        TrackPopupMenu(menu, TPM_LEFTBUTTON, aScreen.x, aScreen.y, 0, aOwner, nullptr);
    }
    if (menus != nullptr)
        DestroyMenu(menus);
}

LRESULT CMPVideoWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FillRect(dc, &client, black);
    ::DeleteObject(black);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CMPVideoWnd::OnToggle(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_session != nullptr)
        m_session->ToggleFullScreen();
    return 0;
}

LRESULT CMPVideoWnd::OnRightButton(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    if (m_session == nullptr || m_session->IsFullScreen())
        return 0;
    POINT point{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
    ::ClientToScreen(m_hWnd, &point);
    MPShowMenu(kMPMenuVideo, m_hWnd, point, m_session->DisplayMode() == 0 ? kMPCommandFit : kMPCommandOwnSize);
    return 0;
}

LRESULT CMPVideoWnd::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (m_session != nullptr && LOWORD(aWParam) == kMPCommandFit)
        m_session->SetDisplayMode(0);
    else if (m_session != nullptr && LOWORD(aWParam) == kMPCommandOwnSize)
        m_session->SetDisplayMode(1);
    else
        aHandled = FALSE;
    return 0;
}

LRESULT CMPListWnd::OnKeyDown(UINT, WPARAM aKey, LPARAM, BOOL& aHandled)
{
    if (aKey != VK_DELETE || m_session == nullptr) {
        aHandled = FALSE;
        return 0;
    }
    m_session->DeleteSelectedFile();
    return 0;
}

LRESULT CMPListWnd::OnRightButton(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    // The list still selects the item under the pointer first.
    aHandled = FALSE;
    if (m_session == nullptr || ::SendMessageW(m_hWnd, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED) < 0)
        return 0;
    POINT point{static_cast<short>(LOWORD(aLParam)), static_cast<short>(HIWORD(aLParam))};
    ::ClientToScreen(m_hWnd, &point);
    MPShowMenu(kMPMenuPlaylist, m_hWnd, point, 0);
    return 0;
}

LRESULT CMPListWnd::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (m_session != nullptr && LOWORD(aWParam) == kMPCommandDelete)
        m_session->DeleteSelectedFile();
    else
        aHandled = FALSE;
    return 0;
}

LRESULT CMPSession::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_video.Create(m_hWnd);
    m_list = ::GetDlgItem(m_hWnd, kListId);
    if (m_list != nullptr) {
        m_listInput.SubclassWindow(m_list);
        ::SendMessageW(m_list, LVM_SETBKCOLOR, 0, RGB(0, 0, 0));
        ::SendMessageW(m_list, LVM_SETTEXTCOLOR, 0, RGB(255, 255, 255));
        ::SendMessageW(m_list, LVM_SETTEXTBKCOLOR, 0, RGB(0, 0, 0));
        LVCOLUMNW column{};
        column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH;
        column.fmt = LVCFMT_LEFT;
        column.cx = 100;
        static char16_t kHeading[] = u"FileName";
        column.pszText = kHeading;
        ::SendMessageW(m_list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    }
    m_ctrl.Create(m_hWnd);
    // The full-screen window: owned by the desktop, over all of it, hidden until asked for.
    m_fullScreen.Create(::GetDesktopWindow());
    RECT desktop{};
    ::GetWindowRect(::GetDesktopWindow(), &desktop);
    if (m_fullScreen.m_hWnd != nullptr)
        ::SetWindowPos(m_fullScreen.m_hWnd, HWND_TOPMOST, desktop.left, desktop.top, desktop.right - desktop.left,
                       desktop.bottom - desktop.top, SWP_HIDEWINDOW);
    MPReaderFactory reader = MPReaderFactoryNow();
    MPRenderFactory render = MPRenderFactoryNow();
    m_reader = reader != nullptr ? reader(this) : CreateStreamReader(this);
    m_render = render != nullptr ? render() : CreateRender();
    ::EnableWindow(m_hWnd, FALSE);
    return TRUE;
}

LRESULT CMPSession::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_status != STATUS_NONE)
        Stop(IsOwner() ? 1 : 0);
    if (m_video.m_hWnd != nullptr)
        ::DestroyWindow(m_video.m_hWnd);
    if (m_fullScreen.m_hWnd != nullptr)
        ::DestroyWindow(m_fullScreen.m_hWnd);
    ClearFileList();
    if (m_listInput.m_hWnd != nullptr)
        m_listInput.UnsubclassWindow();
    if (m_ctrl.m_hWnd != nullptr)
        ::DestroyWindow(m_ctrl.m_hWnd);
    CloseEncoder();
    delete m_reader;
    m_reader = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_renderLock);
        delete m_render;
        m_render = nullptr;
    }
    return 0;
}

LRESULT CMPSession::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    Layout(client);
    return 0;
}

LRESULT CMPSession::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH black = ::CreateSolidBrush(RGB(0, 0, 0));
    ::FillRect(dc, &client, black);
    ::DeleteObject(black);
    if (m_ctrl.m_listShown) {
        // Two separator lines between the video and the playlist.
        const int x = (client.right - client.left) * 4 / 5;
        HBRUSH line = ::CreateSolidBrush(RGB(122, 136, 157));
        RECT lines{x, client.top, x + 2, client.bottom};
        ::FillRect(dc, &lines, line);
        ::DeleteObject(line);
    }
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CMPSession::OnNotify(UINT, WPARAM, LPARAM aLParam, BOOL& aHandled)
{
    const NMHDR* header = reinterpret_cast<const NMHDR*>(aLParam);
    if (header == nullptr || header->idFrom != static_cast<UINT_PTR>(kListId)) {
        aHandled = FALSE;
        return 0;
    }
    if (header->code == NM_DBLCLK && SelectedIndex() >= 0)
        m_ctrl.DBCLK();
    return 0;
}

int CMPSession::SelectedIndex() const
{
    if (m_list != nullptr) {
        const int selected =
            static_cast<int>(::SendMessageW(m_list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        if (selected >= 0 && selected < static_cast<int>(m_playlist.size()))
            return selected;
        return -1;
    }
    return m_selected;
}

void CMPSession::Select(int aIndex)
{
    m_selected = aIndex;
    if (m_list == nullptr || aIndex < 0)
        return;
    LVITEMW state{};
    state.stateMask = LVIS_SELECTED;
    state.state = LVIS_SELECTED;
    ::SendMessageW(m_list, LVM_SETITEMSTATE, static_cast<WPARAM>(aIndex), reinterpret_cast<LPARAM>(&state));
}

void CMPSession::Layout(const RECT& aClient)
{
    const int width = aClient.right - aClient.left;
    const int height = aClient.bottom - aClient.top;
    const int a = m_ctrl.m_listShown ? width * 4 / 5 : width;
    RECT area{0, 0, a - 1, height - kStripHeight};
    GetVideoRect(area);
    if (m_video.m_hWnd != nullptr)
        ::MoveWindow(m_video.m_hWnd, area.left, area.top, area.right - area.left, area.bottom - area.top, TRUE);
    if (m_render != nullptr && m_video.m_hWnd != nullptr) {
        RECT inside{0, 0, area.right - area.left, area.bottom - area.top};
        m_render->UpdateRect(&inside);
    }
    if (m_list != nullptr) {
        ::SendMessageW(m_list, LVM_SETCOLUMNWIDTH, 0, width - a - 1);
        ::MoveWindow(m_list, a + 2, 0, width - a - 1, height - kStripHeight, TRUE);
        ::ShowWindow(m_list, m_ctrl.m_listShown ? SW_SHOW : SW_HIDE);
        if (m_ctrl.m_listShown)
            ::InvalidateRect(m_list, nullptr, TRUE);
    }
    if (m_ctrl.m_hWnd != nullptr)
        ::MoveWindow(m_ctrl.m_hWnd, 0, height - kStripHeight, width, kStripHeight, TRUE);
}

void CMPSession::RefreshLayout()
{
    if (m_hWnd == nullptr)
        return;
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    Layout(client);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

void CMPSession::GetVideoRect(RECT& aRect) const
{
    // A width below one comes only from damaged media information: the whole area then.
    if (!m_media.hasVideo || m_encodedWidth <= 0 || m_encodedHeight == 0)
        return;
    const long long w = m_encodedWidth;
    const long long h = std::llabs(static_cast<long long>(m_encodedHeight));
    const long long areaWidth = aRect.right - aRect.left;
    const long long areaHeight = aRect.bottom - aRect.top;
    long long outWidth = w;
    long long outHeight = h;
    // sx > 1 and sy > 1 in whole numbers: the area is wider and higher than the video.
    if (!(m_displayMode == 1 && areaWidth > w && areaHeight > h)) {
        // Scaled by the smaller ratio: areaWidth / w against areaHeight / h, compared without division.
        if (areaWidth * h <= areaHeight * w) {
            outWidth = areaWidth;
            outHeight = areaWidth * h / w;
        } else {
            outHeight = areaHeight;
            outWidth = areaHeight * w / h;
        }
    }
    outWidth = std::clamp(outWidth, 0LL, std::max(0LL, areaWidth));
    outHeight = std::clamp(outHeight, 0LL, std::max(0LL, areaHeight));
    long long left = aRect.left + std::max(0LL, (areaWidth - outWidth) / 2);
    long long top = aRect.top + std::max(0LL, (areaHeight - outHeight) / 2);
    aRect.left = static_cast<LONG>(left);
    aRect.top = static_cast<LONG>(top);
    aRect.right = static_cast<LONG>(std::min<long long>(left + outWidth, aRect.right));
    aRect.bottom = static_cast<LONG>(std::min<long long>(top + outHeight, aRect.bottom));
}

void CMPSession::SetDisplayMode(int aMode)
{
    if (aMode == m_displayMode)
        return;
    m_displayMode = aMode;
    RefreshLayout();
}

void CMPSession::SetEncodeQuality(int aSizeIndex, int aBitrateIndex)
{
    m_sizeIndex = aSizeIndex;
    m_bitrateIndex = aBitrateIndex;
}

void CMPSession::ToggleFullScreen()
{
    if ((m_status != STATUS_RUNNING && m_status != STATUS_PAUSED) || m_fullScreen.m_hWnd == nullptr)
        return;
    HWND taskbar = ::FindWindowW(u"Shell_TrayWnd", nullptr);
    if (::IsWindowVisible(m_fullScreen.m_hWnd)) {
        if (m_render != nullptr)
            m_render->SetDisplayWindow(false, m_video.m_hWnd);
        if (taskbar != nullptr)
            ::ShowWindow(taskbar, SW_SHOW);
        ::ShowWindow(m_fullScreen.m_hWnd, SW_HIDE);
    } else {
        if (m_render != nullptr)
            m_render->SetDisplayWindow(true, m_fullScreen.m_hWnd);
        if (taskbar != nullptr)
            ::ShowWindow(taskbar, SW_HIDE);
        ::SetWindowPos(m_fullScreen.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW);
    }
    ::UpdateWindow(m_fullScreen.m_hWnd);
}

int CMPSession::IsFullScreen() const
{
    return (m_status == STATUS_RUNNING || m_status == STATUS_PAUSED) && m_fullScreen.m_hWnd != nullptr &&
                   ::IsWindowVisible(m_fullScreen.m_hWnd)
               ? 1
               : 0;
}

void CMPSession::ToggleMute()
{
    if (m_ctrl.IsMuted()) {
        if (m_render != nullptr)
            m_render->SetVolume(m_ctrl.GetVolume());
        m_ctrl.SetMuteLook(FALSE);
    } else {
        if (m_render != nullptr)
            m_render->SetVolume(-10000);
        m_ctrl.SetMuteLook(TRUE);
    }
}

void CMPSession::ApplyVolume()
{
    if (m_render != nullptr)
        m_render->SetVolume(m_ctrl.IsMuted() ? -10000 : m_ctrl.GetVolume());
}

void CMPSession::AddFile(const std::u16string& aPath)
{
    for (size_t i = 0; i < m_playlist.size(); ++i) {
        if (m_playlist[i] == aPath) {
            Select(static_cast<int>(i));
            return;
        }
    }
    m_playlist.push_back(aPath);
    const int index = static_cast<int>(m_playlist.size()) - 1;
    if (m_list != nullptr) {
        std::u16string name = ShownName(aPath);
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.iItem = index;
        item.pszText = name.data();
        ::SendMessageW(m_list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    }
    Select(index);
    ShareListedFile(aPath);
}

void CMPSession::ShareListedFile(const std::u16string& aPath)
{
    if (!m_fileMgr)
        return;
    DWORD handle = 0;
    DWORD blocks = 0;
    DWORD size = 0;
    if (m_fileMgr->ShareFile(aPath, handle, blocks, size))
        SendShareFilePdu(handle, blocks, aPath, size, 1, m_own.GetUserId().GetBuffer(), CQuenSID());
}

void CMPSession::ShareSavedFiles()
{
    std::vector<CMPSharedFile> saved;
    saved.swap(m_savedShares);
    for (const CMPSharedFile& file : saved) {
        // Still listed from before the reconnect: adding it would only select it, and it must be shared again.
        if (std::find(m_playlist.begin(), m_playlist.end(), file.m_path) != m_playlist.end())
            ShareListedFile(file.m_path);
        else
            AddFile(file.m_path);
    }
    m_ctrl.EnablePlayButtons(TRUE);
}

std::u16string CMPSession::GetSelectedFile()
{
    m_playlistIndex = SelectedIndex();
    if (m_playlistIndex < 0 || m_playlistIndex >= static_cast<int>(m_playlist.size()))
        return std::u16string();
    return m_playlist[static_cast<size_t>(m_playlistIndex)];
}

std::u16string CMPSession::GetNextFile()
{
    if (m_playlist.empty())
        return std::u16string();
    const int n = static_cast<int>(m_playlist.size());
    m_playlistIndex = m_ctrl.m_shuffle ? std::rand() % n : (m_playlistIndex + 1) % n;
    if (m_playlistIndex < 0)
        m_playlistIndex = 0;
    return m_playlist[static_cast<size_t>(m_playlistIndex)];
}

void CMPSession::DeleteSelectedFile()
{
    const int index = SelectedIndex();
    if (index >= 0) {
        if (m_status != STATUS_NONE) {
            const std::u16string& path = m_playlist[static_cast<size_t>(index)];
            if (path.compare(0, m_filePath.size(), m_filePath) == 0 && path.size() == m_filePath.size())
                m_ctrl.StopPlay();
            else if (index < m_playlistIndex)
                --m_playlistIndex;
        }
        DeleteFile(index);
    }
    if (m_playlist.empty())
        m_ctrl.EnablePlayButtons(FALSE);
}

void CMPSession::DeleteFile(int aIndex)
{
    if (aIndex < 0 || aIndex >= static_cast<int>(m_playlist.size()))
        return;
    const std::u16string path = m_playlist[static_cast<size_t>(aIndex)];
    if (m_fileMgr)
        m_fileMgr->UnShareFile(path);
    SendShareFilePdu(0, 0, path, 0, 0, m_own.GetUserId().GetBuffer(), CQuenSID());
    m_playlist.erase(m_playlist.begin() + aIndex);
    if (m_list != nullptr)
        ::SendMessageW(m_list, LVM_DELETEITEM, static_cast<WPARAM>(aIndex), 0);
    if (m_selected >= static_cast<int>(m_playlist.size()))
        m_selected = static_cast<int>(m_playlist.size()) - 1;
}

void CMPSession::ClearFileList()
{
    m_playlist.clear();
    m_selected = -1;
    if (m_list != nullptr)
        ::SendMessageW(m_list, LVM_DELETEALLITEMS, 0, 0);
    m_ctrl.EnablePlayButtons(FALSE);
}

int CMPSession::GetPlayInfo(int& aPosition, int& aDuration, std::u16string& aTitle, int& aMode)
{
    if (m_status == STATUS_RUNNING || m_status == STATUS_PAUSED) {
        if (IsSwf()) {
            aPosition = m_render != nullptr ? m_render->GetFlashCurrentFrame() : 0;
            aDuration = m_render != nullptr ? m_render->GetFlashTotalFrames() : 0;
            aMode = 1;
        } else {
            aPosition = static_cast<int>(m_media.hasVideo ? m_videoPosition : m_media.hasAudio ? m_audioPosition : 0);
            aDuration = m_media.duration;
            aMode = 0;
        }
        if (m_status == STATUS_RUNNING) {
            aTitle = Format(MPLoadString(6103), ShownName(m_filePath));
        } else if (IsOwner() || m_pausedByOwner) {
            aTitle = MPLoadString(6254);
        } else {
            int percent = IsSwf() ? (m_fileMgr ? m_fileMgr->GetDownLoadFileRatio(m_filePath) : 0)
                                  : static_cast<int>(std::min<DWORD>(m_bufferedAudio * 100 / kMPStartAudioFrames, 100));
            aTitle = Format(MPLoadString(6002), Number(percent));
        }
        return 1;
    }
    if (m_message.empty())
        return 0;
    aTitle = m_message;
    aMode = 2;
    return 1;
}
