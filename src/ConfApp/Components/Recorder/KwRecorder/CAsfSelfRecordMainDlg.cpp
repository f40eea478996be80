/*
 * Runs a recording from the window's thread as a small state machine held in m_nMode, which
 * buttons, hot keys, menus and timers all consult before acting. OnClickedRecord creates the video
 * source and starts the timers, but the recorder is initialised only when the source's first
 * screen report arrives in OnScreenInfoPosted, because the picture size is not known earlier. The
 * frame timer then asks the source for pictures, while the check timer watches the write result
 * and the backlog. Recorder calls made during a recording, and changes to m_bInitialized, are made
 * under m_RecorderLock. OnClickedStop undoes it all: timers, then source, then recorder.
 */
#include "CAsfSelfRecordMainDlg.h"

#include <cstdio>
#include <cstring>

#include "CRecorderFileName.h"
#include "CRecorderUi.h"
#include "CSelfRecordDeviceDlg.h"
#include "CSelfRecordHotKeyDlg.h"
#include "CSelfRecordInfoDlg.h"
#include "CSelfRecordVolume.h"
#include "KwControlsTrackBar.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwPlatformClock.h"
#include "KwTrace.h"
#include "KwUserDialogs.h"
#include "KwUserHotKeys.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserResources.h"
#include "KwUserTray.h"
#include "KwUserWindows.h"
#include "RecorderResources.h"

using namespace KwRecorderRes;

namespace {

constexpr const char16_t kTitle[] = u"Vantorel Recorder";

// The pointer belongs to aText and is good only while that string lives. A temporary passed in
// lasts until the end of the full call expression, which is enough for the Windows calls here. The
// cast relies on wchar_t having 16 bits, as it has on Windows.
LPCWSTR W(const std::u16string& aText)
{
    return reinterpret_cast<LPCWSTR>(aText.c_str());
}

// Gives the time between two frames in microseconds: a rate of 5 gives 1000000 / 5 = 200000. Zero
// or a negative rate is taken as 5, so the division cannot fail.
CKwTimeValue FramePeriod(int aRate)
{
    return CKwTimeValue(0L, static_cast<long>(1000000 / (aRate > 0 ? aRate : 5)));
}

} // namespace

CAsfSelfRecordMainDlg::CAsfSelfRecordMainDlg() : CRecorderSourceSink(kMsgScreenInfo, kMsgSourceFailed)
{
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::Enter CAsfSelfRecordMainDlg()");
    // The old client renamed a system codec file to take it out of use; nothing of ours touches system files.
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::CAsfSelfRecordMainDlg codec file vct3216.acm left as it is.");
    // m_Codec starts as CODEC_MSS2, so the fallback must be settled here, before the device dialog
    // or FillParam reads it.
    if (!IsCodecAvailable(CODEC_MSS2))
        m_Codec = CODEC_WMV2;
    // A null recorder does not keep the window from opening. The other methods test for it, and
    // OnClickedRecord then ends in FailStart.
    m_pIAsfRecorder = CreateRecorder();
    if (m_pIAsfRecorder == nullptr)
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::CreateAsfRecorder Failed!");
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::Leave CAsfSelfRecordMainDlg()"
                  << " m_pIVideoSource : " << (void*)m_pIVideoSource
                  << " m_pIAsfRecorder : " << (void*)m_pIAsfRecorder);
}

// The source goes first, since it may report from its own thread and those reports concern the
// recorder deleted next. m_hIcon is not released, because icons from LoadIconW are shared and
// belong to the system.
CAsfSelfRecordMainDlg::~CAsfSelfRecordMainDlg()
{
    if (m_pIVideoSource != nullptr) {
        IRecorderVideoSource::Destroy(1);
        m_pIVideoSource = nullptr;
    }
    if (m_pIAsfRecorder != nullptr) {
        std::lock_guard<std::mutex> lock(m_RecorderLock);
        DeleteRecorder(m_pIAsfRecorder);
        m_pIAsfRecorder = nullptr;
    }
    if (m_hBack != nullptr)
        DeleteObject(m_hBack);
}

// The time is part of the name, so each call gives the name for that moment. OnScreenInfoPosted
// relies on this when it goes on in a new file.
std::u16string CAsfSelfRecordMainDlg::BuildFileName(const std::u16string& aFolder, const std::u16string& aName)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    return CRecorderFileName::ForSelfRecord(aFolder, aName, t);
}

// The order matters: the brush and the icon come first because the controls, the painting and
// AddTrayIcon use them, and the device list must be filled before ReadVolume can look up a device.
LRESULT CAsfSelfRecordMainDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_hBack = CreateSolidBrush(kBack);
    HINSTANCE res = KwAtl::ResourceInstance();
    m_hIcon = LoadIconW(res, MAKEINTRESOURCEW(kSelfIcon));
    if (m_hIcon != nullptr) {
        SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_hIcon));
        SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_hIcon));
    }
    SetTitle(kTitle);

    // Both sliders get the same look and a range of 0 to 100, so a position can be used directly
    // as a percentage. m_nVolume is still its default of 50 here; ReadVolume corrects the visible
    // slider at the end.
    for (CPellamTrackBar* slider : {&m_Volume, &m_HiddenSlider}) {
        slider->SubclassWindow(GetDlgItem(slider == &m_Volume ? kVolumeSlider : kHiddenSlider));
        slider->SetThumbBitmap(kVolumeThumb);
        slider->SetBkColor(kBack);
        ::SendMessageW(slider->m_hWnd, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
        slider->SetPos(m_nVolume);
    }
    struct
    {
        CPellamCheckBox& box;
        int id;
        UINT on;
        UINT off;
    } toggles[] = {{m_Sound, kSoundToggle, kSoundOnBitmap, kSoundOffBitmap},
                   {m_HiddenToggle, kHiddenToggle, kHiddenOnBitmap, kHiddenOffBitmap}};
    // A box width of 0 leaves no room for the usual check mark, so the bitmaps alone show the
    // state.
    for (const auto& t : toggles) {
        t.box.SubclassWindow(GetDlgItem(t.id));
        t.box.m_FillColor = kBack;
        t.box.m_TextBkColor = kBack;
        t.box.m_nBoxWidth = 0;
        t.box.m_bNoFocusRect = TRUE;
        // Checked: the sound is off (the button shows pressed).
        t.box.m_hChecked = LoadBitmapW(res, MAKEINTRESOURCEW(t.off));
        t.box.m_hUnchecked = LoadBitmapW(res, MAKEINTRESOURCEW(t.on));
    }
    ::ShowWindow(GetDlgItem(kHiddenToggle), SW_HIDE);
    ::ShowWindow(GetDlgItem(kHiddenSlider), SW_HIDE);

    CRecorderUi::SetButton(m_hWnd, m_Record, kRecordButton, kRecordBitmaps, kRecordText);
    CRecorderUi::SetButton(m_hWnd, m_Pause, kPauseButton, kPauseBitmaps, kPauseText);
    CRecorderUi::SetButton(m_hWnd, m_Stop, kStopButton, kStopBitmaps, kStopText);
    CRecorderUi::SetButton(m_hWnd, m_Choose, kChooseButton, kChooseBitmaps, kChooseText);
    SetIdleButtons();

    AddTrayIcon();
    RegisterHotKeys();

    if (m_pIAsfRecorder != nullptr) {
        // The array has room for kMaxDevices entries. The reported count is cut to that before
        // copying, so a count of 12 would still copy only 10.
        AudioDeviceEntry found[kMaxDevices] = {};
        DWORD count = 0;
        if (SUCCEEDED(m_pIAsfRecorder->GetAudioDevices(found, kMaxDevices, &count)))
            m_Devices.assign(found, found + std::min<DWORD>(count, kMaxDevices));
    }
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::Sound Capture Device In This Cumputer! Number = " << m_Devices.size());
    for (size_t i = 0; i < m_Devices.size(); ++i)
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::Sound Capture Device "
                      << i << " Device Name :"
                      << CRecorderUi::Narrow(reinterpret_cast<const char16_t*>(m_Devices[i].szDescription)).c_str());
    ReadVolume();
    return TRUE;
}

// Brings the slider in line with the device's own level. On failure the last known value stays.
void CAsfSelfRecordMainDlg::ReadVolume()
{
    // Also covers a computer without capture devices: index 0 is not below a size of 0.
    if (m_nDevice >= m_Devices.size())
        return;
    int percent = 0;
    if (!CSelfRecordVolume::Get(reinterpret_cast<const char16_t*>(m_Devices[m_nDevice].szDescription), percent)) {
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::GetWaveInDeviceVolume() Failed!");
        return;
    }
    m_nVolume = percent;
    if (m_Volume.m_hWnd != nullptr)
        m_Volume.SetPos(percent);
}

// Ids follow the order of the key list, from 100 on, and OnHotKey picks the action from that
// position. Changing the order of the list therefore changes what the keys do. A combination that
// another program already holds fails alone; the remaining keys are still registered.
void CAsfSelfRecordMainDlg::RegisterHotKeys()
{
    // A missing or damaged file leaves the kept list empty: Alt+1 to Alt+4.
    m_HotKeys.Load(CRecorderHotKeys::FilePath());
    const std::vector<CRecorderHotKeys::Key> keys = m_HotKeys.GetKeys();
    for (size_t i = 0; i < keys.size(); ++i) {
        const int id = kFirstHotKey + static_cast<int>(i);
        if (!RegisterHotKey(m_hWnd, id, CRecorderHotKeys::RegistrationFlags(keys[i].m_Flags), keys[i].m_VirtualKey))
            KW_INFO_TRACE("CAsfSelfRecordMainDlg::RegisterHotKey " << id << " Failed! " << GetLastError());
    }
}

// Goes through all ids, also those whose registration failed; for these the call merely returns
// FALSE.
void CAsfSelfRecordMainDlg::UnregisterHotKeys()
{
    for (int i = 0; i < CRecorderHotKeys::KEY_COUNT; ++i)
        UnregisterHotKey(m_hWnd, kFirstHotKey + i);
}

// Needs m_hIcon and the window handle. The window and kTrayId together identify the icon, so
// RemoveTrayIcon must fill in the same pair.
void CAsfSelfRecordMainDlg::AddTrayIcon()
{
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uID = kTrayId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data.uCallbackMessage = kMsgTray;
    data.hIcon = m_hIcon;
    // sizeof counts bytes and includes the closing zero: 18 units of 2 bytes, 36 in all, well
    // within the tip's 128 characters.
    std::memcpy(data.szTip, kTitle, sizeof kTitle);
    m_bTray = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

// Called from both OnExit and OnDestroy; m_bTray makes the second call do nothing.
void CAsfSelfRecordMainDlg::RemoveTrayIcon()
{
    if (!m_bTray)
        return;
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = m_hWnd;
    data.uID = kTrayId;
    Shell_NotifyIconW(NIM_DELETE, &data);
    m_bTray = false;
}

void CAsfSelfRecordMainDlg::SetTitle(const std::u16string& aTitle)
{
    SetWindowTextW(m_hWnd, W(aTitle));
}

// The enabled buttons mirror the mode. This is the idle set, used at start, after a stop and after
// a failed start; OnClickedRecord sets the opposite one.
void CAsfSelfRecordMainDlg::SetIdleButtons()
{
    ::EnableWindow(GetDlgItem(kRecordButton), TRUE);
    ::EnableWindow(GetDlgItem(kPauseButton), FALSE);
    ::EnableWindow(GetDlgItem(kStopButton), FALSE);
    ::EnableWindow(GetDlgItem(kChooseButton), FALSE);
}

// While paused, the normal, focus and hover pictures are all the paused bitmap; the pushed and
// disabled ones are the same in both states.
void CAsfSelfRecordMainDlg::SetPauseBitmaps(bool aPaused)
{
    HINSTANCE res = KwAtl::ResourceInstance();
    const UINT normal = aPaused ? kPausedBitmap : kPauseBitmaps[0];
    const UINT over = aPaused ? kPausedBitmap : kPauseBitmaps[1];
    m_Pause.SetBmpNormal(LoadBitmapW(res, MAKEINTRESOURCEW(normal)));
    m_Pause.SetBmpFocus(LoadBitmapW(res, MAKEINTRESOURCEW(normal)));
    m_Pause.SetBmpOver(LoadBitmapW(res, MAKEINTRESOURCEW(over)));
    m_Pause.SetBmpPushed(LoadBitmapW(res, MAKEINTRESOURCEW(kPauseBitmaps[2])));
    m_Pause.SetBmpDisable(LoadBitmapW(res, MAKEINTRESOURCEW(kPauseBitmaps[3])));
    // The tool tip names what a click does next.
    const std::u16string tip = CRecorderUi::Text(normal + 79);
    m_Pause.SetToolTip(W(tip));
    m_Pause.Invalidate();
}

// Paints the whole background and a one-unit frame. Returning 1 tells Windows that the erasing is
// done.
LRESULT CAsfSelfRecordMainDlg::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    HDC dc = reinterpret_cast<HDC>(aWParam);
    RECT r;
    ::GetClientRect(m_hWnd, &r);
    FillRect(dc, &r, m_hBack);
    HBRUSH frame = CreateSolidBrush(kFrame);
    FrameRect(dc, &r, frame);
    DeleteObject(frame);
    return 1;
}

// Static controls are painted with the dialog's own brush, so they blend in. Windows does not take
// over the brush; it must live as long as the window, which is why only the destructor deletes it.
LRESULT CAsfSelfRecordMainDlg::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    SetBkColor(reinterpret_cast<HDC>(aWParam), kBack);
    return reinterpret_cast<LRESULT>(m_hBack);
}

LRESULT CAsfSelfRecordMainDlg::OnSize(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    // Minimised, only the icon in the notification area stays.
    if (aWParam == SIZE_MINIMIZED)
        ShowWindow(SW_HIDE);
    aHandled = FALSE;
    return 0;
}

// Brings the window back from any state. The minimising step passes through OnSize, which hides
// the window, so the calls after it have to show it again.
void CAsfSelfRecordMainDlg::Restore()
{
    ShowWindow(SW_MINIMIZE);
    ShowWindow(SW_RESTORE);
    ShowWindow(SW_SHOW);
    ::SetForegroundWindow(m_hWnd);
}

// Hot keys arrive whatever window is active, also while a dialog of this window is open, so the
// mode tests inside the called methods decide whether anything happens. Id 100 gives case 0, id
// 103 gives case 3.
LRESULT CAsfSelfRecordMainDlg::OnHotKey(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    switch (static_cast<int>(aWParam) - kFirstHotKey) {
    case 0:
        Restore();
        OnClickedRecord();
        break;
    case 1:
        OnClickedPause();
        break;
    case 2:
        OnClickedStop();
        break;
    case 3:
        OnExit();
        break;
    default:
        break;
    }
    return 0;
}

// For this kind of icon WPARAM carries the icon's id and LPARAM the mouse message.
LRESULT CAsfSelfRecordMainDlg::OnTray(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    if (aWParam != kTrayId)
        return 0;
    if (aLParam == WM_LBUTTONDBLCLK)
        Restore();
    else if (aLParam == WM_RBUTTONUP)
        ShowMenu(true);
    return 0;
}

LRESULT CAsfSelfRecordMainDlg::OnContextMenu(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowMenu(false);
    return 0;
}

// The tray menu can act during a recording, so its items follow the mode closely: when paused,
// record is enabled and serves to resume, while pause is greyed. The window's own menu adjusts
// just record and device.
void CAsfSelfRecordMainDlg::GreyMenu(HMENU aMenu, bool aTray)
{
    auto grey = [aMenu](int aId, bool aGrey) {
        EnableMenuItem(aMenu, static_cast<UINT>(aId), MF_BYCOMMAND | (aGrey ? MF_GRAYED : MF_ENABLED));
    };
    // The menu item means "sound on", the reverse of the toggle button, whose checked state means
    // muted.
    CheckMenuItem(aMenu, kCmdSound, MF_BYCOMMAND | (m_bMute ? MF_UNCHECKED : MF_CHECKED));
    if (!aTray) {
        grey(kCmdRecord, m_nMode != MODE_IDLE);
        grey(kCmdDevice, m_nMode != MODE_IDLE);
        return;
    }
    // The notification area's menu by mode.
    const bool idle = m_nMode == MODE_IDLE;
    const bool starting = m_nMode == MODE_STARTING;
    grey(kCmdRecord, starting || m_nMode == MODE_RECORDING);
    grey(kCmdPause, idle || starting || m_nMode == MODE_PAUSED);
    grey(kCmdStop, idle || starting);
    grey(kCmdExit, starting);
    grey(kCmdDevice, !idle);
}

LRESULT CAsfSelfRecordMainDlg::OnInitMenuPopup(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    aHandled = FALSE;
    return 0;
}

// The menu is loaded afresh each time, so no earlier greying carries over. The window is brought
// to the front first; otherwise a tray menu would stay open when the user clicks elsewhere. The
// choice comes back as WM_COMMAND with a zero LPARAM, and destroying the menu also destroys its
// popup.
void CAsfSelfRecordMainDlg::ShowMenu(bool aTray)
{
    HMENU menu = LoadMenuW(KwAtl::ResourceInstance(), MAKEINTRESOURCEW(kTrayMenu));
    if (menu == nullptr)
        return;
    HMENU popup = GetSubMenu(menu, 0);
    GreyMenu(popup, aTray);
    POINT at{};
    GetCursorPos(&at);
    ::SetForegroundWindow(m_hWnd);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr);
    DestroyMenu(menu);
}

// Buttons and menu items meet here. A non-zero LPARAM marks a control, and of its notifications
// only clicks go further; menu items have a zero LPARAM.
LRESULT CAsfSelfRecordMainDlg::OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled)
{
    // The controls hear their click first (the toggle flips its own look, the buttons hide their tips).
    BOOL reflected = TRUE;
    if (aLParam != 0)
        KwAtl::ReflectNotifications(m_hWnd, aMessage, aWParam, aLParam, reflected);
    const int code = HIWORD(aWParam);
    if (aLParam != 0 && code != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    switch (LOWORD(aWParam)) {
    case kRecordButton:
        OnClickedRecord();
        break;
    case kCmdRecord:
        // Resumes when there is a recording.
        if (m_nMode == MODE_RECORDING || m_nMode == MODE_PAUSED)
            OnClickedPause();
        else
            OnClickedRecord();
        break;
    case kPauseButton:
    case kCmdPause:
        OnClickedPause();
        break;
    case kStopButton:
    case kCmdStop:
        OnClickedStop();
        break;
    case kChooseButton:
        OnClickedGetApps();
        break;
    case kSoundToggle:
        OnSound();
        break;
    case kCmdSound:
        // A menu choice does not touch the toggle by itself, so it is flipped here first: OnSound
        // takes the new state from the button.
        m_Sound.SetCheck(m_Sound.GetCheck() ? FALSE : TRUE);
        m_Sound.Invalidate();
        OnSound();
        break;
    case kCmdDevice:
        if (m_nMode == MODE_IDLE)
            OnSelectAudioInputDevice();
        break;
    case kCmdHotKeys:
        OnHotKeys();
        break;
    case kCmdInfo:
        OnInfo();
        break;
    case kCmdAbout:
        CSelfRecordInfoDlg::ShowAbout(m_hWnd);
        break;
    case kCmdExit:
    case IDCANCEL:
        OnExit();
        break;
    default:
        aHandled = FALSE;
        break;
    }
    return 0;
}

LRESULT CAsfSelfRecordMainDlg::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    OnExit();
    return 0;
}

// Closing is refused while the selection dialog is open, because OnClickedRecord is then still
// waiting on the stack and would go on with a closed window. A running recording is ended later by
// OnDestroy.
void CAsfSelfRecordMainDlg::OnExit()
{
    if (m_nMode == MODE_STARTING)
        return;
    RemoveTrayIcon();
    EndDialog(IDCANCEL);
}

// Stopping comes first, while the controls that OnClickedStop changes still exist. Each control is
// then released from its wrapper if it was ever attached. The message is left unhandled so that
// the default processing still runs.
LRESULT CAsfSelfRecordMainDlg::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    OnClickedStop();
    UnregisterHotKeys();
    RemoveTrayIcon();
    for (CUPellamBmpButton* button : {&m_Record, &m_Pause, &m_Stop, &m_Choose})
        if (button->m_hWnd != nullptr)
            button->UnsubclassWindow();
    for (CPellamCheckBox* box : {&m_Sound, &m_HiddenToggle})
        if (box->m_hWnd != nullptr)
            box->UnsubclassWindow();
    for (CPellamTrackBar* slider : {&m_Volume, &m_HiddenSlider})
        if (slider->m_hWnd != nullptr)
            slider->UnsubclassWindow();
    aHandled = FALSE;
    return 0;
}

// Takes the mode from idle through starting to recording. Each failure after the selection goes
// through FailStart, which returns the mode to idle.
void CAsfSelfRecordMainDlg::OnClickedRecord()
{
    if (m_nMode != MODE_IDLE)
        return;
    // Set before the dialog opens, since its message loop still delivers hot keys and tray clicks;
    // a second record command then finds a mode other than idle and returns.
    m_nMode = MODE_STARTING;
    CSelfRecordTargetDlg choose(m_Target);
    if (choose.DoModal(m_hWnd) != IDOK) {
        m_nMode = MODE_IDLE;
        return;
    }
    const RecordTarget& chosen = choose.GetTarget();
    if (chosen.m_ProcessIds.empty() && !chosen.m_bDesktop) {
        CRecorderUi::ShowText(m_hWnd, kNothingChosenText);
        m_nMode = MODE_IDLE;
        return;
    }
    m_Target = chosen;
    // The cleaned name is kept in m_Target, so a later file of the same recording is named from it
    // as well.
    m_Target.m_Name = CRecorderFileName::WithoutForbidden(m_Target.m_Name);
    m_FileName = BuildFileName(m_Target.m_Folder, m_Target.m_Name);
    {
        SYSTEMTIME t{};
        GetLocalTime(&t);
        char text[32];
        snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                 t.wSecond);
        m_StartTime = CRecorderFileName::Ascii(text);
    }
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf Record File Name = " << CRecorderUi::Narrow(m_FileName).c_str()
                                                                   << " PathLength = " << m_FileName.size());
    ::EnableWindow(GetDlgItem(kRecordButton), FALSE);
    ::EnableWindow(GetDlgItem(kStopButton), TRUE);
    ::EnableWindow(GetDlgItem(kPauseButton), TRUE);
    ::EnableWindow(GetDlgItem(kChooseButton), TRUE);
    {
        // Cleared before the source starts, so that its first screen report is taken as the start
        // of a new file and leads to InitRecorder.
        std::lock_guard<std::mutex> lock(m_RecorderLock);
        m_bInitialized = FALSE;
    }
    // Without a recorder the source's first report would have nowhere to go.
    if (m_pIAsfRecorder == nullptr) {
        FailStart();
        return;
    }
    m_pIVideoSource = IRecorderVideoSource::Create(0, 1);
    if (m_pIVideoSource == nullptr) {
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::IRecorderVideoSource::Create() Failed!");
        FailStart();
        return;
    }
    // The two calls report failure in opposite ways: Start with a non-zero result, BeginRecord
    // with zero.
    if (m_pIVideoSource->Start(this, 32) != 0) {
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::Video Source Initialize() Error!...");
        FailStart();
        return;
    }
    ApplyTarget();
    if (m_pIVideoSource->BeginRecord() == 0) {
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::Video Source BeginRecord() Error!...");
        FailStart();
        return;
    }
    m_nSeconds = 0;
    m_ClockTimer.Schedule(this, CKwTimeValue(1));
    m_FrameTimer.Schedule(this, FramePeriod(m_FrameRate));
    m_CheckTimer.Schedule(this, CKwTimeValue(2));
    // Screen reports are posted, so one that arrives during the start is handled only after this
    // method has returned and the mode is recording. OnScreenInfoPosted would drop it in the
    // starting mode.
    m_nMode = MODE_RECORDING;
}

// Used both at the start and when the selection changes during a recording. It only adds programs;
// ids chosen earlier must be removed by the caller, as OnClickedGetApps does.
void CAsfSelfRecordMainDlg::ApplyTarget()
{
    if (m_Target.m_bDesktop || m_Target.m_ProcessIds.empty()) {
        m_pIVideoSource->SaveRecordFromDesktop(1);
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf SelfRecord Module -- Record Desktop");
        return;
    }
    m_pIVideoSource->SaveRecordFromDesktop(0);
    for (DWORD id : m_Target.m_ProcessIds) {
        m_pIVideoSource->AddRecordProgID(id);
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::Asf SelfRecord Module -- Record Process Id = " << id);
    }
}

// Copes with a source that was never created as well as one that failed later. The mode leaves
// starting only after the message is closed, so no new start can begin while it is shown. The
// timers are not yet scheduled at this point.
void CAsfSelfRecordMainDlg::FailStart()
{
    if (m_pIVideoSource != nullptr) {
        IRecorderVideoSource::Destroy(1);
        m_pIVideoSource = nullptr;
    }
    CRecorderUi::ShowText(m_hWnd, kSourceFailedText);
    SetIdleButtons();
    m_nMode = MODE_IDLE;
}

// Changes what is recorded without a new file. An empty choice or a cancelled dialog leaves the
// running selection as it was.
void CAsfSelfRecordMainDlg::OnClickedGetApps()
{
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::OnClickedGetApps()");
    if ((m_nMode != MODE_RECORDING && m_nMode != MODE_PAUSED) || m_pIVideoSource == nullptr)
        return;
    CSelfRecordTargetDlg choose(m_Target);
    if (choose.DoModal(m_hWnd) != IDOK)
        return;
    const RecordTarget& chosen = choose.GetTarget();
    if (chosen.m_ProcessIds.empty() && !chosen.m_bDesktop) {
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::OnClickedGetApps No Record Object Selected!");
        return;
    }
    // The old ids have to go before m_Target is overwritten, since it holds the only list of them.
    // Folder and name are not taken over, so the recording keeps its place and title.
    for (DWORD id : m_Target.m_ProcessIds)
        m_pIVideoSource->DelRecordProgID(id);
    m_Target.m_ProcessIds = chosen.m_ProcessIds;
    m_Target.m_bDesktop = chosen.m_bDesktop || chosen.m_ProcessIds.empty();
    ApplyTarget();
}

// One command for both directions: recording becomes paused and paused becomes recording. Source
// and recorder are both told, so picture and sound halt together.
void CAsfSelfRecordMainDlg::OnClickedPause()
{
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::OnClickedPause RecordMode = " << m_nMode);
    if (m_nMode != MODE_RECORDING && m_nMode != MODE_PAUSED)
        return;
    m_nMode = m_nMode == MODE_RECORDING ? MODE_PAUSED : MODE_RECORDING;
    const bool paused = m_nMode == MODE_PAUSED;
    if (m_pIVideoSource != nullptr)
        m_pIVideoSource->PauseRecord(paused ? 1 : 0);
    {
        std::lock_guard<std::mutex> lock(m_RecorderLock);
        if (m_pIAsfRecorder != nullptr)
            m_pIAsfRecorder->Pause(paused ? 1 : 0);
    }
    SetPauseBitmaps(paused);
    SetTitle(CRecorderUi::Text(paused ? kPauseText : kRecordText));
}

// Does nothing unless a recording exists, so OnDestroy and the failure handlers may call it at any
// time.
void CAsfSelfRecordMainDlg::OnClickedStop()
{
    if (m_nMode != MODE_RECORDING && m_nMode != MODE_PAUSED)
        return;
    SetPauseBitmaps(false);
    SetIdleButtons();
    SetTitle(kTitle);
    ::SetDlgItemTextW(m_hWnd, kElapsedLabel, W(std::u16string()));
    // The timers end before the source and the recorder they work on. m_RestartTimer is included
    // so that an automatic pause does not outlive its recording.
    m_ClockTimer.Cancel();
    m_FrameTimer.Cancel();
    m_CheckTimer.Cancel();
    m_RestartTimer.Cancel();
    if (m_pIVideoSource != nullptr) {
        m_pIVideoSource->EndRecord();
        IRecorderVideoSource::Destroy(1);
        m_pIVideoSource = nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(m_RecorderLock);
        // Stop and UnInit belong only to a recorder that InitRecorder has brought up. A recording
        // ended before the first screen report, or one whose initialising failed, skips them.
        if (m_pIAsfRecorder != nullptr && m_bInitialized) {
            m_pIAsfRecorder->Stop();
            m_pIAsfRecorder->UnInit();
        }
        m_bInitialized = FALSE;
    }
    m_nMode = MODE_IDLE;
}

// Muting acts on the recorder and leaves the device's own level alone. m_bMute is kept even with
// no recording, and InitRecorder applies it to the next one.
void CAsfSelfRecordMainDlg::OnSound()
{
    m_bMute = m_Sound.GetCheck();
    ::EnableWindow(m_Volume.m_hWnd, m_bMute ? FALSE : TRUE);
    std::lock_guard<std::mutex> lock(m_RecorderLock);
    if (m_pIAsfRecorder != nullptr)
        m_pIAsfRecorder->SetVolume(m_bMute, 0);
}

LRESULT CAsfSelfRecordMainDlg::OnVolumeReleased(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    if (static_cast<int>(aWParam) != kVolumeSlider || m_nDevice >= m_Devices.size())
        return 0;
    const int position = m_Volume.GetPos();
    if (position == m_nVolume)
        return 0;
    // The slider's 0 to 100 becomes a share of 1 for the device: position 75 is passed as 0.75.
    m_nVolume = position;
    if (!CSelfRecordVolume::Set(reinterpret_cast<const char16_t*>(m_Devices[m_nDevice].szDescription),
                                position / 100.0))
        KW_INFO_TRACE("CAsfSelfRecordMainDlg::SetWaveInDeviceVolume() Failed!");
    return 0;
}

// Offered only when idle. The choices are merely stored; FillParam reads them when the next
// recorder is initialised.
void CAsfSelfRecordMainDlg::OnSelectAudioInputDevice()
{
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::Enter OnSelectAudioInputDevice()");
    CSelfRecordDeviceDlg dialog(m_Devices, m_nDevice, m_FrameRate, m_Codec);
    if (dialog.DoModal(m_hWnd) != IDOK)
        return;
    m_nDevice = dialog.GetDevice();
    m_FrameRate = dialog.GetRate();
    m_Codec = dialog.GetCodec();
    const std::string name =
        m_nDevice < m_Devices.size()
            ? CRecorderUi::Narrow(reinterpret_cast<const char16_t*>(m_Devices[m_nDevice].szDescription))
            : std::string();
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::Leave OnSelectAudioInputDevice()"
                  << "Device Index: " << m_nDevice << " Device:" << name.c_str());
    ReadVolume();
}

void CAsfSelfRecordMainDlg::OnHotKeys()
{
    CSelfRecordHotKeyDlg dialog(m_HotKeys, CRecorderHotKeys::FilePath());
    if (dialog.DoModal(m_hWnd) != IDOK)
        return;
    // The old combinations are given up before the new ones are registered, because the same ids
    // are used again.
    UnregisterHotKeys();
    const std::vector<CRecorderHotKeys::Key> keys = m_HotKeys.GetKeys();
    for (size_t i = 0; i < keys.size(); ++i)
        RegisterHotKey(m_hWnd, kFirstHotKey + static_cast<int>(i), CRecorderHotKeys::RegistrationFlags(keys[i].m_Flags),
                       keys[i].m_VirtualKey);
}

void CAsfSelfRecordMainDlg::OnInfo()
{
    CSelfRecordInfoDlg dialog(m_FileName, m_Target.m_Folder, m_StartTime);
    dialog.DoModal(m_hWnd);
}

// Relies on m_Format and m_FileName being set beforehand. Source and target size are equal, so no
// scaling is asked for. The sound is 16000 samples a second in 2 channels of 16 bits, which makes
// 64000 bytes a second.
void CAsfSelfRecordMainDlg::FillParam(AsfRecordParam& aParam) const
{
    aParam = AsfRecordParam();
    aParam.dwSourceWidth = aParam.dwWidth = m_Format.wWidth;
    aParam.dwSourceHeight = aParam.dwHeight = m_Format.wHeight;
    aParam.dwFrameRate = static_cast<DWORD>(m_FrameRate);
    aParam.dwCodecType = m_Codec;
    aParam.dwChannels = 2;
    aParam.dwSampleRate = 16000;
    aParam.dwBitsPerSample = 16;
    aParam.dwBlocksPerSecond = 8;
    aParam.dwCaptureSound = 1;
    if (m_nDevice < m_Devices.size())
        aParam.guidCaptureDevice = m_Devices[m_nDevice].guid;
    // At most 259 characters are copied, which leaves index 259 for the closing zero; a longer
    // path is cut.
    const size_t n = std::min<size_t>(m_FileName.size(), 259);
    std::memcpy(aParam.szFileName, m_FileName.c_str(), n * sizeof(WCHAR));
    aParam.szFileName[n] = 0;
}

// Starts a file with the current format, name and settings. It takes m_RecorderLock itself, and a
// std::mutex cannot be locked twice by one thread, so callers must not hold it.
bool CAsfSelfRecordMainDlg::InitRecorder()
{
    if (m_nDevice < m_Devices.size())
        KW_INFO_TRACE(
            "CAsfSelfRecordMainDlg::Asf Record use Audio Device"
            << "Index: " << m_nDevice << " Name:"
            << CRecorderUi::Narrow(reinterpret_cast<const char16_t*>(m_Devices[m_nDevice].szDescription)).c_str());
    std::lock_guard<std::mutex> lock(m_RecorderLock);
    if (m_pIAsfRecorder == nullptr)
        return false;
    AsfRecordParam param;
    FillParam(param);
    if (FAILED(m_pIAsfRecorder->Init(&param, nullptr)))
        return false;
    m_pIAsfRecorder->Start();
    if (m_bMute)
        m_pIAsfRecorder->SetVolume(m_bMute, 0);
    // The user may have paused before the recorder was ready, or the screen may have changed
    // during a pause; the new file must then begin paused too.
    if (m_nMode == MODE_PAUSED)
        m_pIAsfRecorder->Pause(1);
    // Set last and under the lock, so that the flag is seen only once the recorder is started,
    // muted and paused as needed.
    m_bInitialized = TRUE;
    return true;
}

// The first report of a recording starts the recorder. A later one matters only if width or height
// differs: going from 1024:768 to 1280:720 closes the file and continues in a new one, while a
// repeat of 1024:768 is ignored. Reports that arrive after a stop are dropped by the mode test.
LRESULT CAsfSelfRecordMainDlg::OnScreenInfoPosted(UINT, WPARAM, LPARAM, BOOL&)
{
    VideoSourceFormat format;
    unsigned size;
    TakeScreenInfo(format, size);
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::OnScreenInfo " << format.wWidth << ":" << format.wHeight << ", Bit: "
                                                         << format.wBitsPerPixel << ", BufferLen = " << size);
    if (m_pIAsfRecorder == nullptr || (m_nMode != MODE_RECORDING && m_nMode != MODE_PAUSED))
        return 0;
    if (!m_bInitialized) {
        m_Format = format;
        m_FrameSize = size;
        if (!InitRecorder())
            ::PostMessageW(m_hWnd, kMsgRecordFailed, 0, 0);
        return 0;
    }
    if (format.wWidth == m_Format.wWidth && format.wHeight == m_Format.wHeight)
        return 0;
    KW_INFO_TRACE("CAsfSelfRecordMainDlg::Screen Info Changed " << m_Format.wWidth << ":" << m_Format.wHeight
                                                                << " ---> " << format.wWidth << ":" << format.wHeight);
    {
        std::lock_guard<std::mutex> lock(m_RecorderLock);
        // The flag falls under the same lock as Stop and UnInit, so nobody holding the lock sees a
        // closed recorder as ready. The block ends before InitRecorder, which locks again.
        m_bInitialized = FALSE;
        m_FrameTimer.Cancel();
        m_pIAsfRecorder->Stop();
        m_pIAsfRecorder->UnInit();
    }
    m_FileName = BuildFileName(m_Target.m_Folder, m_Target.m_Name);
    m_Format = format;
    m_FrameSize = size;
    if (InitRecorder())
        m_FrameTimer.Schedule(this, FramePeriod(m_FrameRate));
    else
        ::PostMessageW(m_hWnd, kMsgRecordFailed, 0, 0);
    return 0;
}

LRESULT CAsfSelfRecordMainDlg::OnSourceFailed(UINT, WPARAM, LPARAM, BOOL&)
{
    OnClickedStop();
    return 0;
}

LRESULT CAsfSelfRecordMainDlg::OnRecordFailed(UINT, WPARAM, LPARAM, BOOL&)
{
    // Stops first: the message waits for the user, and the timers would otherwise keep running
    // behind it.
    OnClickedStop();
    CRecorderUi::ShowText(m_hWnd, kRecordFailedText);
    return 0;
}

// All four timers come here and are told apart by their address.
void CAsfSelfRecordMainDlg::OnTimer(CKwTimerWrapper* aId)
{
    // Handled ahead of the mode test below, because the automatic restart finds the mode paused.
    // If the user has already resumed, the mode is recording and nothing is toggled.
    if (aId == &m_RestartTimer) {
        m_RestartTimer.Cancel();
        if (m_nMode == MODE_PAUSED) {
            KW_INFO_TRACE("CAsfSelfRecordMainDlg::We ReStart Now");
            OnClickedPause();
        }
        return;
    }
    // While paused, neither the clock nor the frames advance, so the time shown leaves out the
    // pauses.
    if (m_nMode != MODE_RECORDING)
        return;
    if (aId == &m_ClockTimer) {
        ++m_nSeconds;
        const unsigned s = static_cast<unsigned>(m_nSeconds);
        char clock[32];
        // Splits the seconds into hours, minutes and seconds: 3725 gives 01:02:05.
        snprintf(clock, sizeof clock, " %02u:%02u:%02u", s / 3600, s / 60 % 60, s % 60);
        const std::u16string label = CRecorderUi::Text(kElapsedPrefix) + CRecorderFileName::Ascii(clock);
        ::SetDlgItemTextW(m_hWnd, kElapsedLabel, W(label));
    } else if (aId == &m_FrameTimer) {
        if (m_pIVideoSource != nullptr)
            m_pIVideoSource->GetFrame();
    } else if (aId == &m_CheckTimer) {
        DWORD audio = 0, video = 0;
        int written = 0;
        {
            // The lock covers only the two queries. It must be free again before OnClickedPause,
            // which takes it too.
            std::lock_guard<std::mutex> lock(m_RecorderLock);
            if (m_pIAsfRecorder == nullptr || !m_bInitialized)
                return;
            m_pIAsfRecorder->GetBufferRemain(&audio, &video);
            written = m_pIAsfRecorder->GetWriteResult();
        }
        // A file that can no longer be written ends the recording at once.
        if (written != 0) {
            ::PostMessageW(m_hWnd, kMsgRecordFailed, 0, 0);
            return;
        }
        // Measures the waiting video against the frame rate, in whole numbers: at a rate of 5, 54
        // gives 10 and recording goes on, while 55 gives 11 and pauses it. The restart timer then
        // resumes it, which gives the writer time to catch up.
        if (video / static_cast<DWORD>(m_FrameRate) > 10) {
            KW_INFO_TRACE("CAsfSelfRecordMainDlg::For Good Performace we Must stop Work Now");
            OnClickedPause();
            m_RestartTimer.Schedule(this, CKwTimeValue(1), 1);
        }
    }
}
