#pragma once
// CPresentVoip: the voice component's panel over the client core's window: a mute button and a volume slider for
// the speaker and for the microphone. The user's clicks and drags go to its sink as commands, and every change is
// told to the parent with WM_VOIP_VOLUME and WM_VOIP_MUTE. UI thread only.
#include "CConfBmpButton.h"
#include "CPellamTrackBar.h"
#include "KwAtlWindow.h"

// The panel's commands to its sink; for 3 and 4 the value is the address of the volume to fill.
struct VoipWndCmd
{
    DWORD m_nCmd;
    DWORD_PTR m_nValue;
};

class tagIVoipPresentWndSink
{
public:
    virtual int VoipWndCallBack(VoipWndCmd* aCmd) = 0;

protected:
    ~tagIVoipPresentWndSink() = default;
};

constexpr DWORD KW_VOIP_CMD_MUTE_MICROPHONE = 1;
constexpr DWORD KW_VOIP_CMD_MUTE_SPEAKER = 2;
constexpr DWORD KW_VOIP_CMD_GET_MICROPHONE = 3;
constexpr DWORD KW_VOIP_CMD_GET_SPEAKER = 4;
constexpr DWORD KW_VOIP_CMD_SET_MICROPHONE = 5;
constexpr DWORD KW_VOIP_CMD_SET_SPEAKER = 6;
// The messages between the panel and its parent: wParam 0 speaker, 1 microphone.
constexpr UINT WM_VOIP_VOLUME = 1634;
constexpr UINT WM_VOIP_MUTE = 1635;

class CPresentVoip : public CDialogImpl<CPresentVoip>
{
public:
    enum
    {
        IDD = 13000
    };
    static constexpr int kSpeakerButton = 13018;
    static constexpr int kMicrophoneButton = 13019;
    static constexpr int kSpeakerSlider = 13020;
    static constexpr int kMicrophoneSlider = 13021;
    static constexpr COLORREF kBack = RGB(201, 215, 235);
    static constexpr UINT kSliderChanged = WM_USER + 16;
    static constexpr int kIdClose = 8;

    BEGIN_MSG_MAP(CPresentVoip)
    COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    COMMAND_ID_HANDLER(kIdClose, OnClose)
    COMMAND_HANDLER(kMicrophoneButton, BN_CLICKED, OnClickedBt_wavein)
    COMMAND_HANDLER(kSpeakerButton, BN_CLICKED, OnClickedBt_waveout)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBkgnd)
    MESSAGE_HANDLER(WM_VOIP_VOLUME, OnVoipVolume)
    MESSAGE_HANDLER(WM_VOIP_MUTE, OnVoipMute)
    MESSAGE_HANDLER(kSliderChanged, OnSliderChanged)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CPresentVoip(tagIVoipPresentWndSink* aSink);
    CPresentVoip(const CPresentVoip&) = delete;
    CPresentVoip& operator=(const CPresentVoip&) = delete;
    ~CPresentVoip() override;

    LRESULT OnClose(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnClickedBt_wavein(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnClickedBt_waveout(WORD aNotify, WORD aId, HWND aControl, BOOL& aHandled);
    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnEraseBkgnd(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnVoipVolume(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnVoipMute(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSliderChanged(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    CConfBmpButton& SpeakerButton() { return m_speakerButton; }
    CConfBmpButton& MicrophoneButton() { return m_microphoneButton; }
    CPellamTrackBar& SpeakerSlider() { return m_speakerSlider; }
    CPellamTrackBar& MicrophoneSlider() { return m_microphoneSlider; }

private:
    void Layout();
    void Command(DWORD aCmd, DWORD_PTR aValue);
    void ToParent(UINT aMessage, WPARAM aWParam, LPARAM aLParam);
    LRESULT OnClickedMute(DWORD aCmd, CConfBmpButton& aButton, CPellamTrackBar& aSlider, WPARAM aSide);

    tagIVoipPresentWndSink* m_pSink;
    CConfBmpButton m_speakerButton;
    CConfBmpButton m_microphoneButton;
    CPellamTrackBar m_speakerSlider;
    CPellamTrackBar m_microphoneSlider;
};
