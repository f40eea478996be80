#pragma once
// CWizardVideoCloud: a camera's PTZ tab: the camera protocol, serial port and baud rate (one setting for the whole
// client, in "AVsetting") and the camera's address (its own section), and eight buttons that steer the camera
// while they are held, through the process-wide PTZ adapter. UI thread only.
#include "CFlatComboBox.h"
#include "CPellamEditBox.h"
#include "CPellamHoldButton.h"
#include "KwAtlWindow.h"
#include "KwMeetCoreExport.h"

class CWizardVideoPanel;
class IKWPTZInterface;

class KW_MEETCORE_EXPORT CWizardVideoCloud : public CDialogImpl<CWizardVideoCloud>
{
public:
    enum
    {
        IDD = 3953
    };
    static constexpr int kProtocolList = 3914;
    static constexpr int kPortList = 3915;
    static constexpr int kBaudList = 3976;
    static constexpr int kAddressEdit = 3975;
    static constexpr int kButtonCount = 8;
    static constexpr int kNoAdapter = 10002;

    // Protocol, port and baud rate as list positions.
    struct CSerialChoice
    {
        WORD m_wProtocol = 0;
        WORD m_wPort = 0;
        WORD m_wBaud = 2;
    };
    // The values now, shared by every PTZ tab.
    static CSerialChoice& Current();

    BEGIN_MSG_MAP(CWizardVideoCloud)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    MESSAGE_HANDLER(WM_PAINT, OnPaint)
    MESSAGE_HANDLER(WM_CTLCOLORSTATIC, OnCtlColor)
    MESSAGE_HANDLER(WM_CTLCOLORBTN, OnCtlColor)
    MESSAGE_HANDLER(CPellamHoldButton::kHoldMessage, OnButtonPress)
    MESSAGE_HANDLER(WM_COMMAND, OnCommand)
    REFLECT_NOTIFICATIONS()
    END_MSG_MAP()

    explicit CWizardVideoCloud(CWizardVideoPanel* aPanel);
    CWizardVideoCloud(const CWizardVideoCloud&) = delete;
    CWizardVideoCloud& operator=(const CWizardVideoCloud&) = delete;
    ~CWizardVideoCloud() override;

    int CreateCameraCtrl(IKWPTZInterface** aOut);
    void SetActive();
    void OptionCancel();
    WORD Address() const { return m_wAddress; }

    int m_nCameraIndex = 0;

    LRESULT OnInitDialog(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnDestroy(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnPaint(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCtlColor(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnButtonPress(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);
    LRESULT OnCommand(UINT aMessage, WPARAM aWParam, LPARAM aLParam, BOOL& aHandled);

private:
    const char* Section() const;
    // Opens the adapter with list positions (protocol + 1, port + 1, 2400 << baud).
    void OpenAdapter(WORD aProtocol, WORD aPort, WORD aBaud);
    void OnComboxSelect(int aList);
    void OnEditUpdate();

    CWizardVideoPanel* m_pVideoPanel;
    IKWPTZInterface* m_pAdapter = nullptr;
    HBRUSH m_hBrush = nullptr;
    CPellamHoldButton m_Buttons[kButtonCount];
    CFlatComboBox m_ProtocolList;
    CFlatComboBox m_PortList;
    CFlatComboBox m_BaudList;
    CPellamEditBox m_AddressEdit;
    WORD m_wAddress = 1;
    WORD m_wAddressAtOpening = 1;
};
