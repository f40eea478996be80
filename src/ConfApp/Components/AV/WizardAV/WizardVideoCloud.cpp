#include "WizardVideoCloud.h"

#include <cstdio>
#include <cstdlib>

#include "KWPTZInterface.h"
#include "KwControlsStandard.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwLog.h"
#include "KwUserDialogs.h"
#include "WizardEngines.h"
#include "WizardLook.h"
#include "WizardSettings.h"
#include "WizardVideoPanel.h"

namespace {

constexpr WORD kCloudAddressLimit = 100;
constexpr int kCloudReadRoom = 256;
const char* const kCloudProtocols[] = {"PELCO_D", "PELCO_P", "HY", "SYYT", "SONY"};
const char* const kCloudPorts[] = {"COM1", "COM2", "COM3", "COM4"};
constexpr int kCloudBaudCount = 5;

// A button: id, pictures (normal, hover, pressed, disabled), and the command held and let go.
struct CCloudButton
{
    int m_nId;
    UINT m_Normal, m_Hover, m_Pressed, m_Disabled;
    bool m_bLens;
    int m_nHeld, m_nHeldDirection;
    int m_nReleased;
};
const CCloudButton kCloudButtons[CWizardVideoCloud::kButtonCount] = {
    {3850, 3900, 3902, 3901, 3902, false, 4, 0, 1}, {3851, 3906, 3908, 3907, 3908, false, 2, 0, 1},
    {3852, 3903, 3905, 3904, 3905, false, 3, 0, 1}, {3853, 3909, 3911, 3910, 3911, false, 5, 0, 1},
    {3922, 3919, 3921, 3920, 3921, true, 0, 1, 1},  {3923, 3916, 3918, 3917, 3918, true, 0, 0, 1},
    {3925, 3919, 3921, 3920, 3921, true, 4, 0, 5},  {3924, 3916, 3918, 3917, 3918, true, 4, 1, 5}};

CWizardVideoCloud::CSerialChoice g_CloudAtOpening;

} // namespace

CWizardVideoCloud::CSerialChoice& CWizardVideoCloud::Current()
{
    static CSerialChoice s_current;
    return s_current;
}

CWizardVideoCloud::CWizardVideoCloud(CWizardVideoPanel* aPanel) : m_pVideoPanel(aPanel)
{
    KW_INFO_TRACE("CWizardVideoCloud::CWizardVideoCloud");
}

CWizardVideoCloud::~CWizardVideoCloud() = default;

const char* CWizardVideoCloud::Section() const
{
    return m_pVideoPanel != nullptr ? m_pVideoPanel->GetCameraName(m_nCameraIndex) : nullptr;
}

int CWizardVideoCloud::CreateCameraCtrl(IKWPTZInterface** aOut)
{
    *aOut = KwWizardCreatePtz();
    if (*aOut == nullptr) {
        KW_ERROR_TRACE("CWizardVideoPanel::CreateCameraCtrl, Error can not create the CameraControl. ");
        return kNoAdapter;
    }
    return 0;
}

void CWizardVideoCloud::OpenAdapter(WORD aProtocol, WORD aPort, WORD aBaud)
{
    PTZSerialSettings settings{9600, 8, 0, 0};
    m_pAdapter->GetSerialSettings(&settings);
    settings.nBaudRate = 2400 << aBaud;
    m_pAdapter->Open(aProtocol + 1, aPort + 1, &settings);
}

LRESULT CWizardVideoCloud::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    KW_INFO_TRACE("CWizardVideoCloud::OnInitDialog Enter. index: " << m_nCameraIndex);
    m_hBrush = ::CreateSolidBrush(kWizardBackColor);
    if (HWND edit = GetDlgItem(kAddressEdit)) {
        m_AddressEdit.SubclassWindow(edit);
        ::SendMessageA(edit, EM_LIMITTEXT, 2, 0);
    }
    CreateCameraCtrl(&m_pAdapter);
    CSerialChoice& current = Current();
    current.m_wProtocol = static_cast<WORD>(KwWizardReadInt(kWizardSection, "CloudType", 0));
    current.m_wPort = static_cast<WORD>(KwWizardReadInt(kWizardSection, "CommIndex", 0));
    current.m_wBaud = static_cast<WORD>(KwWizardReadInt(kWizardSection, "BaudRate", 2));
    g_CloudAtOpening = current;
    m_wAddress = m_wAddressAtOpening = static_cast<WORD>(KwWizardReadInt(Section(), "CloudAddress", 1));
    ::SetDlgItemInt(m_hWnd, kAddressEdit, m_wAddress, FALSE);
    for (int i = 0; i < kButtonCount; ++i) {
        const CCloudButton& b = kCloudButtons[i];
        if (HWND window = GetDlgItem(b.m_nId); window != nullptr && m_Buttons[i].SubclassWindow(window)) {
            m_Buttons[i].SetBitmaps(b.m_Normal, b.m_Pressed, b.m_Hover, b.m_Disabled);
            m_Buttons[i].SetAutoSize(TRUE);
            m_Buttons[i].ShowWindow(SW_SHOW);
        }
    }
    for (const auto& list : {std::make_pair(&m_ProtocolList, kProtocolList), std::make_pair(&m_PortList, kPortList),
                             std::make_pair(&m_BaudList, kBaudList)}) {
        if (HWND window = GetDlgItem(list.second)) {
            list.first->SubclassWindow(window);
        }
    }
    for (const char* port : kCloudPorts) {
        ::SendDlgItemMessageA(m_hWnd, kPortList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(port));
    }
    for (const char* protocol : kCloudProtocols) {
        ::SendDlgItemMessageA(m_hWnd, kProtocolList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(protocol));
    }
    for (int p = 0; p < kCloudBaudCount; ++p) {
        char text[16];
        std::snprintf(text, sizeof(text), "%d", 2400 << p);
        ::SendDlgItemMessageA(m_hWnd, kBaudList, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
    }
    SetActive();
    if (m_pAdapter != nullptr && m_nCameraIndex == 0) {
        m_pAdapter->Close();
        OpenAdapter(current.m_wProtocol, current.m_wPort, current.m_wBaud);
    }
    return TRUE;
}

void CWizardVideoCloud::SetActive()
{
    KW_INFO_TRACE("CWizardVideoCloud::SetActive enter, index: " << m_nCameraIndex);
    const CSerialChoice& current = Current();
    ::SendDlgItemMessageA(m_hWnd, kPortList, CB_SETCURSEL, current.m_wPort, 0);
    ::SendDlgItemMessageA(m_hWnd, kProtocolList, CB_SETCURSEL, current.m_wProtocol, 0);
    ::SendDlgItemMessageA(m_hWnd, kBaudList, CB_SETCURSEL, current.m_wBaud, 0);
}

LRESULT CWizardVideoCloud::OnButtonPress(UINT, WPARAM aWParam, LPARAM aLParam, BOOL&)
{
    const auto sender = reinterpret_cast<HWND>(aLParam);
    for (int i = 0; i < kButtonCount; ++i) {
        if (m_Buttons[i].m_hWnd != sender || sender == nullptr) {
            continue;
        }
        if (m_pAdapter == nullptr) {
            return 0;
        }
        const CCloudButton& b = kCloudButtons[i];
        const bool pressed = aWParam == 1;
        if (!b.m_bLens) {
            m_pAdapter->PanTilt(pressed ? b.m_nHeld : b.m_nReleased, m_wAddress);
        } else if (pressed) {
            m_pAdapter->Lens(b.m_nHeld, b.m_nHeldDirection, m_wAddress);
        } else {
            m_pAdapter->Lens(b.m_nReleased, 0, m_wAddress);
        }
        return 0;
    }
    return 0;
}

void CWizardVideoCloud::OnComboxSelect(int aList)
{
    if (m_pAdapter == nullptr) {
        return;
    }
    const LRESULT line = ::SendDlgItemMessageA(m_hWnd, aList, CB_GETCURSEL, 0, 0);
    if (line < 0) {
        return;
    }
    const auto position = static_cast<WORD>(line);
    CSerialChoice& current = Current();
    if (aList == kProtocolList) {
        OpenAdapter(position, current.m_wPort, current.m_wBaud);
        current.m_wProtocol = position;
        KwWizardWriteInt(kWizardSection, "CloudType", position);
    } else if (aList == kPortList) {
        OpenAdapter(current.m_wProtocol, position, current.m_wBaud);
        current.m_wPort = position;
        KwWizardWriteInt(kWizardSection, "CommIndex", position);
    } else if (aList == kBaudList) {
        // The adapter keeps its line when protocol and port stay: close it first.
        m_pAdapter->Close();
        OpenAdapter(current.m_wProtocol, current.m_wPort, position);
        current.m_wBaud = position;
        KwWizardWriteInt(kWizardSection, "BaudRate", position);
    }
}

void CWizardVideoCloud::OnEditUpdate()
{
    KW_INFO_TRACE("CWizardVideoCloud::OnEditUpdate 111");
    char text[kCloudReadRoom] = "";
    ::GetDlgItemTextA(m_hWnd, kAddressEdit, text, kCloudReadRoom);
    auto address = static_cast<WORD>(std::atoi(text));
    if (address > kCloudAddressLimit) {
        KW_WARNING_TRACE("CWizardVideoCloud::OnEditUpdate address out of range.");
        address = 0;
    }
    m_wAddress = address;
    KwWizardWriteInt(Section(), "CloudAddress", address);
}

LRESULT CWizardVideoCloud::OnCommand(UINT, WPARAM aWParam, LPARAM, BOOL& aHandled)
{
    const int id = LOWORD(aWParam);
    const int code = HIWORD(aWParam);
    if (code == CBN_SELCHANGE) {
        OnComboxSelect(id);
        return 0;
    }
    if (id == kAddressEdit && code == EN_CHANGE) {
        OnEditUpdate();
        return 0;
    }
    aHandled = FALSE;
    return 0;
}

void CWizardVideoCloud::OptionCancel()
{
    KwWizardWriteInt(kWizardSection, "CloudType", g_CloudAtOpening.m_wProtocol);
    KwWizardWriteInt(kWizardSection, "CommIndex", g_CloudAtOpening.m_wPort);
    KwWizardWriteInt(kWizardSection, "BaudRate", g_CloudAtOpening.m_wBaud);
    KwWizardWriteInt(Section(), "CloudAddress", m_wAddressAtOpening);
    if (m_pAdapter != nullptr && m_nCameraIndex == 0) {
        m_pAdapter->Close();
        OpenAdapter(g_CloudAtOpening.m_wProtocol, g_CloudAtOpening.m_wPort, g_CloudAtOpening.m_wBaud);
    }
}

LRESULT CWizardVideoCloud::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    KwWizardPaintBack(m_hWnd, m_hBrush);
    return 0;
}

LRESULT CWizardVideoCloud::OnCtlColor(UINT, WPARAM aWParam, LPARAM, BOOL&)
{
    return KwWizardControlColor(reinterpret_cast<HDC>(aWParam), m_hBrush);
}

LRESULT CWizardVideoCloud::OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
{
    KwWizardDeleteBrush(m_hBrush);
    for (CFlatComboBox* list : {&m_ProtocolList, &m_PortList, &m_BaudList}) {
        if (list->m_hWnd != nullptr) {
            list->UnsubclassWindow();
        }
    }
    if (m_AddressEdit.m_hWnd != nullptr) {
        m_AddressEdit.UnsubclassWindow();
    }
    for (CPellamHoldButton& button : m_Buttons) {
        if (button.m_hWnd != nullptr) {
            button.UnsubclassWindow();
        }
    }
    aHandled = FALSE;
    return 0;
}
