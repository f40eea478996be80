#pragma once
// The adapter behind CreateKWPTZInstance: five protocol objects, the frame protocols' serial port with its hidden
// owner dialog, and the stored line settings. Used from its callers' user-interface thread; takes no lock.
#include "KWPTZInterface.h"
#include "PtzControlDlg.h"
#include "PtzHY.h"
#include "PtzPelcoD.h"
#include "PtzPelcoP.h"
#include "PtzSYYT.h"
#include "PtzSerialPort.h"
#include "PtzVisca.h"

class CPtzBridge : public IKWPTZInterface
{
public:
    CPtzBridge();
    virtual ~CPtzBridge();

    void Release() override;
    void Open(int32_t aProtocol, int32_t aPort, PTZSerialSettings* aSettings) override;
    void Close() override;
    void GetSerialSettings(PTZSerialSettings* aSettings) override;
    void SetSpeed(int32_t aPan, int32_t aTilt) override;
    void PanTilt(int32_t aDirection, int32_t aAddress) override;
    void Lens(int32_t aOperation, int32_t aOutward, int32_t aAddress) override;
    void Auxiliary(int32_t aOperation, int32_t aValue, int32_t aAddress) override;

    // For the factory and tests.
    static CPtzBridge* s_pInstance;
    int32_t m_nRefCount = 0;
    CPtzControlDlg m_dlg;
    CPtzSerialPort m_serialPort;
    PTZSerialSettings m_settings{9600, 8, 0, 0};
    CPtzVisca m_visca{&m_serialPort};
    CPtzPelcoD m_pelcoD{&m_serialPort};
    CPtzPelcoP m_pelcoP{&m_serialPort};
    CPtzHY m_hy{&m_serialPort};
    CPtzSYYT m_syyt{&m_serialPort};
    int32_t m_nPort = -1;
    int32_t m_nProtocol = -1;
    CPtzProtocol* m_pProtocol = nullptr;

private:
    // The selected object with the command's address applied; null when none is selected.
    CPtzProtocol* Addressed(int32_t aAddress);
};
