#pragma once
// Pan-tilt-zoom control of a VISCA camera on a serial port, over a packet layer of our own. One instance per process
// (sub-tool 0x20001). Every camera operation answers 1 when the camera completed it and 0 for an argument out of
// range (nothing sent), a closed port, an error reply or no reply within the read time-outs (the port stays open).
// Calls block until the reply; the caller must not issue two at once.
#include <cstdint>
#include <initializer_list>

#include "KwPlatformTypes.h"
#include "visca/VDViscaReplyReader.h"

class VISCA_CameraControl
{
public:
    // The instance, made on first use (one reference on the video engine while it lives).
    static VISCA_CameraControl* Instance();
    // The instance if one exists.
    static VISCA_CameraControl* Existing();

    virtual int Open(const char* aPortName);
    virtual int Close();
    virtual void Delete();
    virtual int IsOpen();
    virtual int ShutterUp();
    virtual int ShutterDown();
    virtual int ShutterReset();
    virtual int SetShutter(int aValue);
    virtual int GetShutter(int* aValue);
    virtual int PanTiltUp(int aPanSpeed, int aTiltSpeed);
    virtual int PanTiltDown(int aPanSpeed, int aTiltSpeed);
    virtual int PanTiltLeft(int aPanSpeed, int aTiltSpeed);
    virtual int PanTiltRight(int aPanSpeed, int aTiltSpeed);
    virtual int PanTiltUpLeft(int aPanSpeed, int aTiltSpeed);
    virtual int PanTiltUpRight(int aPanSpeed, int aTiltSpeed);
    virtual int PanTiltDownLeft(int aPanSpeed, int aTiltSpeed);
    virtual int PanTiltDownRight(int aPanSpeed, int aTiltSpeed);
    virtual int PanTiltStop(int aPanSpeed, int aTiltSpeed);
    virtual int GetMaxSpeed(int* aPan, int* aTilt);
    virtual int GetPanTiltPosition(int* aPan, int* aTilt);
    virtual int PanTiltAbsolute(int aPanSpeed, int aTiltSpeed, int aPan, int aTilt);
    virtual int PanTiltRelative(int aPanSpeed, int aTiltSpeed, int aPan, int aTilt);
    virtual int PanTiltHome();
    virtual int PanTiltReset();
    virtual int SetLimitUpRight(int aPan, int aTilt);
    virtual int SetLimitDownLeft(int aPan, int aTilt);
    virtual int ClearLimitDownLeft();
    virtual int ClearLimitUpRight();
    virtual int IrisUp();
    virtual int IrisDown();
    virtual int IrisReset();
    virtual int SetIris(int aValue);
    virtual int GetIris(int* aValue);
    virtual int ZoomTele();
    virtual int ZoomWide();
    virtual int ZoomStop();
    virtual int ZoomTeleSpeed(int aSpeed);
    virtual int ZoomWideSpeed(int aSpeed);
    virtual int SetZoom(int aValue);
    virtual int GetZoom(int* aValue);
    virtual int SetZoomAndFocus(int aZoom, int aFocus);
    virtual int FocusFar();
    virtual int FocusNear();
    virtual int FocusStop();
    virtual int FocusFarSpeed(int aSpeed);
    virtual int FocusNearSpeed(int aSpeed);
    virtual int SetFocus(int aValue);
    virtual int GetFocus(int* aValue);
    virtual int SetAutoFocus(int aOn);
    virtual int GetAutoFocus(int* aOn);

    // The camera's identity as read at Open.
    int Vendor() const { return m_vendor; }
    int Model() const { return m_model; }

protected:
    VISCA_CameraControl();
    virtual ~VISCA_CameraControl();

private:
    // One packet to the camera (address, bytes, terminator) and its reply: 1 on completion, with its data copied.
    int Command(const uint8_t* aBytes, size_t aCount, VDViscaPacket* aReply = nullptr);
    int Simple(std::initializer_list<uint8_t> aBytes);
    int Direct(uint8_t aGroup, uint8_t aCommand, int aValue);
    int Inquiry16(uint8_t aGroup, uint8_t aCommand, int* aValue);
    int PanTiltDrive(int aPanSpeed, int aTiltSpeed, uint8_t aHorizontal, uint8_t aVertical);
    int PanTiltTo(uint8_t aCommand, int aPanSpeed, int aTiltSpeed, int aPan, int aTilt);
    int SetLimit(uint8_t aCorner, int aPan, int aTilt);
    bool Write(const uint8_t* aBytes, size_t aCount);
    // The next packet within the read time-outs; false when none came.
    bool ReadPacket(VDViscaPacket& aPacket);

    HANDLE m_hPort;
    int m_address = 1;
    bool m_bBroadcast = false;
    VDViscaReplyReader m_reader;
    int m_vendor = 0;
    int m_model = 0;
    int m_romVersion = 0;
    int m_socket = 0;
};
