#pragma once
// CWizardVideoProperty: a camera's capture property tab: noise reduction, brightness, contrast, saturation,
// sharpness, vertical flip and deinterlace, each written to the camera's section and handed to the video engine
// (capture channel 0) at once; the defaults button restores them. UI thread only.
#include "CPellamHoldButton.h"
#include "CPellamTrackBar.h"
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"

class CWizardVideoPanel;

class KW_MEETCORE_EXPORT CWizardVideoProperty : public CDialogImpl<CWizardVideoProperty>
{
public:
    enum
    {
        IDD = 3952
    };
    static constexpr int kCount = 8;
    static constexpr int kDefaultsButton = 3974;
    static constexpr UINT kTrackBarMessage = WM_USER + 16;

    struct CRecord
    {
        int m_nValue;
        int m_nEnable;
        int m_nReserved[3];
    };

    BEGIN_MSG_MAP(CWizardVideoProperty)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
    MESSAGE_HANDLER(kTrackBarMessage, OnTrackBarPos)
    MESSAGE_HANDLER(CPellamHoldButton::kHoldMessage, OnButtonPress)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CWizardVideoProperty(CWizardVideoPanel* aPanel);
    CWizardVideoProperty(const CWizardVideoProperty&) = delete;
    CWizardVideoProperty& operator=(const CWizardVideoProperty&) = delete;
    ~CWizardVideoProperty() override;

    void OptionCancel();
    void SetCapturePropertyAll();
    // The eight stored values of a camera's section (none without a section), each enabled when not 0.
    static void ReadStoredRecords(const char* aSection, CRecord* aRecords);
    void GetCaptureProperty(CRecord* aRecords);
    void SetCaptureProperty(int aId, int aValue, BOOL aForce);
    void SetPropertyDefault();
    const CRecord& Record(int aId) const { return m_Records[aId]; }

    int m_nCameraIndex = 0;

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnTrackBarPos(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnButtonPress(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    const char* Section() const;
    void ShowRecords();

    CWizardVideoPanel* m_pVideoPanel;
    HBRUSH m_hBrush = nullptr;
    CPellamHoldButton m_Defaults;
    CPellamTrackBar m_TrackBars[4];
    CRecord m_Records[kCount] = {};
    CRecord m_RecordsAtOpening[kCount] = {};
};
