#pragma once
// The meeting's recording window: a small always-on-top tool window with record, pause, stop and options buttons.
// It records the meeting client's own windows and the meeting's sound, as the client core hands it over, into an
// ASF file the user names. The named mutex "Asf_Record_Module_InUse" keeps it and the self recorder apart.
//
// Threads: the client core's user-interface thread owns the window. The screen source may report the screen and
// its failures from its capture thread: those are posted to the window. PutAudioData comes on the thread that
// delivers the sound; it and the finishing of a recording take the recorder lock.
#include <mutex>
#include <string>

#include "IAsfRecorder.h"
#include "ComponentFeatures.h"
#include "CRecorderSourceSink.h"
#include "IRecorderVideoSource.h"
#include "KwAtlWindow.h"
#include "KwTimerWrapper.h"
#include "UPellamBmpButton.h"

class CRecorderMainDlg : public CDialogImpl<CRecorderMainDlg>,
                         public IComponentRecorder,
                         public CRecorderSourceSink,
                         public CKwTimerWrapperSink
{
public:
    enum
    {
        IDD = 18001
    };
    static constexpr COLORREF kBack = RGB(224, 232, 243);
    static constexpr UINT kMsgRecordFailed = WM_USER + 1; // finish, then say so
    static constexpr UINT kMsgScreenInfo = WM_USER + 2; // the source's format, kept under the lock
    static constexpr UINT kMsgSourceFailed = WM_USER + 3;
    static constexpr DWORD kAudioBlock = 3200; // 100 ms of 16 kHz 16-bit mono
    static constexpr DWORD kAudioGather = 10240;
    static constexpr DWORD kConfAudioBlock = 320;
    static constexpr int kFinishTicks = 30;

    BEGIN_MSG_MAP(CRecorderMainDlg)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_CLOSE, OnClose)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(kMsgRecordFailed, OnRecordFailed)
    MESSAGE_HANDLER(kMsgScreenInfo, OnScreenInfoPosted)
    MESSAGE_HANDLER(kMsgSourceFailed, OnSourceFailed)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CRecorderMainDlg();
    CRecorderMainDlg(const CRecorderMainDlg&) = delete;
    CRecorderMainDlg& operator=(const CRecorderMainDlg&) = delete;
    ~CRecorderMainDlg() override;

    // IComponentRecorder.
    int IsRunning() override;
    int PutAudioData(const BYTE* aFrame) override;
    int SetVoiceSession(int aOn) override;

    void OnTimer(CKwTimerWrapper* aId) override;

    void PutConfInfo(const CRecorderConfInfo* aInfo);
    void OnClickedRecord();
    void OnClickedPause();
    void OnClickedStop();
    void OnClickedOptions();

    // For those who watch it: the file being recorded, the seconds counted, the codec and rate.
    const std::u16string& GetFileName() const { return m_FileName; }
    BOOL IsPaused() const { return m_bPaused; }
    int GetSeconds() const { return m_nSeconds; }
    int GetFrameRate() const { return m_FrameRate; }
    _CodecType GetCodec() const { return m_Codec; }
    // "<folder><name>(<local time>).asf": the name trimmed of spaces and of an ending ".asf".
    static std::u16string BuildFileName(const std::u16string& aFolder, const std::u16string& aName);

private:
    HWND SinkWindow() const override { return m_hWnd; }
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnRecordFailed(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnScreenInfoPosted(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSourceFailed(UINT, WPARAM, LPARAM, BOOL&);

    void SetButton(CUPellamBmpButton& aButton, int aId, int aX, int aY, int aSize, const UINT (&aBitmaps)[4],
                   UINT aTip);
    void SetPauseBitmaps();
    void ShowText(UINT aText);
    std::u16string Text(UINT aId) const;
    void SetTitle(UINT aPrefix, bool aWithTime);
    // Sets the recorder up for the kept format and starts it; false when Init fails.
    bool InitRecorder();
    void FillParam(AsfRecordParam& aParam) const;
    // Releases what a failed start made.
    void AbortStart(bool aSource, bool aRecorder);
    void Finish();
    void CloseMutex();

    CUPellamBmpButton m_Record;
    CUPellamBmpButton m_Pause;
    CUPellamBmpButton m_Stop;
    CUPellamBmpButton m_Options;
    HBRUSH m_hBack = nullptr;

    IRecorderVideoSource* m_pIVideoSource = nullptr;
    HANDLE m_hMutex = nullptr;
    BOOL m_bPaused = FALSE;
    int m_nSeconds = 0;
    int m_nFinishTicks = 0;

    VideoSourceFormat m_Format{};

    std::u16string m_Folder;
    std::u16string m_Name;
    std::u16string m_FileName;
    std::u16string m_ProposedName;
    _CodecType m_Codec = CODEC_MSS2;
    int m_FrameRate = 5;

    BYTE m_Audio[kAudioGather] = {};
    DWORD m_AudioFill = 0;

    CKwTimerWrapper m_ClockTimer;
    CKwTimerWrapper m_FrameTimer;
    CKwTimerWrapper m_CheckTimer;
    CKwTimerWrapper m_FinishTimer;
    CKwTimerWrapper m_RestartTimer;
};
