/*
 * Runs the player's control strip: clicks, slider moves and stream-end messages become calls on
 * the session, and the session's state comes back as pictures, tooltips, slider position and text.
 * Handlers change a few flags (play look, mute, two-state, list shown), and ApplyLooks alone turns
 * these into pictures, so a changed flag shows only after it has run. A one-second timer calls
 * Refresh for position and title. The session pointer may be null, in which case user actions are
 * ignored.
 */
#include "CMPCtrlWnd.h"

#include <cstdio>
#include <iterator>

#include "CMPQualityDlg.h"
#include "CMPSession.h"
#include "KwControls.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwUserPaint.h"
#include "KwControlsTrackBar.h"
#include "KwLog.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformFiles.h"
#include "KwPlatformLocale.h"
#include "KwUserInput.h"
#include "KwUserPickers.h"

namespace {

constexpr COLORREF kBackground = RGB(186, 202, 225);
// With several files chosen, the dialog returns the folder and all names in this one buffer, hence
// its size in characters.
constexpr DWORD kNameBuffer = 65535;
constexpr UINT kThumbPicture = 6323;

// The open-file dialog's filters: display text, patterns, each ended by a NUL, the list by one more.
const char16_t kFilters[] = u"All Files(*.*)\0"
                            u"*.wmv;*.wma;*.avi;*.asf;*.mp3;*.mpg;*.swf;*.flv;*.wav;*.rm;*.rmvb;*.ra;*.vob;*.mpeg\0"
                            u"MediaPlayer Files(*.wmv *.wma *.wav *.asf)\0*.wmv;*.wma; *.asf; *.wav\0"
                            u"MP3 File(*.mp3)\0*.mp3\0"
                            u"AVI File(*.avi)\0*.avi\0"
                            u"MPG File(*.mpg *.mpeg *.vob)\0*.mpg;*.mpeg;*.vob\0"
                            u"Flash Files(*.swf *.flv)\0*.swf;*.flv\0"
                            u"RealMedia Files(*.rm *.rmvb *.ra)\0*.rm;*.rmvb;*.ra\0";

bool IsFolder(const std::u16string& aPath)
{
    char narrow[1024] = {};
    WideCharToMultiByte(CP_UTF8, 0, aPath.c_str(), -1, narrow, sizeof(narrow) - 1, nullptr, nullptr);
    const DWORD attributes = GetFileAttributesA(narrow);
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so a path that does not
    // exist must be ruled out first.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The bitmap buttons in their order in CMPCtrlWnd::m_buttons.
constexpr int kButtonIds[8] = {kMPCtrlPlay,     kMPCtrlStop,       kMPCtrlAddFile, kMPCtrlQuality,
                               kMPCtrlTwoState, kMPCtrlFullScreen, kMPCtrlMute,    kMPCtrlPlaylist};

// Resource numbers for one state of a button: three pictures and the tooltip's string. ApplyLooks
// also uses m_normal to recognise which look is on display.
struct CLook
{
    UINT m_normal;
    UINT m_pressed;
    UINT m_disabled;
    UINT m_tip;
};

} // namespace

// Mode 0 takes milliseconds: 3,725,000 is 1 hour, 125,000 left over make 2 minutes, and 5 seconds
// remain, so "01:02:05". Mode 1 prints the plain number, and another mode gives an empty text.
std::u16string FormatPlayTime(int aValue, int aMode)
{
    char text[32] = {};
    if (aMode == 0) {
        const int hours = aValue / 3600000;
        const int minutes = aValue % 3600000 / 60000;
        const int seconds = aValue % 60000 / 1000;
        std::snprintf(text, sizeof(text), "%02d:%02d:%02d", hours, minutes, seconds);
    } else if (aMode == 1) {
        std::snprintf(text, sizeof(text), "%d", aValue);
    }
    // The text holds only ASCII, so widening it character by character is a correct conversion.
    return std::u16string(text, text + std::char_traits<char>::length(text));
}

const char* GetCommandName(DWORD aCommand)
{
    static const char* const kNames[] = {"Null", "Play", "Pause", "Seek", "Stop"};
    // The bound is the last index of the table; a larger command reads as "Null" instead of
    // running past the end.
    return aCommand <= 4 ? kNames[aCommand] : "Null";
}

BYTE GetFontCharset()
{
    return KwPlatformCharsetOfLanguage(GetSystemDefaultLangID());
}

LRESULT CMPCtrlWnd::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    ::ShowWindow(m_hWnd, SW_SHOW);
    // The position slider counts in thousandths of the file, 0 to 1000, whatever the duration;
    // Refresh and OnSliderChanged convert to and from that scale. One page step of 50 is 5
    // percent.
    if (HWND slider = ::GetDlgItem(m_hWnd, kMPCtrlPosition)) {
        m_position.SubclassWindow(slider);
        m_position.SetControlBkColor(kBackground);
        m_position.SetThumbBmp(MPResourceInstance(), kThumbPicture);
        ::SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 1000));
        ::SendMessageW(slider, TBM_SETPAGESIZE, 0, 50);
    }
    Enable(kMPCtrlStop, FALSE);
    if (HWND slider = ::GetDlgItem(m_hWnd, kMPCtrlVolume)) {
        m_volumeBar.SubclassWindow(slider);
        m_volumeBar.SetControlBkColor(kBackground);
        ::SendMessageW(slider, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        ::SendMessageW(slider, TBM_SETPAGESIZE, 0, 10);
        m_volumeBar.SetPos(m_volume);
        m_volumeBar.SetThumbBmp(MPResourceInstance(), kThumbPicture);
    }
    // Slot i of m_buttons belongs to entry i of kButtonIds, an order ApplyLooks and OnDestroy rely
    // on. A control the dialog lacks leaves its slot without a window, and it is skipped there.
    for (size_t i = 0; i < std::size(kButtonIds); ++i)
        if (HWND button = ::GetDlgItem(m_hWnd, kButtonIds[i]))
            m_buttons[i].SubclassWindow(button);
    // Has to follow the subclassing, because buttons without a window get no pictures.
    ApplyLooks();
    m_bar.CreateBar(m_hWnd);
    ::SetTimer(m_hWnd, kRefreshTimer, 1000, nullptr);
    // Play and stop begin disabled; OnAddFile enables them once files have been added.
    EnablePlayButtons(FALSE);
    return TRUE;
}

// Works out the look of every button from the flags and reloads only those that changed, so it can
// be called after any action at little cost.
void CMPCtrlWnd::ApplyLooks()
{
    for (size_t i = 0; i < std::size(kButtonIds); ++i) {
        CLook look{};
        switch (kButtonIds[i]) {
        case kMPCtrlPlay:
            look = m_playLook == STATUS_RUNNING ? CLook{6304, 6311, 6312, 6254} : CLook{6303, 6308, 6309, 6253};
            break;
        case kMPCtrlStop:
            look = {6305, 6313, 6315, 6255};
            break;
        case kMPCtrlAddFile:
            look = {6337, 6338, 6339, 6251};
            break;
        case kMPCtrlQuality:
            look = {6502, 6503, 6504, 6519};
            break;
        case kMPCtrlTwoState:
            look = m_twoState ? CLook{6346, 6512, 6345, 6521} : CLook{6344, 6511, 6343, 6520};
            break;
        case kMPCtrlFullScreen:
            look = {6333, 6334, 6335, 6259};
            break;
        case kMPCtrlMute:
            look = m_muted ? CLook{6317, 6319, 6320, 6258} : CLook{6332, 6331, 6329, 6257};
            break;
        default:
            look = m_listShown ? CLook{6508, 6509, 6510, 6522} : CLook{6505, 6506, 6507, 6523};
            break;
        }
        // The normal picture's number stands for the whole look. When play starts, 6303 on display
        // differs from 6304 and the button is reloaded. Two looks of one button must therefore
        // differ in this number, or the change of pictures and tooltip would be missed.
        if (m_buttons[i].m_hWnd == nullptr || m_shown[i] == look.m_normal)
            continue;
        m_shown[i] = look.m_normal;
        // The pressed picture also serves as the hot one.
        m_buttons[i].SetPictures(look.m_normal, look.m_pressed, look.m_pressed, look.m_disabled);
        m_buttons[i].SetToolTipText(MPLoadString(look.m_tip));
    }
}

// Gives 0 for an unknown control and for a button that has not had its pictures yet.
UINT CMPCtrlWnd::NormalPicture(int aId) const
{
    for (size_t i = 0; i < std::size(kButtonIds); ++i)
        if (kButtonIds[i] == aId)
            return m_shown[i];
    return 0;
}

LRESULT CMPCtrlWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL&)
{
    ::KillTimer(m_hWnd, kRefreshTimer);
    // The wrappers are detached while the controls still exist. m_shown is reset because the
    // tooltips go with the subclassing: if the window were created again, ApplyLooks would
    // otherwise take the looks as present and leave the tooltips without text.
    for (size_t i = 0; i < std::size(kButtonIds); ++i) {
        if (m_buttons[i].m_hWnd != nullptr)
            m_buttons[i].UnsubclassWindow();
        m_shown[i] = 0;
    }
    if (m_bar.m_hWnd != nullptr)
        m_bar.DestroyWindow();
    if (m_position.m_hWnd != nullptr)
        m_position.UnsubclassWindow();
    if (m_volumeBar.m_hWnd != nullptr)
        m_volumeBar.UnsubclassWindow();
    return 0;
}

LRESULT CMPCtrlWnd::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    HBRUSH background = ::CreateSolidBrush(kBackground);
    ::FillRect(dc, &client, background);
    ::DeleteObject(background);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

void CMPCtrlWnd::Place(int aId, int aLeft, int aTop, int aWidth, int aHeight, bool aShown)
{
    HWND control = ::GetDlgItem(m_hWnd, aId);
    if (control == nullptr)
        return;
    ::MoveWindow(control, aLeft, aTop, aWidth, aHeight, TRUE);
    ::ShowWindow(control, aShown ? SW_SHOW : SW_HIDE);
}

LRESULT CMPCtrlWnd::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int w = client.right - client.left;
    Place(kMPCtrlPosition, 0, 0, w, 20);
    Place(kMPCtrlPlay, 5, 25, 28, 29);
    Place(kMPCtrlStop, 38, 30, 21, 22);
    const int small[] = {kMPCtrlAddFile, kMPCtrlQuality, kMPCtrlTwoState, kMPCtrlFullScreen, kMPCtrlMute};
    // The left edges are 69, 97, 125, 153 and 181; the last button ends at 199, ten pixels before
    // the volume slider.
    for (int i = 0; i < 5; ++i)
        Place(small[i], 69 + 28 * i, 35, 18, 14);
    Place(kMPCtrlVolume, 209, 32, 80, 20);
    // The playlist button and the text bar share one condition and appear from a width of 390.
    // There the bar is 53 pixels wide and ends at 352, and the button starts at 362.
    Place(kMPCtrlPlaylist, w - 28, 35, 18, 14, w - 299 > 90);
    if (m_bar.m_hWnd != nullptr) {
        ::MoveWindow(m_bar.m_hWnd, 299, 25, w - 337, 30, TRUE);
        ::ShowWindow(m_bar.m_hWnd, w - 299 > 90 ? SW_SHOW : SW_HIDE);
    }
    return 0;
}

// Does nothing before the window exists or when the control is missing, so callers need not check.
void CMPCtrlWnd::Enable(int aId, BOOL aEnable)
{
    if (m_hWnd == nullptr)
        return;
    if (HWND control = ::GetDlgItem(m_hWnd, aId)) {
        ::EnableWindow(control, aEnable);
        ::InvalidateRect(control, nullptr, TRUE);
    }
}

void CMPCtrlWnd::EnableSeekBar(BOOL aEnable)
{
    Enable(kMPCtrlPosition, aEnable);
}

void CMPCtrlWnd::EnableAudioControls(BOOL aEnable)
{
    Enable(kMPCtrlMute, aEnable);
    Enable(kMPCtrlVolume, aEnable);
}

void CMPCtrlWnd::EnableFullScreenButton(BOOL aEnable)
{
    Enable(kMPCtrlFullScreen, aEnable);
}

void CMPCtrlWnd::EnablePlayButtons(BOOL aEnable)
{
    Enable(kMPCtrlPlay, aEnable);
    Enable(kMPCtrlStop, aEnable);
}

// Enabling also opens the playlist and disabling closes it. The session lays out its windows again
// only when that really changes, and the play button returns to its idle look in both cases.
void CMPCtrlWnd::EnableControls(BOOL aEnable)
{
    for (int id : {kMPCtrlAddFile, kMPCtrlQuality, kMPCtrlTwoState, kMPCtrlPlaylist})
        Enable(id, aEnable);
    if (aEnable && !m_listShown) {
        m_listShown = TRUE;
        if (m_session != nullptr)
            m_session->RefreshLayout();
    } else if (!aEnable && m_listShown) {
        m_listShown = FALSE;
        if (m_session != nullptr)
            m_session->RefreshLayout();
    }
    m_playLook = 0;
    ApplyLooks();
}

void CMPCtrlWnd::SetPlayLook(int aStatus)
{
    // Paused and stopped share the idle look, so every status but running is stored as 0.
    m_playLook = aStatus == STATUS_RUNNING ? STATUS_RUNNING : 0;
    ApplyLooks();
}

void CMPCtrlWnd::SetMuteLook(BOOL aMuted)
{
    m_muted = aMuted;
    ApplyLooks();
}

// Messages are cleared even when nothing plays. The quality button, which PlayFile disables for
// the time of playing, becomes available again only if there was something to stop.
void CMPCtrlWnd::StopPlay()
{
    if (m_session == nullptr)
        return;
    m_session->ClearMessage();
    if (m_session->Status() != STATUS_NONE) {
        m_session->Stop(TRUE);
        m_playLook = 0;
        Enable(kMPCtrlQuality, TRUE);
        ApplyLooks();
    }
}

void CMPCtrlWnd::PlayFile(BOOL aFromSelection)
{
    if (m_session == nullptr)
        return;
    // Either the file selected in the list or the one the session names as next. An empty name or
    // a refused Play leaves the flags and buttons as they are.
    const std::u16string name = aFromSelection ? m_session->GetSelectedFile() : m_session->GetNextFile();
    if (!name.empty() && m_session->Play(name)) {
        m_playLook = STATUS_RUNNING;
        Enable(kMPCtrlQuality, FALSE);
        ApplyLooks();
    }
}

void CMPCtrlWnd::DBCLK()
{
    KW_INFO_TRACE("MediaPlayer::CMPCtrlWnd::DBCLK()");
    // Stopping comes first so that PlayFile sets the running look and the disabled quality button
    // last.
    StopPlay();
    PlayFile(TRUE);
}

void CMPCtrlWnd::OnAddFile()
{
    std::u16string names(kNameBuffer, u'\0');
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof(dialog);
    dialog.hwndOwner = m_hWnd != nullptr ? m_hWnd : ::GetActiveWindow();
    dialog.lpstrFilter = kFilters;
    dialog.nFilterIndex = 1;
    dialog.lpstrFile = names.data();
    dialog.nMaxFile = kNameBuffer;
    dialog.Flags = OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_EXPLORER;
    if (!GetOpenFileNameW(&dialog))
        return;
    // Asked after the dialog has closed, so the answer holds for the moment the files are added
    // and not for when the dialog was opened.
    if (m_session == nullptr || !m_session->HasMPPrivilege()) {
        KW_INFO_TRACE("MediaPlayer::CMPCtrlWnd::OnAddFile(). Have No MP Privilege");
        return;
    }
    std::u16string prefix;
    // The buffer is a row of NUL-ended strings, closed by an empty one. One file comes as its full
    // path. Several come as the folder "C:\a" followed by "one.mp3" and "two.mp3", which are added
    // as "C:\a\one.mp3" and "C:\a\two.mp3".
    for (size_t at = 0; at < names.size() && names[at] != 0;) {
        const std::u16string name(names.c_str() + at);
        at += name.size() + 1;
        // Once a folder has been found, the strings after it are taken as file names without
        // another look at the disk.
        if (prefix.empty() && IsFolder(name)) {
            prefix = name + u"\\";
            continue;
        }
        m_session->AddFile(prefix.empty() ? name : prefix + name);
    }
    StopPlay();
    PlayFile(TRUE);
    EnablePlayButtons(TRUE);
}

LRESULT CMPCtrlWnd::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    if (m_session == nullptr)
        return 0;
    switch (LOWORD(aWParam)) {
    case kMPCtrlPlay:
        if (m_session->Status() == STATUS_NONE) {
            PlayFile(TRUE);
        } else if (m_session->Pause()) {
            // Pause works both ways, so the look follows the status read after the call. If the
            // call fails, the look stays.
            m_playLook = m_session->Status() == STATUS_PAUSED ? 0 : STATUS_RUNNING;
        }
        break;
    case kMPCtrlStop:
        StopPlay();
        break;
    case kMPCtrlMute:
        m_session->ToggleMute();
        break;
    case kMPCtrlFullScreen:
        m_session->ToggleFullScreen();
        break;
    case kMPCtrlAddFile:
        OnAddFile();
        break;
    case kMPCtrlTwoState:
        m_twoState = !m_twoState;
        break;
    case kMPCtrlQuality:
        ShowQualityMenu();
        break;
    case kMPCommandQualityBest:
        // These pairs of size and rate have to match the presets in ShowQualityMenu, or the menu
        // would not mark the choice.
        m_session->SetEncodeQuality(7, 4);
        break;
    case kMPCommandQualityGood:
        m_session->SetEncodeQuality(3, 2);
        break;
    case kMPCommandQualityFast:
        m_session->SetEncodeQuality(2, 1);
        break;
    case kMPCommandQualityCustom: {
        CMPQualityDlg dialog(m_session->SizeIndex(), m_session->BitrateIndex());
        if (dialog.DoModal(::GetActiveWindow()) == IDOK)
            m_session->SetEncodeQuality(dialog.SizeIndex(), dialog.RateIndex());
        break;
    }
    case kMPCtrlPlaylist:
        m_listShown = !m_listShown;
        m_session->RefreshLayout();
        break;
    default:
        // Commands not listed here are passed on to further handlers.
        aHandled = FALSE;
        break;
    }
    // One call after the switch covers all cases, which therefore only need to change their flags.
    ApplyLooks();
    return 0;
}

// Uses the session without a check, since OnCommand has already made one.
void CMPCtrlWnd::ShowQualityMenu()
{
    struct CPreset
    {
        UINT m_command;
        int m_size;
        int m_rate;
    };
    // Stays 0 when the settings fit no preset: size 3 with rate 2 marks the good one, size 3 with
    // rate 1 marks none.
    UINT checked = 0;
    for (const CPreset& preset : {CPreset{kMPCommandQualityBest, 7, 4}, CPreset{kMPCommandQualityGood, 3, 2},
                                  CPreset{kMPCommandQualityFast, 2, 1}}) {
        if (m_session->SizeIndex() == preset.m_size && m_session->BitrateIndex() == preset.m_rate)
            checked = preset.m_command;
    }
    POINT point{};
    ::GetCursorPos(&point);
    MPShowMenu(kMPMenuQuality, m_hWnd, point, checked);
}

LRESULT CMPCtrlWnd::OnSliderChanged(UINT, WPARAM, LPARAM aLParam, BOOL&)
{
    if (m_session == nullptr)
        return 0;
    HWND slider = reinterpret_cast<HWND>(aLParam);
    const int position = static_cast<int>(::SendMessageW(slider, TBM_GETPOS, 0, 0));
    if (slider == ::GetDlgItem(m_hWnd, kMPCtrlPosition)) {
        // The slider's thousandths become a fraction of the file: position 250 seeks to 0.25.
        m_session->Seek(position * 0.001);
    } else if (slider == ::GetDlgItem(m_hWnd, kMPCtrlVolume)) {
        // ApplyVolume is given no value, so the new one is stored before the call.
        m_volume = position;
        m_session->ApplyVolume();
    }
    return 0;
}

LRESULT CMPCtrlWnd::OnStreamEnd(UINT, WPARAM aType, LPARAM, BOOL&)
{
    if (m_session == nullptr)
        return 0;
    // Sound and picture report their ends separately. With video only its end counts, so a file is
    // left once and not twice; the end of the sound counts for files without video.
    if (aType == kStreamSampleVideo || (aType == kStreamSampleAudio && !m_session->MediaInfo().hasVideo)) {
        StopPlay();
        // Goes on with the next file; if there is none, the player stays stopped.
        PlayFile(FALSE);
    }
    return 0;
}

int CMPCtrlWnd::PositionSlider() const
{
    HWND slider = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, kMPCtrlPosition) : nullptr;
    return slider != nullptr ? static_cast<int>(::SendMessageW(slider, TBM_GETPOS, 0, 0)) : 0;
}

void CMPCtrlWnd::Refresh()
{
    if (m_session == nullptr)
        return;
    int position = 0;
    int duration = 0;
    int mode = 0;
    std::u16string title;
    HWND slider = m_hWnd != nullptr ? ::GetDlgItem(m_hWnd, kMPCtrlPosition) : nullptr;
    if (m_session->GetPlayInfo(position, duration, title, mode)) {
        // While paused the slider keeps its place, so a position being chosen by the user is not
        // pulled back; the text is still brought up to date.
        if (m_session->Status() != STATUS_PAUSED && slider != nullptr) {
            // 45,000 ms of 180,000 give 250. In int, the product with 1000 would overflow after
            // some 36 minutes of play, hence the double. An unknown duration of 0 puts the slider
            // at the start.
            const int at = duration > 0 ? static_cast<int>(static_cast<double>(position) / duration * 1000) : 0;
            m_position.SetPos(at);
        }
        // Holds the same values that the bar is given, and is reset along with it when there is
        // nothing to show.
        m_info = CInfo{false, position, duration, mode, title};
        m_bar.SetPlayText(position, duration, title, mode);
    } else {
        if (slider != nullptr)
            m_position.SetPos(0);
        m_info = CInfo{};
        m_bar.ClearPlayText();
    }
}

LRESULT CMPCtrlWnd::OnTimer(UINT, WPARAM aId, LPARAM, BOOL&)
{
    if (aId == kRefreshTimer)
        Refresh();
    return 0;
}
