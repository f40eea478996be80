/*
 * Runs a small panel of mute buttons and volume sliders between a sink and the parent window. A
 * user's click or drag goes to the sink as a command and then to the parent as a message. A volume
 * or mute message sent to the panel takes the shorter path: it sets the control and is passed on
 * to the parent, with no command issued by the handler. The starting volumes are asked from the
 * sink while the dialog is being set up.
 */
#include "PresentVoip.h"

#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserPaint.h"

namespace {

// Shown when there is no sink or when the sink leaves the volume unfilled.
constexpr int kInitialVolume = 50;
constexpr int kThumbLength = 18;
constexpr int kThumbBitmap = 13011;

} // namespace

// The sink is not owned and may be null, in which case commands are dropped. Otherwise it must
// stay alive as long as the panel can send commands.
CPresentVoip::CPresentVoip(tagIVoipPresentWndSink* aSink) : m_pSink(aSink) {}

CPresentVoip::~CPresentVoip()
{
    KW_STATE_TRACE_THIS("CPresentVoip::~CPresentVoip()");
    // Destroying the window here lets OnDestroy run while the button and slider members still
    // exist, so they can be unsubclassed.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    m_pSink = nullptr;
}

void CPresentVoip::Command(DWORD aCmd, DWORD_PTR aValue)
{
    if (m_pSink == nullptr) {
        return;
    }
    // The command lives on the stack, so the sink may use its address only during the call.
    VoipWndCmd cmd{aCmd, aValue};
    m_pSink->VoipWndCallBack(&cmd);
}

void CPresentVoip::ToParent(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // The parent is on this thread: a notify message is a plain send here.
    HWND parent = ::GetParent(m_hWnd);
    if (parent != nullptr) {
        ::SendMessageW(parent, aMessage, aWParam, aLParam);
    }
}

LRESULT CPresentVoip::OnClose(WORD, WORD, HWND, BOOL&)
{
    EndDialog(0);
    return 0;
}

// aSide is the wParam of the parent messages, 0 for the speaker and 1 for the microphone. The
// button's check state is the mute state, and the slider is disabled while it is set.
LRESULT CPresentVoip::OnClickedMute(DWORD aCmd, CConfBmpButton& aButton, CPellamTrackBar& aSlider, WPARAM aSide)
{
    const BOOL muted = aButton.GetCheck();
    Command(aCmd, static_cast<DWORD_PTR>(muted));
    ::EnableWindow(aSlider.m_hWnd, muted ? FALSE : TRUE);
    ToParent(WM_VOIP_MUTE, aSide, muted);
    return 0;
}

LRESULT CPresentVoip::OnClickedBt_wavein(WORD, WORD, HWND, BOOL&)
{
    KW_INFO_TRACE_THIS("CPresentVoip::OnClickedBt_wavein");
    return OnClickedMute(KW_VOIP_CMD_MUTE_MICROPHONE, m_microphoneButton, m_microphoneSlider, 1);
}

LRESULT CPresentVoip::OnClickedBt_waveout(WORD, WORD, HWND, BOOL&)
{
    KW_INFO_TRACE_THIS("CPresentVoip::OnClickedBt_waveout");
    return OnClickedMute(KW_VOIP_CMD_MUTE_SPEAKER, m_speakerButton, m_speakerSlider, 0);
}

LRESULT CPresentVoip::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    ::MoveWindow(m_hWnd, 0, 0, client.right - client.left, client.bottom - client.top, FALSE);
    m_speakerButton.SubclassWindow(::GetDlgItem(m_hWnd, kSpeakerButton));
    m_speakerButton.SetCheckMode(TRUE);
    m_speakerButton.SetBitmaps(13006, 13008, 13007);
    m_speakerButton.SetBmpDisable(13008);
    m_microphoneButton.SubclassWindow(::GetDlgItem(m_hWnd, kMicrophoneButton));
    m_microphoneButton.SetCheckMode(TRUE);
    m_microphoneButton.SetBitmaps(13003, 13005, 13004);
    m_microphoneButton.SetBmpDisable(13005);
    for (int id : {kSpeakerButton, kMicrophoneButton, kSpeakerSlider, kMicrophoneSlider}) {
        ::EnableWindow(::GetDlgItem(m_hWnd, id), TRUE);
    }
    // The sink gets the addresses of these locals and has to fill them before its callback
    // returns, as the sliders take the values just below.
    int microphone = kInitialVolume;
    int speaker = kInitialVolume;
    Command(KW_VOIP_CMD_GET_MICROPHONE, reinterpret_cast<DWORD_PTR>(&microphone));
    Command(KW_VOIP_CMD_GET_SPEAKER, reinterpret_cast<DWORD_PTR>(&speaker));
    const std::pair<CPellamTrackBar*, std::pair<int, int>> sliders[] = {
        {&m_speakerSlider, {kSpeakerSlider, speaker}}, {&m_microphoneSlider, {kMicrophoneSlider, microphone}}};
    for (const auto& [slider, item] : sliders) {
        slider->SubclassWindow(::GetDlgItem(m_hWnd, item.first));
        slider->SetThumbBitmap(kThumbBitmap);
        slider->SetBkColor(kBack);
        slider->SetThumbLength(kThumbLength);
        slider->SetPos(item.second);
    }
    Layout();
    ::ShowWindow(m_hWnd, SW_SHOWNORMAL);
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
    // Returning 0 from WM_INITDIALOG tells Windows not to set the default keyboard focus.
    return 0;
}

LRESULT CPresentVoip::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    // Each control is tested on its own, since one that was never attached has a null handle.
    if (m_speakerButton.m_hWnd != nullptr) {
        m_speakerButton.UnsubclassWindow();
    }
    if (m_microphoneButton.m_hWnd != nullptr) {
        m_microphoneButton.UnsubclassWindow();
    }
    if (m_speakerSlider.m_hWnd != nullptr) {
        m_speakerSlider.UnsubclassWindow();
    }
    if (m_microphoneSlider.m_hWnd != nullptr) {
        m_microphoneSlider.UnsubclassWindow();
    }
    aHandled = FALSE;
    return 0;
}

void CPresentVoip::Layout()
{
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    const int l = client.left;
    const int t = client.top;
    struct Place
    {
        int m_id;
        int m_x;
        int m_y;
        int m_width;
        int m_height;
    };
    // One fixed row: the speaker button covers x 2 .. 18 and its slider 20 .. 80, and the
    // microphone pair repeats this 80 further right, ending at 160. The client size does not
    // stretch anything.
    const Place places[] = {{kSpeakerButton, l + 2, t + 2, 16, 16},
                            {kSpeakerSlider, l + 20, t + 1, 60, 18},
                            {kMicrophoneButton, l + 82, t + 2, 16, 16},
                            {kMicrophoneSlider, l + 100, t + 1, 60, 18}};
    for (const Place& place : places) {
        ::MoveWindow(::GetDlgItem(m_hWnd, place.m_id), place.m_x, place.m_y, place.m_width, place.m_height, TRUE);
    }
    ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

LRESULT CPresentVoip::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    Layout();
    return 0;
}

LRESULT CPresentVoip::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(m_hWnd, &paint);
    RECT client{};
    ::GetClientRect(m_hWnd, &client);
    // Created and deleted within each paint, so no brush has to be kept between calls.
    HBRUSH brush = ::CreateSolidBrush(kBack);
    ::FillRect(dc, &client, brush);
    ::DeleteObject(brush);
    ::EndPaint(m_hWnd, &paint);
    return 0;
}

LRESULT CPresentVoip::OnEraseBkgnd(UINT, WPARAM, LPARAM, BOOL&)
{
    // Reports the background as erased, leaving the fill to OnPaint alone and avoiding a flicker
    // between the two.
    return 1;
}

// A wParam of 0 means the speaker and any other value the microphone. The relay is a synchronous
// send, so a parent that answered by sending the same message back would recurse.
LRESULT CPresentVoip::OnVoipVolume(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    (aWParam == 0 ? m_speakerSlider : m_microphoneSlider).SetPos(static_cast<int>(aLParam));
    ToParent(aMessage, aWParam, aLParam);
    return 0;
}

// Any nonzero lParam checks the button, while the parent receives the value unchanged.
LRESULT CPresentVoip::OnVoipMute(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    (aWParam == 0 ? m_speakerButton : m_microphoneButton).SetCheck(aLParam != 0 ? TRUE : FALSE);
    ToParent(aMessage, aWParam, aLParam);
    return 0;
}

// wParam holds the slider's control id, and the position is read from the slider itself. Dragging
// the microphone to 30 sends the sink command 5 with 30, then the parent WM_VOIP_VOLUME with
// wParam 1 and lParam 30.
LRESULT CPresentVoip::OnSliderChanged(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    if (aWParam == kSpeakerSlider) {
        const int position = m_speakerSlider.GetPos();
        Command(KW_VOIP_CMD_SET_SPEAKER, static_cast<DWORD_PTR>(position));
        ToParent(WM_VOIP_VOLUME, 0, position);
    } else if (aWParam == kMicrophoneSlider) {
        const int position = m_microphoneSlider.GetPos();
        Command(KW_VOIP_CMD_SET_MICROPHONE, static_cast<DWORD_PTR>(position));
        ToParent(WM_VOIP_VOLUME, 1, position);
    }
    return 0;
}
