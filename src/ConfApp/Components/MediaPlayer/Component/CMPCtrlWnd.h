#pragma once
// The player's control window: the strip under the video area with the position slider, play/pause, stop, add file,
// quality, a two-state button, full screen, mute, the volume slider and the playlist toggle. It turns clicks into
// calls on the component and keeps the controls in step with what the component tells it; once a second it shows
// what plays. UI thread only.
#include <memory>
#include <string>
#include <vector>

#include "CMPBitmapButton.h"
#include "CMPTitleBar.h"
#include "CUTrackBar.h"
#include "KwAtlWindow.h"

class CMPSession;

enum
{
    kMPCtrlPosition = 6404,
    kMPCtrlPlay = 6401,
    kMPCtrlStop = 6402,
    kMPCtrlAddFile = 6409,
    kMPCtrlQuality = 6413,
    kMPCtrlTwoState = 6411,
    kMPCtrlFullScreen = 6408,
    kMPCtrlMute = 6403,
    kMPCtrlVolume = 6405,
    kMPCtrlPlaylist = 6414,
};

// "%02d:%02d:%02d" of milliseconds (mode 0), the plain number (mode 1), else nothing.
std::u16string FormatPlayTime(int aValue, int aMode);
const char* GetCommandName(DWORD aCommand);
// The font character set of the system's default language.
BYTE GetFontCharset();

class CMPCtrlWnd : public CDialogImpl<CMPCtrlWnd>
{
public:
    enum
    {
        IDD = 6300
    };
    static constexpr UINT kRefreshTimer = 1;

    BEGIN_MSG_MAP(CMPCtrlWnd)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_TIMER, OnTimer)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(WM_USER + 16, OnSliderChanged)
    MESSAGE_HANDLER(WM_USER + 1, OnStreamEnd)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CMPCtrlWnd(CMPSession* aSession) : m_session(aSession) {}
    CMPCtrlWnd(const CMPCtrlWnd&) = delete;
    CMPCtrlWnd& operator=(const CMPCtrlWnd&) = delete;
    ~CMPCtrlWnd() override = default;

    void EnableControls(BOOL aEnable);
    void EnablePlayButtons(BOOL aEnable);
    void EnableAudioControls(BOOL aEnable);
    void EnableFullScreenButton(BOOL aEnable);
    void EnableSeekBar(BOOL aEnable);
    void SetPlayLook(int aStatus);
    void SetMuteLook(BOOL aMuted);
    BOOL IsMuted() const { return m_muted; }
    // The volume slider as a DirectShow volume: -10000 (silence) to 0.
    LONG GetVolume() const { return m_volume * 10000 / 100 - 10000; }
    void StopPlay();
    void PlayFile(BOOL aFromSelection);
    void DBCLK();
    void OnAddFile();
    // The quality button's menu, its preset checked.
    void ShowQualityMenu();
    // One refresh of the slider and the information bar, as timer 1 runs it.
    void Refresh();

    // The information bar's state (drawn by the bar).
    struct CInfo
    {
        bool m_idle = true;
        int m_position = 0;
        int m_duration = 0;
        int m_mode = 0;
        std::u16string m_title;
    };
    const CInfo& Info() const { return m_info; }
    CMPTitleBar& TitleBar() { return m_bar; }
    // The picture the button of aId now shows when normal (0: not a bitmap button).
    UINT NormalPicture(int aId) const;
    int PositionSlider() const;

    BOOL m_listShown = TRUE;
    BOOL m_shuffle = FALSE;
    BOOL m_twoState = FALSE;
    int m_playLook = 0; // the status the play/pause button shows

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSize(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnCommand(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSliderChanged(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStreamEnd(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL&);
    void Enable(int aId, BOOL aEnable);
    void Place(int aId, int aLeft, int aTop, int aWidth, int aHeight, bool aShown = true);
    // Every bitmap button's pictures and tooltip as its look now is.
    void ApplyLooks();

    CMPSession* m_session;
    CUTrackBar m_position;
    CUTrackBar m_volumeBar;
    CMPBitmapButton m_buttons[8];
    UINT m_shown[8] = {};
    CMPTitleBar m_bar;
    BOOL m_muted = FALSE;
    int m_volume = 100;
    CInfo m_info;
};
