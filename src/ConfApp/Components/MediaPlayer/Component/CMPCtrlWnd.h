#pragma once
// The player's control window: a strip at the bottom of the component's window. It keeps what the component asks of
// it (which controls are enabled, the play and mute looks, the volume) and the list-shown and shuffle flags that
// the layout and the playlist read. UI thread only.
#include "KwAtlWindow.h"

class CMPSession;

class CMPCtrlWnd : public CDialogImpl<CMPCtrlWnd>
{
public:
    enum
    {
        IDD = 6300
    };

    BEGIN_MSG_MAP(CMPCtrlWnd)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_USER + 1, OnStreamEnd)
    END_MSG_MAP()

    explicit CMPCtrlWnd(CMPSession* aSession) : m_session(aSession) {}
    CMPCtrlWnd(const CMPCtrlWnd&) = delete;
    CMPCtrlWnd& operator=(const CMPCtrlWnd&) = delete;
    ~CMPCtrlWnd() override = default;

    void EnableControls(BOOL aEnable) { m_controlsEnabled = aEnable; }
    void EnablePlayButtons(BOOL aEnable) { m_playButtonsEnabled = aEnable; }
    void EnableAudioControls(BOOL aEnable) { m_audioControlsEnabled = aEnable; }
    void EnableFullScreenButton(BOOL aEnable) { m_fullScreenEnabled = aEnable; }
    void EnableSeekBar(BOOL aEnable) { m_seekBarEnabled = aEnable; }
    void SetPlayLook(int aStatus) { m_playLook = aStatus; }
    void SetMuteLook(BOOL aMuted) { m_muted = aMuted; }
    BOOL IsMuted() const { return m_muted; }
    // Hundredths of a decibel, -10000 silence.
    LONG GetVolume() const { return m_volume; }
    void SetVolume(LONG aVolume) { m_volume = aVolume; }
    // Stops what plays (as its owner) and shows it stopped.
    void StopPlay();
    // A double click on a playlist item: plays it.
    void DBCLK();

    BOOL m_controlsEnabled = FALSE;
    BOOL m_playButtonsEnabled = FALSE;
    BOOL m_audioControlsEnabled = TRUE;
    BOOL m_fullScreenEnabled = TRUE;
    BOOL m_seekBarEnabled = FALSE;
    int m_playLook = 0;
    BOOL m_listShown = FALSE;
    BOOL m_shuffle = FALSE;
    // Each stream end the reader reported (wParam 1 video, 2 audio), in order.
    std::vector<int> m_streamEnds;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) { return TRUE; }
    LRESULT OnStreamEnd(UINT, WPARAM aType, LPARAM, BOOL&);

    CMPSession* m_session;
    BOOL m_muted = FALSE;
    LONG m_volume = 0;
};
