#pragma once
// CSetVideoPanel: the modeless dialog with one camera's capture settings (size, frame rate, bit rate, VBR) and its
// picture properties. It holds what the video component gave it, reports every change to its sink at once and
// puts the given values back on Cancel. Nothing reaches the sink before the component gave the parameters (for
// parameters) or a property (for properties). While the dialog holds them, bit rates are positions in its list.
// The object outlives its window, which OK and Cancel destroy. UI thread only.
#include <cstdint>

#include "CConfBmpButton.h"
#include "CPellamTrackBar.h"
#include "SetVoipPanel.h"
#include "avCameraChannel.h"

// The settings dialog hands a camera's new values back through this.
class ISetVideoPanelSink
{
public:
    virtual void OnSetVideoParam(const VideoCaptureParam* aParam, DWORD aChannelId) = 0;
    virtual void OnSetVideoFilterParam(int aIndex, int aValue, DWORD aChannelId) = 0;

protected:
    ~ISetVideoPanelSink() = default;
};

class CSetVideoPanel : public CDialogImpl<CSetVideoPanel>
{
public:
    enum
    {
        IDD = 3701
    };
    static constexpr int kProperties = 8;
    static constexpr int kSentProperties = 6; // OK and Cancel send properties 0 to 5
    static constexpr int kOk = 3607;
    static constexpr int kCancel = 3606;
    static constexpr int kIdClose = 8;
    static constexpr int kSize = 3604;
    static constexpr int kFps = 3823;
    static constexpr int kBitRate = 3824;
    static constexpr int kVbr = 13170;
    static constexpr int kNoise = 13175;
    static constexpr int kHidden = 3821;
    static constexpr int kDisabled[2] = {3827, 3828};
    static constexpr int kSizeCount = 12;
    static constexpr int kBaseSizeCount = 6; // without "VideoQuality"
    static constexpr int kFpsCount = 6;
    static constexpr int kBitRateCount = 11;
    // The value a noise reduction check stands for.
    static constexpr int kNoiseOn = 16;
    static constexpr COLORREF kBack = RGB(224, 232, 243);

    // A track bar: its control, its value text, the property it shows, its range (from 0) and its zero.
    struct Slider
    {
        int m_control;
        int m_text;
        int m_property;
        int m_range;
        int m_offset;
    };
    static constexpr Slider kSliders[4] = {
        {3814, 3818, 1, 510, 255}, {3815, 3819, 2, 32, 16}, {13171, 13173, 4, 200, 100}, {13172, 13174, 5, 64, 32}};

    // The bit rate of a list position (label x 1024 bit/s), and the position nearest to a rate (the lower one on
    // a tie). The list's labels are the rates in kbit/s, so its last entry is 2048 kbit/s.
    static int32_t BitRateOf(int aIndex);
    static int BitRateIndex(int32_t aRate);

    BEGIN_MSG_MAP(CSetVideoPanel)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_SIZE, OnSize)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORSCROLLBAR, OnCtlColor)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    MESSAGE_HANDLER(CPellamTrackBar::kPositionMessage, OnSliderChanged)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    CSetVideoPanel() = default;
    CSetVideoPanel(const CSetVideoPanel&) = delete;
    CSetVideoPanel& operator=(const CSetVideoPanel&) = delete;
    ~CSetVideoPanel() override;

    void SetChannelId(DWORD aChannelId);
    DWORD GetChannelId() const { return m_nChannelId; }
    // The rate in the record becomes a list position; the controls follow while the window exists.
    void SetCaptureParamShown(const VideoCaptureParam& aParam);
    // Indexes outside 0 to 7 only take the current values as the given ones.
    void SetPropertyShown(int aIndex, int aValue);

    // What the dialog holds now and was last given (bit rates as positions).
    const VideoCaptureParam& Current() const { return m_param; }
    const VideoCaptureParam& Saved() const { return m_savedParam; }
    int Property(int aIndex) const { return aIndex >= 0 && aIndex < kProperties ? m_props[aIndex] : 0; }
    BOOL IsParamSet() const { return m_bParamSet; }
    BOOL IsPropertySet() const { return m_bPropertySet; }

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSize(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnSliderChanged(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

    // Set by the video component before it shows the window.
    ISetVideoPanelSink* m_pSink = nullptr;
    BOOL m_bSend323 = FALSE; // the channel goes to the H.323 gateway; cleared with the window
    HWND m_hPanelWnd = nullptr; // the video panel's window, kept for the component

private:
    void OptionApply();
    void OptionCancel();
    void SendSetParam();
    void SendSetFilterParam(int aIndex, int aValue);
    void SetCapType(int aCode);
    void ShowProperties();
    void ShowParams();

    HBRUSH m_hBkBrush = nullptr;
    CConfBmpButton m_btnOK;
    CConfBmpButton m_btnCancel;
    BOOL m_bParamSet = FALSE;
    BOOL m_bPropertySet = FALSE;
    DWORD m_nChannelId = 0;
    int m_props[kProperties] = {};
    VideoCaptureParam m_param{};
    int m_savedProps[kProperties] = {};
    VideoCaptureParam m_savedParam{15, 66, 3, 320, 240, 0, 0, 0, 1};
    CPellamTrackBar m_sliders[4];
    CPellamComboxEx m_sizeCombo;
    CPellamComboxEx m_fpsCombo;
    CPellamComboxEx m_bitRateCombo;
    HWND m_hSize = nullptr;
    HWND m_hFps = nullptr;
    HWND m_hBitRate = nullptr;
    BOOL m_bChanged = FALSE;
};
