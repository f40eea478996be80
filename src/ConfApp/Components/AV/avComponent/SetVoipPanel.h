/*
 * Declares the voice dialog and the sink it reports to, along with the combo box type that the
 * video dialog shares. Values enter through SetParam and leave through OnSetVoipParam, with
 * m_received and m_current between them. The message map ties the controls to the handlers, and
 * REFLECT_NOTIFICATIONS returns the remaining notifications to the subclassed controls.
 */
#pragma once
// CSetVoipPanel: the pop-up with a participant's eight voice parameters (the two volumes, quality, A/V sync, gain
// control, noise suppression, echo cancelling, voice detection). Every change goes to its sink at once; Cancel
// sends back what the dialog was filled with. UI thread only.
#include "CConfBmpButton.h"
#include "CFlatComboBox.h"
#include "CPellamTrackBar.h"
#include "KwAtlWindow.h"

class ISetVoipPanelSink
{
public:
    // Called directly from the message handlers, with the parameter index, its new value and the
    // id last given to SetUserId.
    virtual void OnSetVoipParam(int aIndex, int aValue, DWORD aUserId) = 0;

protected:
    // Protected, so the dialog cannot delete its sink through this interface.
    ~ISetVoipPanelSink() = default;
};

// The flat hover combo box of the component's dialogs: the client's flat combo box.
class CPellamComboxEx : public CFlatComboBox
{};

class CSetVoipPanel : public CDialogImpl<CSetVoipPanel>
{
public:
    enum
    {
        IDD = 13160
    };
    // Indexes: 0 microphone, 1 speaker, 2 quality, 3 to 7 the check boxes in id order.
    static constexpr int kParams = 8;
    static constexpr int kSpeakerSlider = 13162;
    static constexpr int kMicrophoneSlider = 13163;
    static constexpr int kQuality = 13164;
    static constexpr int kFirstCheck = 13165; // 13165 .. 13169: parameters 3 .. 7
    static constexpr int kLastCheck = 13169;
    static constexpr int kIdClose = 8;
    static constexpr COLORREF kBack = RGB(224, 232, 243);
    // The message a slider sends to the dialog when it moves, with its control id in wParam.
    static constexpr UINT kSliderChanged = WM_USER + 16;

    BEGIN_MSG_MAP(CSetVoipPanel)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORSCROLLBAR, OnCtlColor)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(kSliderChanged, OnSliderChanged)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CSetVoipPanel() = default;
    // A copy would share one window handle and the subclassed controls, so copying is ruled out.
    CSetVoipPanel(const CSetVoipPanel&) = delete;
    CSetVoipPanel& operator=(const CSetVoipPanel&) = delete;
    ~CSetVoipPanel() override;

    // The pointer is kept, not owned; the sink must outlive its use here or be replaced by null,
    // which SendSetParam accepts.
    void SetSink(ISetVoipPanelSink* aSink) { m_pSink = aSink; }
    void SetUserId(DWORD aUserId);
    DWORD GetUserId() const { return m_nUserId; }
    void SetParam(int aIndex, int aValue);
    void SendSetParam(int aIndex, int aValue);
    void RestoreParams();
    void UpdateControls();
    // An index out of range gives 0, which cannot be told from a real 0.
    int GetCurrent(int aIndex) const { return aIndex >= 0 && aIndex < kParams ? m_current[aIndex] : 0; }
    int GetReceived(int aIndex) const { return aIndex >= 0 && aIndex < kParams ? m_received[aIndex] : 0; }
    CPellamComboxEx& Quality() { return m_quality; }
    int MicrophoneSliderPos() const { return m_microphoneSlider.GetPos(); }
    int SpeakerSliderPos() const { return m_speakerSlider.GetPos(); }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSliderChanged(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    ISetVoipPanelSink* m_pSink = nullptr;
    HBRUSH m_hBackBrush = nullptr;
    CConfBmpButton m_ok;
    CConfBmpButton m_cancel;
    // 0 means no user; SetUserId then skips the restore.
    DWORD m_nUserId = 0;
    int m_current[kParams] = {};
    // Only SetParam writes this, so it holds what Cancel sends back.
    int m_received[kParams] = {};
    CPellamComboxEx m_quality;
    HWND m_hQuality = nullptr;
    CPellamTrackBar m_microphoneSlider;
    CPellamTrackBar m_speakerSlider;
};
