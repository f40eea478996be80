/*
 * Turns the interface's numbered operations into calls on one of five protocol objects and owns
 * the port they send through. CreateKWPTZInstance hands out the single object, and Open selects
 * the protocol and brings up its port. SetSpeed then leaves speeds in the selected object, while
 * PanTilt, Lens and Auxiliary go through Addressed, which sets the camera address before the
 * virtual call. With no protocol selected, these calls do nothing. The last Release closes the
 * port, destroys the dialog and deletes the object.
 */
#include "PtzBridge.h"

#include <new>

#include "KwPlatformDebug.h"
#include "KwPlatformSerial.h"
#include "KwPlatformThreads.h"

CPtzBridge* CPtzBridge::s_pInstance = nullptr;

// A new object starts with a count of 0, so the first caller brings it to 1. A failed allocation
// gives null and leaves the pointer null, so a later call tries again.
extern "C" IKWPTZInterface* CreateKWPTZInstance()
{
    if (CPtzBridge::s_pInstance == nullptr) {
        CPtzBridge::s_pInstance = new (std::nothrow) CPtzBridge;
        if (CPtzBridge::s_pInstance == nullptr) {
            return nullptr;
        }
    }
    ++CPtzBridge::s_pInstance->m_nRefCount;
    return CPtzBridge::s_pInstance;
}

CPtzBridge::CPtzBridge() = default;

CPtzBridge::~CPtzBridge()
{
    // Must be cleared, or the next CreateKWPTZInstance would hand out the deleted object.
    s_pInstance = nullptr;
    m_nPort = -1;
    m_nProtocol = -1;
    m_pProtocol = nullptr;
}

void CPtzBridge::Release()
{
    // With two holders the first Release takes the count from 2 to 1 and returns; the second
    // reaches 0 and tears everything down.
    if (--m_nRefCount > 0) {
        return;
    }
    // The port closes before the window goes, because the port's thread posts to that window.
    Close();
    m_dlg.DestroyWindow();
    delete this;
}

void CPtzBridge::Open(int32_t aProtocol, int32_t aPort, PTZSerialSettings* aSettings)
{
    // Close sets both fields to -1, so opening the same pair again after a Close gets past this
    // test.
    if (aProtocol == m_nProtocol && aPort == m_nPort) {
        return;
    }
    Close();
    m_nPort = aPort;
    m_nProtocol = aProtocol;
    // Null keeps the stored settings: those of an earlier Open, or 9600 baud and 8 data bits at
    // first.
    if (aSettings != nullptr) {
        m_settings = *aSettings;
    }
    switch (aProtocol) {
    case 0:
    case 5:
        m_pProtocol = &m_visca;
        break;
    case 1:
        m_pProtocol = &m_pelcoD;
        break;
    case 2:
        m_pProtocol = &m_pelcoP;
        break;
    case 3:
        m_pProtocol = &m_hy;
        break;
    case 4:
        m_pProtocol = &m_syyt;
        break;
    // An unknown number selects no object, so later commands are ignored until another Open.
    default:
        m_pProtocol = nullptr;
        return;
    }
    // Protocols 0 and 5 share m_visca, so the object has to be told which one it now serves.
    // Addressed reads the type too.
    m_pProtocol->SetType(aProtocol);
    if (aProtocol >= 1 && aProtocol <= 4) {
        HWND owner = m_dlg.m_hWnd != nullptr ? m_dlg.m_hWnd : m_dlg.Create();
        // The stored parity and stop bits are not used: frame cameras speak N and 1.
        if (m_serialPort.Open(owner, aPort, m_settings.nBaudRate, 'N', m_settings.nDataBits, 1, EV_RXCHAR | EV_CTS,
                              512)) {
            // Only an opened port gets a thread, since the thread works on the port's handle.
            m_serialPort.StartThread();
        } else {
            OutputDebugStringA("CPtzBridge::Open, the serial port cannot be opened\n");
        }
    } else if (!m_visca.OpenPort(aPort, aSettings)) {
        OutputDebugStringA("CPtzBridge::Open, the VISCA port cannot be opened\n");
    }
}

void CPtzBridge::Close()
{
    if (m_nProtocol == -1 && m_nPort == -1) {
        return;
    }
    // Both ports are closed whichever protocol was in use. m_pProtocol keeps its value; the frame
    // protocols' commands then end in the serial port's SendFrame, which drops frames while no
    // port is open.
    m_visca.ClosePort();
    // The port's own close waits for its thread to end, on the thread's handle: no fixed wait on top, which would
    // hold the page that reopens the port (and, under a manual clock, never end).
    m_serialPort.Close();
    m_nPort = -1;
    m_nProtocol = -1;
}

void CPtzBridge::GetSerialSettings(PTZSerialSettings* aSettings)
{
    if (aSettings != nullptr) {
        *aSettings = m_settings;
    }
}

void CPtzBridge::SetSpeed(int32_t aPan, int32_t aTilt)
{
    // Speeds belong to the selected protocol object: set them after Open, and again after changing
    // to another protocol. The object keeps them when it is selected again.
    if (m_pProtocol != nullptr) {
        m_pProtocol->m_nPanSpeed = aPan;
        m_pProtocol->m_nTiltSpeed = aTilt;
    }
}

CPtzProtocol* CPtzBridge::Addressed(int32_t aAddress)
{
    if (m_pProtocol == nullptr) {
        return nullptr;
    }
    // Pelco-P (2) and HY (3) count cameras from 0 on the wire: camera 1 is sent as address 0. The
    // others send the number as given.
    const int32_t address = m_pProtocol->m_nType == 2 || m_pProtocol->m_nType == 3 ? aAddress - 1 : aAddress;
    if (m_pProtocol->m_nAddress != address) {
        m_pProtocol->m_nAddress = address;
    }
    return m_pProtocol;
}

void CPtzBridge::PanTilt(int32_t aDirection, int32_t aAddress)
{
    CPtzProtocol* p = Addressed(aAddress);
    if (p == nullptr) {
        return;
    }
    switch (aDirection) {
    case 0:
        p->PanTiltReset();
        break;
    case 1:
        p->Stop();
        break;
    case 2:
        p->Left();
        break;
    case 3:
        p->Right();
        break;
    case 4:
        p->Up();
        break;
    case 5:
        p->Down();
        break;
    case 6:
        p->UpLeft();
        break;
    case 7:
        p->DownLeft();
        break;
    case 8:
        p->UpRight();
        break;
    case 9:
        p->DownRight();
        break;
    default:
        break;
    }
}

void CPtzBridge::Lens(int32_t aOperation, int32_t aOutward, int32_t aAddress)
{
    CPtzProtocol* p = Addressed(aAddress);
    if (p == nullptr) {
        return;
    }
    // Any value other than 1 means inward: tele, near or close.
    const bool outward = aOutward == 1;
    switch (aOperation) {
    case 0:
        outward ? p->ZoomWide() : p->ZoomTele();
        break;
    case 1:
        p->ZoomStop();
        break;
    case 2:
        outward ? p->FocusFar() : p->FocusNear();
        break;
    case 3:
        p->FocusStop();
        break;
    case 4:
        outward ? p->IrisOpen() : p->IrisClose();
        break;
    case 5:
        p->IrisStop();
        break;
    case 6:
        p->Reserved1(0);
        break;
    case 7:
        p->Reserved2(0);
        break;
    default:
        break;
    }
}

void CPtzBridge::Auxiliary(int32_t aOperation, int32_t aValue, int32_t aAddress)
{
    CPtzProtocol* p = Addressed(aAddress);
    if (p == nullptr) {
        return;
    }
    switch (aOperation) {
    case 0:
        p->Aux0(aValue);
        break;
    case 1:
        p->Aux1(aValue);
        break;
    case 2:
        p->Aux2(aValue);
        break;
    case 3:
        p->Aux3(aValue);
        break;
    default:
        break;
    }
}
