/*
 * Runs the audio page of the settings wizard: choice of devices, volumes, voice options, and
 * recording and playback tests with a level meter. The page works through a voice engine that the
 * meeting must already hold; without one its controls are disabled. Choices reach the engine at
 * once, while the values from the opening are kept so that Apply can tell whether something
 * changed and Undo can put them back. A multimedia timer posts ticks to the window, and OnTick
 * draws the meter and ends tests whose time is up.
 */
#include "WizardAudioPanel.h"

#include <cstring>

#include "IVoiceEngine.h"
#include "KwControlsTrackBar.h"
#include "KwDebug.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformMmTimer.h"
#include "KwSoundWave.h"
#include "KwUserDialogs.h"
#include "WizardEngines.h"
#include "WizardLook.h"
#include "WizardSettings.h"

namespace {

// The index is the setting number used throughout the page. EngineValue, WriteSetting and the
// fixed indexes into m_nSettings rely on this order, so they must change together.
const char* const kAudioSettingKeys[CWizardAudioPanel::kSettingCount] = {
    "Voip_VolumeIn", "Voip_VolumeOut",  "audioquality", "Voip_AVSync",
    "Voip_SetAGC",   "Voip_SetDenoise", "Voip_SetEC",   "Voip_SetVAD"};
// The line number in the list is the saved value of setting 2, so reordering these changes the
// meaning of stored settings.
const char* const kAudioQualities[] = {"16kbps", "32kbps", "42kbps"};
// Check boxes of settings 3 .. 7.
const int kAudioSettingBoxes[] = {3834, 3835, 3836, 3837, 3838};
constexpr int kAudioThumb = 3813;
constexpr UINT kAudioTimerPeriod = 100;
constexpr DWORD kAudioBytesPer10Ms = 320;
// The result of IVEPlayPCMFile that is taken as a failure instead of a size.
constexpr int kAudioPlayFailed = 10001;
// Includes the ending zero, so the longest name has 259 characters.
constexpr int kAudioNameRoom = 260;
// Switched together by m_bEngineAvailable alone. Controls that also depend on a running test get
// their state after this pass in UpdateItems.
const int kAudioEngineControls[] = {3781, 3513, 3505, 3610, 3838, 3522, 3519, 3789, 3790};

// What IVEGetMicInfo fills: the microphone's name, and a word that an engine may set when it is the selected one.
struct CAudioMicInfo
{
    char m_szName[kAudioNameRoom];
    DWORD m_dwSelected;
};

} // namespace

CWizardAudioPanel::CWizardAudioPanel() = default;

CWizardAudioPanel::~CWizardAudioPanel()
{
    // OnDestroy deletes the mixer and clears the pointer, so this matters only if a mixer is still
    // there when the object goes.
    delete m_pMixer;
}

BOOL CWizardAudioPanel::CreatePage(HWND aParent)
{
    return Create(aParent) != nullptr;
}

// Needs an engine, which ReadSetting checks. The engine numbers the microphone volume 1 and the
// speaker volume 0, the reverse of the setting numbers.
int CWizardAudioPanel::EngineValue(int aIndex)
{
    switch (aIndex) {
    case 0:
        return m_pVoiceEngine->IVEGetVolume(1);
    case 1:
        return m_pVoiceEngine->IVEGetVolume(0);
    case 2:
        return m_pVoiceEngine->IVEGetQuality();
    case 3:
        return m_pVoiceEngine->IVEGetAvSync();
    case 4:
        return m_pVoiceEngine->IVEGetAGCStatus();
    case 5:
        return m_pVoiceEngine->IVEGetNRStatus();
    case 6:
        return m_pVoiceEngine->IVEGetECStatus();
    default:
        return m_pVoiceEngine->IVEGetVADStatus();
    }
}

int CWizardAudioPanel::ReadSetting(int aIndex)
{
    if (m_pVoiceEngine == nullptr) {
        KW_ASSERTE(m_pVoiceEngine);
        return m_nSettings[aIndex];
    }
    // The engine's present value is passed as the default for a key that is not stored.
    return KwWizardReadInt(kWizardSection, kAudioSettingKeys[aIndex], EngineValue(aIndex));
}

// Sends the value to the engine, then saves it, then remembers it. Without an engine none of the
// three happens, so m_nSettings keeps matching what was last accepted.
void CWizardAudioPanel::WriteSetting(int aIndex, int aValue)
{
    if (m_pVoiceEngine == nullptr) {
        KW_ASSERTE(m_pVoiceEngine);
        return;
    }
    switch (aIndex) {
    case 0:
        m_pVoiceEngine->IVESetVolume(aValue, 1);
        break;
    case 1:
        m_pVoiceEngine->IVESetVolume(aValue, 0);
        break;
    case 2:
        m_pVoiceEngine->IVESetQuality(aValue);
        break;
    case 3:
        m_pVoiceEngine->IVESetAvSync(aValue);
        break;
    case 4:
        m_pVoiceEngine->IVESetAGCStatus(aValue);
        break;
    case 5:
        m_pVoiceEngine->IVESetNRStatus(aValue);
        break;
    case 6:
        m_pVoiceEngine->IVESetECStatus(aValue);
        break;
    default:
        m_pVoiceEngine->IVESetVADStatus(aValue);
        break;
    }
    KwWizardWriteInt(kWizardSection, kAudioSettingKeys[aIndex], aValue);
    m_nSettings[aIndex] = aValue;
}

void CWizardAudioPanel::BuildDeviceLists()
{
    // The index in this vector is the wave device number. A device whose capabilities cannot be
    // read keeps an empty name, so the numbers after it do not shift.
    m_MicNames.assign(::waveInGetNumDevs(), std::string());
    for (UINT i = 0; i < m_MicNames.size(); ++i) {
        WAVEINCAPSA caps{};
        if (::waveInGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR) {
            // strnlen keeps the read inside the array even if the name has no ending zero.
            m_MicNames[i].assign(caps.szPname, strnlen(caps.szPname, sizeof(caps.szPname)));
        }
    }
    m_SpeakerNames.assign(::waveOutGetNumDevs(), std::string());
    for (UINT i = 0; i < m_SpeakerNames.size(); ++i) {
        WAVEOUTCAPSA caps{};
        if (::waveOutGetDevCapsA(i, &caps, sizeof(caps)) == MMSYSERR_NOERROR) {
            m_SpeakerNames[i].assign(caps.szPname, strnlen(caps.szPname, sizeof(caps.szPname)));
        }
    }
    // A device without a line keeps its number: the line -> device map moves the engine to the right one.
    struct
    {
        const std::vector<std::string>& m_Names;
        std::vector<UINT>& m_Lines;
        int m_nList;
    } const lists[] = {{m_SpeakerNames, m_SpeakerLines, kSpeakerList}, {m_MicNames, m_MicLines, kMicList}};
    for (const auto& l : lists) {
        l.m_Lines.clear();
        for (UINT i = 0; i < l.m_Names.size(); ++i) {
            if (l.m_Names[i].empty()) {
                continue;
            }
            ::SendDlgItemMessageA(m_hWnd, l.m_nList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.m_Names[i].c_str()));
            l.m_Lines.push_back(i);
        }
    }
}

// Returns -1 for a device without a line. CB_SETCURSEL takes that as no selection, and LineText
// gives an empty text for it.
int CWizardAudioPanel::LineOfDevice(const std::vector<UINT>& aLines, WORD aDevice)
{
    for (size_t line = 0; line < aLines.size(); ++line) {
        if (aLines[line] == aDevice) {
            return static_cast<int>(line);
        }
    }
    return -1;
}

CKwString CWizardAudioPanel::LineText(int aList, int aLine) const
{
    if (aLine < 0) {
        return CKwString();
    }
    char text[kAudioNameRoom] = "";
    // The length is asked first because CB_GETLBTEXT copies without a limit. An invalid line gives
    // a negative length and ends here too.
    const LRESULT length = ::SendDlgItemMessageA(m_hWnd, aList, CB_GETLBTEXTLEN, aLine, 0);
    if (length < 0 || length >= kAudioNameRoom) {
        return CKwString();
    }
    ::SendDlgItemMessageA(m_hWnd, aList, CB_GETLBTEXT, aLine, reinterpret_cast<LPARAM>(text));
    return text;
}

LRESULT CWizardAudioPanel::OnInitDialog(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Starts from a known state, in case the same object gets a second window.
    m_bInRec = m_bInPlayMic = m_bInPlaySpeaker = m_bHasRecording = FALSE;
    m_lMeterRunning = 0;
    m_lTimerActive = 0;
    m_nTimerId = 0;
    m_MicNames.clear();
    m_SpeakerNames.clear();
    m_strMicName.clear();
    m_strSpeakerName.clear();
    m_pVoiceEngine = nullptr;
    m_bEngineAvailable = FALSE;
    // The current and the opening number start out equal; Apply and Undo look at the difference
    // between them.
    m_wMic = m_wMicAtOpening = static_cast<WORD>(KwWizardReadInt(kWizardSection, "CurrentWaveInIndex", 0));
    m_wSpeaker = m_wSpeakerAtOpening = static_cast<WORD>(KwWizardReadInt(kWizardSection, "CurrentWaveOutIndex", 0));

    // Used by the erase and colour handlers for as long as the window lives; OnDestroy deletes it.
    m_hBrush = ::CreateSolidBrush(kWizardBackColor);
    struct
    {
        CPellamBmpButton& m_Button;
        int m_nId;
        UINT m_Normal, m_Pressed, m_Hover, m_Disabled;
    } const buttons[] = {{m_SpeakerTest, kSpeakerTest, 3804, 3805, 3804, 3810},
                         {m_Record, kRecord, 3802, 3803, 3802, 3811},
                         {m_PlayRecording, kPlayRecording, 3801, 3803, 3801, 3809}};
    for (const auto& b : buttons) {
        HWND window = GetDlgItem(b.m_nId);
        // A control that is missing or cannot be subclassed is passed over, and the page opens
        // without its custom look.
        if (window != nullptr && b.m_Button.SubclassWindow(window)) {
            b.m_Button.SetBitmaps(b.m_Normal, b.m_Pressed, b.m_Hover, b.m_Disabled);
            b.m_Button.SetAutoSize(TRUE);
            b.m_Button.SetCheckMode(TRUE);
            b.m_Button.ShowWindow(SW_SHOW);
        }
    }
    ::EnableWindow(GetDlgItem(kPlayRecording), FALSE);
    for (const auto& slider :
         {std::make_pair(&m_SpeakerVolume, kSpeakerVolume), std::make_pair(&m_MicVolume, kMicVolume)}) {
        HWND window = GetDlgItem(slider.second);
        if (window != nullptr && slider.first->SubclassWindow(window)) {
            slider.first->SetThumbBitmap(kAudioThumb);
        }
    }
    for (const auto& list : {std::make_pair(&m_SpeakerList, kSpeakerList), std::make_pair(&m_MicList, kMicList),
                             std::make_pair(&m_QualityList, kQualityList)}) {
        HWND window = GetDlgItem(list.second);
        if (window != nullptr) {
            list.first->SubclassWindow(window);
        }
    }

    // The count includes this page, so 2 or more means that somebody else holds the engine as
    // well.
    const int users = KwWizardCreateVoiceEngine(&m_pVoiceEngine);
    if (m_pVoiceEngine == nullptr) {
        KW_WARNING_TRACE_THIS("CWizardAudioPanel::OnInitDialog, Error can not create the voice enginer. ");
    } else if (users == 1) {
        // The meeting holds no engine: the page does not keep one alive on its own.
        KwWizardDestroyVoiceEngine(m_pVoiceEngine);
        m_pVoiceEngine = nullptr;
    } else if (users >= 2) {
        m_bEngineAvailable = TRUE;
    }
    // The page still opens without an engine, but its lists stay empty and no timer runs.
    if (!m_bEngineAvailable) {
        UpdateItems();
        aHandled = FALSE;
        return 0;
    }
    for (int i = 0; i < kSettingCount; ++i) {
        // Both arrays get the same value, so an untouched page shows no difference to Apply.
        m_nSettings[i] = m_nSettingsAtOpening[i] = ReadSetting(i);
    }
    BuildDeviceLists();
    for (const char* quality : kAudioQualities) {
        ::SendDlgItemMessageA(m_hWnd, kQualityList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(quality));
    }
    ::SendDlgItemMessageA(m_hWnd, kQualityList, CB_SETCURSEL, m_nSettings[2], 0);
    ::SendDlgItemMessageA(m_hWnd, kSpeakerVolume, TBM_SETPOS, TRUE, m_nSettings[1]);
    ::SendDlgItemMessageA(m_hWnd, kMicVolume, TBM_SETPOS, TRUE, m_nSettings[0]);
    // The saved number is a device number, which differs from the list line once a nameless device
    // before it was skipped.
    const int speakerLine = LineOfDevice(m_SpeakerLines, m_wSpeaker);
    ::SendDlgItemMessageA(m_hWnd, kSpeakerList, CB_SETCURSEL, speakerLine, 0);
    m_strSpeakerName = LineText(kSpeakerList, speakerLine);
    const int micLine = LineOfDevice(m_MicLines, m_wMic);
    ::SendDlgItemMessageA(m_hWnd, kMicList, CB_SETCURSEL, micLine, 0);
    m_strMicName = LineText(kMicList, micLine);
    StartTimer();
    Init2MicStatus();
    UpdateItems();
    aHandled = FALSE;
    return 0;
}

void CWizardAudioPanel::UpdateItems()
{
    KW_STATE_TRACE_THIS("CWizardAudioPanel::UpdateItems, m_bInRec: " << m_bInRec << ". m_bInPlayMic:" << m_bInPlayMic
                                                                     << ". m_bInPlaySpeaker:" << m_bInPlaySpeaker);
    const BOOL e = m_bEngineAvailable;
    for (int id : kAudioEngineControls) {
        ::EnableWindow(GetDlgItem(id), e);
    }
    // The device lists are locked during a test, since a change of device stops and restarts the
    // engine's playout. The button of the running test stays enabled, because it is also the way
    // to stop it.
    const BOOL idle = !m_bInRec && !m_bInPlayMic && !m_bInPlaySpeaker;
    ::EnableWindow(GetDlgItem(kSpeakerList), e && idle);
    ::EnableWindow(GetDlgItem(kMicList), e && idle);
    ::EnableWindow(GetDlgItem(kSpeakerTest), e && !m_bInRec && !m_bInPlayMic);
    ::EnableWindow(GetDlgItem(kRecord), e && !m_bInPlayMic && !m_bInPlaySpeaker);
    ::EnableWindow(GetDlgItem(kPlayRecording), e && !m_bInRec && !m_bInPlaySpeaker && m_bHasRecording);
    ::ShowWindow(GetDlgItem(kMic1), m_bTwoMics ? SW_SHOW : SW_HIDE);
    ::ShowWindow(GetDlgItem(kMic2), m_bTwoMics ? SW_SHOW : SW_HIDE);
    ::SendDlgItemMessageA(m_hWnd, kQualityList, CB_SETCURSEL, m_nSettings[2], 0);
    ::SendDlgItemMessageA(m_hWnd, kSpeakerVolume, TBM_SETPOS, TRUE, m_nSettings[1]);
    ::SendDlgItemMessageA(m_hWnd, kMicVolume, TBM_SETPOS, TRUE, m_nSettings[0]);
    ::CheckDlgButton(m_hWnd, 3838, m_nSettings[7] ? BST_CHECKED : BST_UNCHECKED);
    // These are settings 3 .. 6; the box of setting 7 was set just above.
    for (int i = 0; i < 4; ++i) {
        ::CheckDlgButton(m_hWnd, kAudioSettingBoxes[i], m_nSettings[3 + i] ? BST_CHECKED : BST_UNCHECKED);
    }
    ::RedrawWindow(m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void CWizardAudioPanel::Init2MicStatus()
{
    m_bTwoMics = FALSE;
    if (m_pVoiceEngine == nullptr) {
        return;
    }
    const int count = m_pVoiceEngine->IVEGetNoOfMics();
    // The choice between two microphones is shown for exactly two; any other count hides it.
    m_bTwoMics = count == 2;
    KW_INFO_TRACE_THIS("CWizardAudioPanel::Init2Micstatus, mics num: " << count << ". has2mic: " << m_bTwoMics);
    if (!m_bTwoMics) {
        return;
    }
    // Zeroed, so an engine that fills in nothing leaves an empty name and no selection.
    CAudioMicInfo first{};
    CAudioMicInfo second{};
    m_pVoiceEngine->IVEGetMicInfo(0, &first);
    m_pVoiceEngine->IVEGetMicInfo(1, &second);
    // Forces an ending zero, as the trace below prints the names as strings.
    first.m_szName[kAudioNameRoom - 1] = 0;
    second.m_szName[kAudioNameRoom - 1] = 0;
    KW_INFO_TRACE_THIS("CWizardAudioPanel::Init2MicstatusInit, sel1: " << first.m_szName << ": " << first.m_dwSelected
                                                                       << ". sel2: " << second.m_szName << ": "
                                                                       << second.m_dwSelected);
    ::CheckDlgButton(m_hWnd, kMic1, BST_UNCHECKED);
    ::CheckDlgButton(m_hWnd, kMic2, BST_UNCHECKED);
    // The first microphone wins if both are marked; if neither is, both boxes stay unchecked.
    if (first.m_dwSelected != 0) {
        ::CheckDlgButton(m_hWnd, kMic1, BST_CHECKED);
        KW_INFO_TRACE_THIS("CWizardAudioPanel::Init2Micstatus, default mic set is: " << 0);
    } else if (second.m_dwSelected != 0) {
        ::CheckDlgButton(m_hWnd, kMic2, BST_CHECKED);
        KW_INFO_TRACE_THIS("CWizardAudioPanel::Init2Micstatus, default mic set is: " << 1);
    }
}

// Playout stops before the devices change and then starts again on channels 0 .. 3. Callers must
// make sure that there is an engine.
void CWizardAudioPanel::MoveEngineToDevices(WORD aMic, WORD aSpeaker)
{
    m_pVoiceEngine->IVEStopPlayout(-1);
    m_pVoiceEngine->IVESetSoundDevices(aMic, aSpeaker);
    for (int channel = 0; channel < 4; ++channel) {
        m_pVoiceEngine->IVEStartPlayout(channel);
    }
}

void CWizardAudioPanel::OnDeviceChoice(int aList)
{
    const bool mic = aList == kMicList;
    const std::vector<UINT>& lines = mic ? m_MicLines : m_SpeakerLines;
    const LRESULT line = ::SendDlgItemMessageA(m_hWnd, aList, CB_GETCURSEL, 0, 0);
    // No selection gives a negative line; the devices then stay as they are.
    if (line < 0 || static_cast<size_t>(line) >= lines.size()) {
        return;
    }
    const auto device = static_cast<WORD>(lines[static_cast<size_t>(line)]);
    WORD& current = mic ? m_wMic : m_wSpeaker;
    (mic ? m_strMicName : m_strSpeakerName) = LineText(aList, static_cast<int>(line));
    if (device != current && m_pVoiceEngine != nullptr) {
        // current refers to m_wMic or m_wSpeaker, so it has to be set before the call below, which
        // passes both members.
        current = device;
        MoveEngineToDevices(m_wMic, m_wSpeaker);
    }
    // Without an engine the choice is still remembered, and Apply saves it.
    current = device;
    if (mic) {
        // Another device may bring a different number of microphones.
        Init2MicStatus();
    }
}

LRESULT CWizardAudioPanel::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    const int code = HIWORD(aWParam);
    if (code == CBN_SELCHANGE) {
        if (id == kSpeakerList || id == kMicList) {
            OnDeviceChoice(id);
        } else if (id == kQualityList) {
            const LRESULT line = ::SendDlgItemMessageA(m_hWnd, kQualityList, CB_GETCURSEL, 0, 0);
            if (line >= 0) {
                WriteSetting(2, static_cast<int>(line));
            }
        }
        // Sets the quality list from m_nSettings again, so a choice that WriteSetting did not take
        // falls back to the stored one.
        UpdateItems();
        return 0;
    }
    if (code != BN_CLICKED) {
        aHandled = FALSE;
        return 0;
    }
    switch (id) {
    case kSpeakerTest:
        ClickSpeakerPlay();
        return 0;
    case kRecord:
        ClickMicRecord();
        return 0;
    case kPlayRecording:
        ClickMicPlay();
        return 0;
    case kMic1:
    case kMic2:
        // Only the box that ends up checked is sent; a click that clears a box changes nothing in
        // the engine.
        if (::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED && m_pVoiceEngine != nullptr) {
            m_pVoiceEngine->IVESetMicIndex(id == kMic1 ? 0 : 1);
        }
        return 0;
    default:
        break;
    }
    // Box i belongs to setting 3 + i: 3836 is at index 2 and so writes setting 5, Voip_SetDenoise.
    for (int i = 0; i < 5; ++i) {
        if (kAudioSettingBoxes[i] == id) {
            WriteSetting(3 + i, ::IsDlgButtonChecked(m_hWnd, id) == BST_CHECKED ? 1 : 0);
            return 0;
        }
    }
    aHandled = FALSE;
    return 0;
}

LRESULT CWizardAudioPanel::OnTrackBar(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    const int id = static_cast<int>(aWParam);
    if (id != kSpeakerVolume && id != kMicVolume) {
        return 0;
    }
    const int position = static_cast<int>(::SendDlgItemMessageA(m_hWnd, id, TBM_GETPOS, 0, 0));
    if (m_pVoiceEngine != nullptr) {
        // The engine follows the slider at once, but the position is only remembered here; Apply
        // writes it to the configuration.
        m_pVoiceEngine->IVESetVolume(position, id == kSpeakerVolume ? 0 : 1);
        m_nSettings[id == kSpeakerVolume ? 1 : 0] = position;
    }
    return 0;
}

LRESULT CWizardAudioPanel::OnMixerChange(UINT, WPARAM, LPARAM, BOOL&)
{
    if (m_pVoiceEngine != nullptr) {
        // The volumes may have been changed outside the page, so the engine is asked again. The
        // new values go into m_nSettings and therefore count as a change in Apply.
        m_nSettings[0] = m_pVoiceEngine->IVEGetVolume(1);
        m_nSettings[1] = m_pVoiceEngine->IVEGetVolume(0);
        ::SendDlgItemMessageA(m_hWnd, kSpeakerVolume, TBM_SETPOS, TRUE, m_nSettings[1]);
        ::SendDlgItemMessageA(m_hWnd, kMicVolume, TBM_SETPOS, TRUE, m_nSettings[0]);
    }
    return 0;
}

// Starts or stops the test according to the button's check state, which a click has already
// flipped. OnTick uses the same way: it clears the check and then calls this.
void CWizardAudioPanel::ClickSpeakerPlay()
{
    const BOOL checked = m_SpeakerTest.GetCheck();
    KW_STATE_TRACE_THIS("CWizardAudioPanel::ClickSpeakerPlay, bselete: " << checked);
    if (m_pVoiceEngine == nullptr) {
        UpdateItems();
        return;
    }
    if (checked) {
        const int result = m_pVoiceEngine->IVEPlayPCMFile(KwWizardHostFile("wave.dll").c_str());
        if (result == kAudioPlayFailed) {
            KW_ERROR_TRACE_THIS("ClickSpeakerPlay error.");
            // A length of 0 lets OnTick end the test soon, which also releases the button.
            m_dwPlayLength = 0;
        } else {
            // The result is taken as a size in bytes and cut to whole steps of 10 ms: 32500 / 320
            // = 101, which makes 1010 ms.
            m_dwPlayLength = static_cast<DWORD>(result) / kAudioBytesPer10Ms * 10;
            m_dwPlayStart = ::GetTickCount();
        }
        m_bInPlaySpeaker = TRUE;
    } else {
        m_pVoiceEngine->IVEStopPlayPCM(0);
        m_bInPlaySpeaker = FALSE;
    }
    UpdateItems();
}

void CWizardAudioPanel::ClickMicRecord()
{
    const BOOL checked = m_Record.GetCheck();
    KW_STATE_TRACE_THIS("CWizardAudioPanel::ClickMicRecord, bselete: " << checked);
    if (m_pVoiceEngine != nullptr) {
        if (checked) {
            // The same file name is played by ClickMicPlay, so each new recording goes where the
            // last one was.
            m_pVoiceEngine->IVEStartRecordMicrophone(KwWizardHostFile("RecDate.dat").c_str());
            m_bInRec = TRUE;
            m_dwRecordStart = ::GetTickCount();
        } else {
            m_pVoiceEngine->IVEStopRecordMicrophone();
            m_bInRec = FALSE;
        }
    }
    // Allows the play button from now on; UpdateItems still holds it back while the recording
    // runs.
    m_bHasRecording = TRUE;
    UpdateItems();
}

void CWizardAudioPanel::ClickMicPlay()
{
    const BOOL checked = m_PlayRecording.GetCheck();
    KW_STATE_TRACE_THIS("CWizardAudioPanel::ClickMicPlay, bselete: " << checked);
    if (m_pVoiceEngine == nullptr) {
        UpdateItems();
        return;
    }
    if (checked) {
        // Both playback tests share m_dwPlayLength and m_dwPlayStart. That works because
        // UpdateItems disables the other test's button while one is running.
        const int result = m_pVoiceEngine->IVEPlayPCMFile(KwWizardHostFile("RecDate.dat").c_str());
        if (result == kAudioPlayFailed) {
            KW_ERROR_TRACE_THIS("ClickMicPlay error.");
            m_dwPlayLength = 0;
        } else {
            m_dwPlayLength = static_cast<DWORD>(result) / kAudioBytesPer10Ms * 10;
            m_dwPlayStart = ::GetTickCount();
        }
        m_bInPlayMic = TRUE;
    } else {
        m_pVoiceEngine->IVEStopPlayPCM(0);
        m_bInPlayMic = FALSE;
    }
    UpdateItems();
}

// Called on the timer's own thread, so it does no more than check the atomic flags and post a
// message. Engine calls and drawing are left to OnTick on the UI thread.
void CALLBACK CWizardAudioPanel::TimerProc(UINT, UINT, DWORD_PTR aUser, DWORD_PTR, DWORD_PTR)
{
    auto* self = reinterpret_cast<CWizardAudioPanel*>(aUser);
    // One tick waits in the queue at a time: a busy UI thread gets no pile of them.
    if (self->m_lMeterRunning.load() != 0 && self->m_lTickPosted.exchange(1) == 0) {
        ::PostMessageA(self->m_hWnd, kTickMessage, 0, 0);
    }
}

void CWizardAudioPanel::StartTimer()
{
    // The flags are set before the timer exists, since a callback that finds m_lMeterRunning at 0
    // posts nothing.
    m_lTimerActive.exchange(1);
    m_lMeterRunning.exchange(1);
    // A result of 0 means that no timer was made; StopTimer then has nothing to kill.
    m_nTimerId = ::timeSetEvent(kAudioTimerPeriod, 0, &CWizardAudioPanel::TimerProc, reinterpret_cast<DWORD_PTR>(this),
                                TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
}

void CWizardAudioPanel::StopTimer()
{
    // Cleared before the timer is killed, so that a callback arriving meanwhile posts no new tick.
    // A tick already in the queue is dropped by the flag test in OnTick.
    m_lMeterRunning.exchange(0);
    if (m_nTimerId != 0) {
        ::timeKillEvent(m_nTimerId);
        m_nTimerId = 0;
    }
    m_lTimerActive.exchange(0);
}

LRESULT CWizardAudioPanel::OnTick(UINT, WPARAM, LPARAM, BOOL&)
{
    // Cleared before the work is done, so the timer can queue the next tick while this one is
    // being handled.
    m_lTickPosted.exchange(0);
    ++m_nTicks;
    if (m_pVoiceEngine == nullptr || m_lTimerActive.load() == 0 || m_lMeterRunning.load() == 0) {
        return 0;
    }
    // Unsigned differences stay right when the tick count wraps: start 0xFFFFFF00 and now 0x100
    // give 0x200, or 512 ms.
    const DWORD now = ::GetTickCount();
    if (m_bInRec) {
        DrawLevel(m_pVoiceEngine->IVEGetLevel(1));
        if (now - m_dwRecordStart >= kRecordLimitMs || m_bInPlayMic || m_bInPlaySpeaker) {
            // Ends the recording by the same path as a click: the check is cleared first, since
            // ClickMicRecord reads it to choose between start and stop.
            m_Record.SetCheck(FALSE);
            ClickMicRecord();
        }
    } else if (m_bInPlayMic) {
        DrawLevel(m_pVoiceEngine->IVEGetLevel(0));
        // Playback is over when its computed length has passed, or when another test is found
        // running.
        if (now - m_dwPlayStart > m_dwPlayLength || m_bInRec || m_bInPlaySpeaker) {
            m_PlayRecording.SetCheck(FALSE);
            ClickMicPlay();
        }
    } else if (m_bInPlaySpeaker) {
        DrawLevel(m_pVoiceEngine->IVEGetLevel(0));
        if (now - m_dwPlayStart > m_dwPlayLength || m_bInRec || m_bInPlayMic) {
            m_SpeakerTest.SetCheck(FALSE);
            ClickSpeakerPlay();
        }
    }
    return 0;
}

void CWizardAudioPanel::DrawLevel(int aLevel)
{
    // Recording and its playback share one meter; the speaker test has its own.
    const int area = (m_bInRec || m_bInPlayMic) ? kRecordMeter : kSpeakerMeter;
    RECT rect{};
    HWND meter = GetDlgItem(area);
    ::GetWindowRect(meter, &rect);
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<POINT*>(&rect), 2);
    m_MeterRect = rect;
    HDC dc = ::GetDC(m_hWnd);
    // Once the meter is stopped nothing is drawn; the area is only invalidated, so that the old
    // bars get erased.
    if (m_lMeterRunning.load() == 0) {
        ::ReleaseDC(m_hWnd, dc);
        ::InvalidateRect(m_hWnd, &m_MeterRect, TRUE);
        return;
    }
    // The previous pen and brush are kept, because they must be back in the DC before the new pens
    // can be deleted.
    HGDIOBJ oldPen = ::SelectObject(dc, ::GetStockObject(WHITE_PEN));
    HGDIOBJ oldBrush = ::SelectObject(dc, ::GetStockObject(HOLLOW_BRUSH));
    HPEN back = ::CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_MENU));
    HPEN green = ::CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    HPEN yellow = ::CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
    HPEN red = ::CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    const int w = rect.right - rect.left;
    // The first 60 percent of the width are green, the next 30 yellow and the rest red.
    const int greenEnd = rect.left + 6 * w / 10;
    const int yellowEnd = rect.left + 9 * w / 10;
    const int last = rect.left + w - 1;
    // The scale is 0 .. 9; a value outside it is shown as a full meter.
    const int level = (aLevel < 0 || aLevel > 9) ? 9 : aLevel;
    // The lit width in pixels, level / 9 of the whole. A width of 180 at level 5 gives 100, which
    // is 17 steps of 6, all green because that zone ends at 108.
    int lit = static_cast<int>(static_cast<float>(w * level) * 0.11111111f);
    // Draws five pixel columns; the loops advance by 6, which leaves a gap of one between bars.
    auto bar = [&](int aX, HPEN aPen) {
        ::SelectObject(dc, aPen);
        for (int x = aX; x < aX + 5; ++x) {
            ::MoveToEx(dc, x, rect.bottom - 2, nullptr);
            ::LineTo(dc, x, rect.top);
        }
    };
    int x = rect.left + 1;
    for (; lit > 0 && x < greenEnd; x += 6, lit -= 6) {
        bar(x, green);
    }
    for (; x < yellowEnd && lit >= 1; x += 6, lit -= 6) {
        bar(x, yellow);
    }
    for (; x + 4 < last && lit >= 1; x += 6, lit -= 6) {
        bar(x, red);
    }
    // Paints the unlit rest in the background colour, which removes bars left from a higher level
    // without erasing the whole meter.
    for (; x + 4 < last; x += 6) {
        bar(x, back);
    }
    ::SelectObject(dc, oldPen);
    ::SelectObject(dc, oldBrush);
    // Possible only now that the old pen is selected again, as GDI does not delete a pen still in
    // use by a DC.
    for (HPEN pen : {back, green, yellow, red}) {
        ::DeleteObject(pen);
    }
    ::ReleaseDC(m_hWnd, dc);
}

void CWizardAudioPanel::WriteDeviceKeys(WORD aMic, WORD aSpeaker, const CKwString& aMicName,
                                        const CKwString& aSpeakerName)
{
    KwWizardWriteInt(kWizardSection, "CurrentWaveInIndex", aMic);
    KwWizardWriteInt(kWizardSection, "CurrentWaveOutIndex", aSpeaker);
    KwWizardWriteString(kWizardSection, "CurrentWaveInName", aMicName.c_str());
    KwWizardWriteString(kWizardSection, "CurrentWaveOutName", aSpeakerName.c_str());
}

void CWizardAudioPanel::Apply()
{
    WriteDeviceKeys(m_wMic, m_wSpeaker, m_strMicName, m_strSpeakerName);
    BOOL changed = FALSE;
    for (int i = 0; i < kSettingCount; ++i) {
        if (m_nSettings[i] != m_nSettingsAtOpening[i]) {
            changed = TRUE;
            // Needed above all for the volumes, which the sliders have so far sent to the engine
            // without saving them.
            WriteSetting(i, m_nSettings[i]);
        }
    }
    // The engine already moved when the device was chosen, so a new device only has to raise the
    // flag.
    if (m_wMic != m_wMicAtOpening || m_wSpeaker != m_wSpeakerAtOpening) {
        changed = TRUE;
    }
    KwWizardWriteInt(kWizardSection, "AudioSettingChanged", changed ? 1 : 0);
}

void CWizardAudioPanel::Undo()
{
    // Compared before the members are reset below, and skipped for unchanged devices because the
    // move interrupts playout.
    if ((m_wMic != m_wMicAtOpening || m_wSpeaker != m_wSpeakerAtOpening) && m_pVoiceEngine != nullptr) {
        MoveEngineToDevices(m_wMicAtOpening, m_wSpeakerAtOpening);
    }
    m_wMic = m_wMicAtOpening;
    m_wSpeaker = m_wSpeakerAtOpening;
    // The names are read back from the combo boxes, so Undo has to run while the window still
    // exists.
    m_strMicName = LineText(kMicList, LineOfDevice(m_MicLines, m_wMicAtOpening));
    m_strSpeakerName = LineText(kSpeakerList, LineOfDevice(m_SpeakerLines, m_wSpeakerAtOpening));
    WriteDeviceKeys(m_wMicAtOpening, m_wSpeakerAtOpening, m_strMicName, m_strSpeakerName);
    for (int i = 0; i < kSettingCount; ++i) {
        // Goes through all settings, changed or not, since earlier choices have already reached
        // the engine and the configuration.
        WriteSetting(i, m_nSettingsAtOpening[i]);
    }
    KwWizardWriteString(kWizardSection, "AudioSettingChanged", "0");
}

LRESULT CWizardAudioPanel::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Comes first, because the timer's callback uses this object and its window.
    StopTimer();
    KwWizardDeleteBrush(m_hBrush);
    for (CPellamBmpButton* button : {&m_SpeakerTest, &m_Record, &m_PlayRecording}) {
        if (button->m_hWnd != nullptr) {
            // The child windows still exist during the parent's WM_DESTROY, so the controls can be
            // detached here in good order.
            button->UnsubclassWindow();
        }
    }
    for (CPellamTrackBar* slider : {&m_SpeakerVolume, &m_MicVolume}) {
        if (slider->m_hWnd != nullptr) {
            slider->UnsubclassWindow();
        }
    }
    for (CFlatComboBox* list : {&m_SpeakerList, &m_MicList, &m_QualityList}) {
        if (list->m_hWnd != nullptr) {
            list->UnsubclassWindow();
        }
    }
    m_MicNames.clear();
    m_SpeakerNames.clear();
    if (m_pMixer != nullptr) {
        // Close has to come before delete, as the mixer's destructor releases neither handles nor
        // endpoint objects.
        m_pMixer->Close();
        delete m_pMixer;
        m_pMixer = nullptr;
    }
    if (m_pVoiceEngine != nullptr) {
        // The meeting goes on using the engine, so a test still running when the page closes must
        // be ended here.
        m_pVoiceEngine->IVEStopRecordMicrophone();
        m_pVoiceEngine->IVEStopPlayPCM(1);
        KwWizardDestroyVoiceEngine(m_pVoiceEngine);
        // With no engine pointer a late tick returns before it draws or calls anything.
        m_pVoiceEngine = nullptr;
    }
    m_bEngineAvailable = FALSE;
    aHandled = FALSE;
    return 0;
}

LRESULT CWizardAudioPanel::OnEraseBkgnd(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    // Relies on the brush made in OnInitDialog, as does the colour handler below.
    return KwWizardEraseBack(m_hWnd, reinterpret_cast<HDC>(aWParam), m_hBrush);
}

LRESULT CWizardAudioPanel::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return KwWizardControlColor(reinterpret_cast<HDC>(aWParam), m_hBrush);
}

LRESULT CWizardAudioPanel::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    return 0;
}
