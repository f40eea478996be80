#pragma once
// CWizardVideoParam: a camera's video parameter tab: capture size, frame rate, encoder bandwidth and variable bit
// rate, handed to the video engine (capture channel 0) and written to the camera's section at once, and the capture
// driver's own property dialogs. UI thread only.
#include "CFlatComboBox.h"
#include "CPellamBmpButton.h"
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"
#include "ZrVideoEngine.h"

class CWizardVideoPanel;

class KW_MEETCORE_EXPORT CWizardVideoParam : public CDialogImpl<CWizardVideoParam>
{
public:
    enum
    {
        IDD = 3951
    };
    static constexpr int kSizeList = 3604;
    static constexpr int kRateList = 3823;
    static constexpr int kBandList = 3824;
    static constexpr int kVbrBox = 3839;
    static constexpr int kFilterButton = 3978;
    static constexpr int kCrossbarButton = 3977;
    static constexpr int kSizeCount = 13;

    BEGIN_MSG_MAP(CWizardVideoParam)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CWizardVideoParam(CWizardVideoPanel* aPanel);
    CWizardVideoParam(const CWizardVideoParam&) = delete;
    CWizardVideoParam& operator=(const CWizardVideoParam&) = delete;
    ~CWizardVideoParam() override;

    // Bandwidth index 0 .. 10 in bits per second.
    static int BitRateOf(int aIndex);
    // The size table's index of a width and height (the last match), or -1.
    static int SizeIndexOf(int aWidth, int aHeight);

    // The stored words of a camera's section into aRecord: codec, variable bit rate, frame rate, bandwidth index and
    // the size (a stored size outside the table is the default one).
    static void ReadStoredRecord(const char* aSection, VIDEO_PARAMETER_SETTING& aRecord);
    void GetVideoParam(VIDEO_PARAMETER_SETTING& aRecord);
    void SetVideoParam(const VIDEO_PARAMETER_SETTING& aRecord, BOOL aEncoderOnly);
    void SetCapType(int aSizeIndex);
    void OptionCancel();
    BOOL IsParamUnchanged() const;
    const VIDEO_PARAMETER_SETTING& Record() const { return m_Record; }
    int SizeIndex() const { return m_nSizeIndex; }

    int m_nCameraIndex = 0;

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    const char* Section() const;
    ZrVideoEngine* Engine() const;
    void OnComboxSelect(int aList);
    void WriteRecord(const VIDEO_PARAMETER_SETTING& aRecord, int aBitRate, int aBandIndex);

    CWizardVideoPanel* m_pVideoPanel;
    HBRUSH m_hBrush = nullptr;
    CFlatComboBox m_SizeList;
    CFlatComboBox m_RateList;
    CFlatComboBox m_BandList;
    int m_nSizeIndex = 0;
    VIDEO_PARAMETER_SETTING m_Record{};
    VIDEO_PARAMETER_SETTING m_RecordAtOpening{};
    CPellamBmpButton m_FilterButton;
    CPellamBmpButton m_CrossbarButton;
};
