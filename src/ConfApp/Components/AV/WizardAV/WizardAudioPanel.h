#pragma once
// CWizardAudioPanel: the wizard's audio page: speaker and microphone choice and volume, voice quality and voice
// processing options, the choice of two microphones, and the device tests (test sound, a recording of up to 15 s
// and its playback) with a level meter. Everything goes to the voice engine at once; the settings file gets the
// values at once, on OK or Apply, or back on Cancel. The level timer runs on the multimedia timer's thread and only
// posts; the tests and the meter change on the UI thread.
#include <atomic>
#include <string>
#include <vector>

#include "CFlatComboBox.h"
#include "CPellamBmpButton.h"
#include "CPellamTrackBar.h"
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"
#include "KwString.h"
#include "MixerControl.h"

class IVoiceEngine;

class KW_MEETCORE_EXPORT CWizardAudioPanel : public CDialogImpl<CWizardAudioPanel>, public IMixerControlSink
{
public:
    enum
    {
        IDD = 3700
    };
    static constexpr int kSpeakerList = 3601;
    static constexpr int kMicList = 3603;
    static constexpr int kQualityList = 3831;
    static constexpr int kSpeakerTest = 3612;
    static constexpr int kRecord = 3783;
    static constexpr int kPlayRecording = 3784;
    static constexpr int kSpeakerVolume = 3505;
    static constexpr int kMicVolume = 3610;
    static constexpr int kMic1 = 3789;
    static constexpr int kMic2 = 3790;
    static constexpr int kRecordMeter = 3518;
    static constexpr int kSpeakerMeter = 3812;
    static constexpr int kSettingCount = 8;
    static constexpr DWORD kRecordLimitMs = 15001;
    static constexpr UINT kTickMessage = WM_USER + 700; // posted by the level timer
    static constexpr UINT kTrackBarMessage = WM_USER + 16;
    static constexpr COLORREF kBackColor = RGB(224, 232, 243);

    BEGIN_MSG_MAP(CWizardAudioPanel)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(kTrackBarMessage, OnTrackBar)
    MESSAGE_HANDLER(kTickMessage, OnTick)
    MESSAGE_HANDLER(MM_MIXM_LINE_CHANGE, OnMixerChange)
    MESSAGE_HANDLER(MM_MIXM_CONTROL_CHANGE, OnMixerChange)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORSCROLLBAR, OnCtlColor)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CWizardAudioPanel();
    CWizardAudioPanel(const CWizardAudioPanel&) = delete;
    CWizardAudioPanel& operator=(const CWizardAudioPanel&) = delete;
    ~CWizardAudioPanel() override;

    BOOL CreatePage(HWND aParent);
    void Apply();
    void Undo();

    // IMixerControlSink: the sliders follow the voice engine alone.
    void OnMuteChanged(int, BOOL) override {}
    void OnVolumeChanged(int, int) override {}

    // State the tests read.
    BOOL HasEngine() const { return m_bEngineAvailable; }
    BOOL IsRecording() const { return m_bInRec; }
    BOOL IsPlayingRecording() const { return m_bInPlayMic; }
    BOOL IsSpeakerTest() const { return m_bInPlaySpeaker; }
    DWORD PlaybackLength() const { return m_dwPlayLength; }
    int Setting(int aIndex) const { return m_nSettings[aIndex]; }
    WORD Microphone() const { return m_wMic; }
    WORD Speaker() const { return m_wSpeaker; }
    BOOL HasTwoMics() const { return m_bTwoMics; }
    const RECT& MeterRect() const { return m_MeterRect; }
    // Level timer ticks handled on the UI thread.
    int TickCount() const { return m_nTicks; }

    // The meter drawn for a level, into the page's window.
    void DrawLevel(int aLevel);

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTrackBar(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTick(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnMixerChange(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    static void CALLBACK TimerProc(UINT aTimerId, UINT aMessage, DWORD_PTR aUser, DWORD_PTR, DWORD_PTR);

    int ReadSetting(int aIndex);
    void WriteSetting(int aIndex, int aValue);
    int EngineValue(int aIndex);
    void BuildDeviceLists();
    void UpdateItems();
    void Init2MicStatus();
    void MoveEngineToDevices(WORD aMic, WORD aSpeaker);
    void OnDeviceChoice(int aList);
    void ClickSpeakerPlay();
    void ClickMicRecord();
    void ClickMicPlay();
    void StartTimer();
    void StopTimer();
    // The line of a list that shows device aDevice, -1 when none.
    static int LineOfDevice(const std::vector<UINT>& aLines, WORD aDevice);
    CKwString LineText(int aList, int aLine) const;
    void WriteDeviceKeys(WORD aMic, WORD aSpeaker, const CKwString& aMicName, const CKwString& aSpeakerName);

    IVoiceEngine* m_pVoiceEngine = nullptr;
    CMixerControl* m_pMixer = nullptr; // never made by this client
    HBRUSH m_hBrush = nullptr;
    CPellamBmpButton m_SpeakerTest;
    CPellamBmpButton m_Record;
    CPellamBmpButton m_PlayRecording;
    CFlatComboBox m_SpeakerList;
    CFlatComboBox m_MicList;
    CFlatComboBox m_QualityList;
    CPellamTrackBar m_SpeakerVolume;
    CPellamTrackBar m_MicVolume;
    // Device names by device index (empty when its capabilities could not be read), and list line -> device index.
    std::vector<std::string> m_MicNames;
    std::vector<std::string> m_SpeakerNames;
    std::vector<UINT> m_MicLines;
    std::vector<UINT> m_SpeakerLines;
    WORD m_wMic = 0;
    WORD m_wSpeaker = 0;
    CKwString m_strMicName;
    CKwString m_strSpeakerName;
    RECT m_MeterRect{};
    std::atomic<LONG> m_lMeterRunning{0};
    std::atomic<LONG> m_lTimerActive{0};
    std::atomic<LONG> m_lTickPosted{0};
    UINT m_nTimerId = 0;
    int m_nSettings[kSettingCount] = {};
    int m_nSettingsAtOpening[kSettingCount] = {};
    WORD m_wMicAtOpening = 0;
    WORD m_wSpeakerAtOpening = 0;
    BOOL m_bEngineAvailable = FALSE;
    BOOL m_bTwoMics = FALSE;
    BOOL m_bInRec = FALSE;
    BOOL m_bInPlaySpeaker = FALSE;
    BOOL m_bInPlayMic = FALSE;
    BOOL m_bHasRecording = FALSE;
    DWORD m_dwRecordStart = 0;
    DWORD m_dwPlayLength = 0;
    DWORD m_dwPlayStart = 0;
    int m_nTicks = 0;
};
