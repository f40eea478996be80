#pragma once
// The base of the adapter's five camera protocols: speeds, camera address, protocol number and the table of
// operations the adapter drives. An operation a protocol does not override does nothing (result 0). Frame protocols
// hand each command to the serial port's writer thread and give no result; VISCA gives 0 on success, 255 on failure.
// Used on the adapter's caller's thread only.
#include <cstdint>

class CPtzSerialPort;

class CPtzProtocol
{
public:
    explicit CPtzProtocol(CPtzSerialPort* aSerialPort);
    CPtzProtocol(const CPtzProtocol&) = delete;
    CPtzProtocol& operator=(const CPtzProtocol&) = delete;

    virtual void SetType(int32_t aType);
    virtual int Up();
    virtual int Down();
    virtual int Left();
    virtual int Right();
    virtual int UpLeft();
    virtual int UpRight();
    virtual int DownLeft();
    virtual int DownRight();
    virtual int Stop();
    virtual int ZoomTele();
    virtual int ZoomWide();
    virtual int ZoomStop();
    virtual int FocusNear();
    virtual int FocusFar();
    virtual int FocusStop();
    virtual int IrisClose();
    virtual int IrisOpen();
    virtual int IrisStop();
    virtual int Reserved1(int32_t aValue);
    virtual int Reserved2(int32_t aValue);
    virtual int Aux0(int32_t aValue);
    virtual int Aux1(int32_t aValue);
    virtual int Aux2(int32_t aValue);
    virtual int Aux3(int32_t aValue);
    virtual int PanTiltReset();
    virtual ~CPtzProtocol();

    int32_t m_nPanSpeed = 0x1F;
    int32_t m_nTiltSpeed = 0x1F;
    int32_t m_nAddress = 1;
    int32_t m_nType = 0;
    CPtzSerialPort* m_pSerialPort;
    int32_t m_nLastCommand = 0; // HY and SYYT: the command their stops refer to

protected:
    // Hands a built frame to the writer thread.
    void SendFrame(const uint8_t* aFrame, int aLength);
    // The low 8 bits of a field, as every frame byte taken from a speed or an address.
    static uint8_t Low(int32_t aValue) { return static_cast<uint8_t>(aValue & 0xFF); }
};
