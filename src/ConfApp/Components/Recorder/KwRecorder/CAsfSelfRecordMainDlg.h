#pragma once
// The self recorder: a modal window that records the desktop or chosen programs' windows, with the sound of a
// capture device, into an ASF file, driven by its buttons, four global hot keys and a notification-area icon.
// Modes: idle, starting (the selection dialog is open), recording, paused. The recorder object lives as long as the
// window; each recording is one Init ... UnInit on it.
//
// Threads: the window's thread, except OnScreenInfo and OnFailure, which the screen source may call from its
// capture thread: they are posted to the window.
#include <mutex>
#include <string>
#include <vector>

#include "CPellamCheckBox.h"
#include "CPellamTrackBar.h"
#include "CRecorderHotKeys.h"
#include "CSelfRecordTargetDlg.h"
#include "IAsfRecorder.h"
#include "CRecorderSourceSink.h"
#include "IRecorderVideoSource.h"
#include "KwAtlWindow.h"
#include "KwTimerWrapper.h"
#include "KwUserHotKeys.h"
#include "UPellamBmpButton.h"

class CAsfSelfRecordMainDlg : public CDialogImpl<CAsfSelfRecordMainDlg>,
                              public CRecorderSourceSink,
                              public CKwTimerWrapperSink
{
public:
    enum
    {
        IDD = 18014
    };
    enum RecordMode
    {
        MODE_IDLE = 0,
        MODE_STARTING = 1,
        MODE_RECORDING = 2,
        MODE_PAUSED = 3
    };
    static constexpr COLORREF kBack = RGB(223, 223, 223);
    static constexpr COLORREF kFrame = RGB(153, 153, 153);
    static constexpr UINT kMsgRecordFailed = WM_USER + 1;
    static constexpr UINT kMsgTray = WM_USER + 2;
    static constexpr UINT kMsgScreenInfo = WM_USER + 3;
    static constexpr UINT kMsgSourceFailed = WM_USER + 4;
    static constexpr UINT kTrayId = 1000;
    static constexpr int kFirstHotKey = 100;
    static constexpr size_t kMaxDevices = 10;

    BEGIN_MSG_MAP(CAsfSelfRecordMainDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_HOTKEY, OnHotKey)
    MESSAGE_HANDLER(WM_CONTEXTMENU, OnContextMenu)
    MESSAGE_HANDLER(WM_INITMENUPOPUP, OnInitMenuPopup)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(CPellamTrackBar::kPositionMessage, OnVolumeReleased)
    MESSAGE_HANDLER(kMsgRecordFailed, OnRecordFailed)
    MESSAGE_HANDLER(kMsgTray, OnTray)
    MESSAGE_HANDLER(kMsgScreenInfo, OnScreenInfoPosted)
    MESSAGE_HANDLER(kMsgSourceFailed, OnSourceFailed)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CAsfSelfRecordMainDlg();
    CAsfSelfRecordMainDlg(const CAsfSelfRecordMainDlg&) = delete;
    CAsfSelfRecordMainDlg& operator=(const CAsfSelfRecordMainDlg&) = delete;
    ~CAsfSelfRecordMainDlg() override;

    void OnTimer(CKwTimerWrapper* aId) override;

    void OnClickedRecord();
    void OnClickedPause();
    void OnClickedStop();
    void OnClickedGetApps();
    void OnSound();
    void OnSelectAudioInputDevice();
    void OnHotKeys();
    void OnInfo();
    void OnExit();

    int GetMode() const { return m_nMode; }
    const std::u16string& GetFileName() const { return m_FileName; }
    const RecordTarget& GetTarget() const { return m_Target; }
    int GetSeconds() const { return m_nSeconds; }
    int GetFrameRate() const { return m_FrameRate; }
    _CodecType GetCodec() const { return m_Codec; }
    size_t GetDevice() const { return m_nDevice; }
    size_t GetDeviceCount() const { return m_Devices.size(); }
    BOOL IsMuted() const { return m_bMute; }
    // "<folder><name>(h-m-s).asf" of the local time now, the name trimmed and without an ending ".asf".
    static std::u16string BuildFileName(const std::u16string& aFolder, const std::u16string& aName);

private:
    HWND SinkWindow() const override { return m_hWnd; }
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCtlColor(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnHotKey(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnContextMenu(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnInitMenuPopup(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnVolumeReleased(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRecordFailed(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTray(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnScreenInfoPosted(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSourceFailed(UINT, WPARAM, LPARAM, BOOL&);

    void RegisterHotKeys();
    void UnregisterHotKeys();
    void AddTrayIcon();
    void RemoveTrayIcon();
    void ShowMenu(bool aTray);
    void GreyMenu(HMENU aMenu, bool aTray);
    void SetIdleButtons();
    void SetPauseBitmaps(bool aPaused);
    void SetTitle(const std::u16string& aTitle);
    // Applies the kept selection to the source; false when the source refused.
    void ApplyTarget();
    void FailStart();
    void Restore();
    bool InitRecorder();
    void FillParam(AsfRecordParam& aParam) const;
    void ReadVolume();

    CUPellamBmpButton m_Record;
    CUPellamBmpButton m_Pause;
    CUPellamBmpButton m_Stop;
    CUPellamBmpButton m_Choose;
    CPellamCheckBox m_Sound;
    CPellamCheckBox m_HiddenToggle;
    CPellamTrackBar m_Volume;
    CPellamTrackBar m_HiddenSlider;
    HBRUSH m_hBack = nullptr;
    HICON m_hIcon = nullptr;
    bool m_bTray = false;

    int m_nMode = MODE_IDLE;
    IRecorderVideoSource* m_pIVideoSource = nullptr;
    RecordTarget m_Target;
    std::u16string m_FileName;
    std::u16string m_StartTime;
    std::vector<AudioDeviceEntry> m_Devices;
    size_t m_nDevice = 0;
    int m_FrameRate = 5;
    _CodecType m_Codec = CODEC_MSS2;
    BOOL m_bMute = FALSE;
    int m_nVolume = 50;
    CRecorderHotKeys m_HotKeys;
    int m_nSeconds = 0;

    VideoSourceFormat m_Format{};

    CKwTimerWrapper m_ClockTimer;
    CKwTimerWrapper m_FrameTimer;
    CKwTimerWrapper m_CheckTimer;
    CKwTimerWrapper m_RestartTimer;
};
