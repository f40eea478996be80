#pragma once
// The PTZ camera adapter: one process-wide object that steers a pan-tilt-zoom camera on a serial port, reached
// through CreateKWPTZInstance. Each successful call counts one holder; each holder calls Release once, and the
// object goes with the last Release. Callers use it from their user-interface thread (it takes no lock); the frame
// protocols' bytes reach the wire on the serial port's own thread, VISCA commands on the caller's.
#include <cstdint>

#include "PtzBridgeExport.h"

// Line settings; parity and stop bits hold the Win32 serial codes (0 = no parity, 0 = one stop bit).
struct PTZSerialSettings
{
    int32_t nBaudRate;
    int32_t nDataBits;
    int32_t nParity;
    int32_t nStopBits;
};

// protocol: 0 VISCA (speeds 5), 1 Pelco-D, 2 Pelco-P, 3 HY, 4 SYYT, 5 VISCA (speeds 12); port: COM port number.
class PTZBRIDGE_EXPORT IKWPTZInterface
{
public:
    IKWPTZInterface() {}
    IKWPTZInterface(const IKWPTZInterface&) {}
    IKWPTZInterface& operator=(const IKWPTZInterface&) { return *this; }

    virtual void Release() = 0;
    // Same protocol and port as now: nothing (settings not stored). Else closes, stores, opens. settings may be null.
    virtual void Open(int32_t aProtocol, int32_t aPort, PTZSerialSettings* aSettings) = 0;
    virtual void Close() = 0;
    virtual void GetSerialSettings(PTZSerialSettings* aSettings) = 0;
    virtual void SetSpeed(int32_t aPan, int32_t aTilt) = 0;
    // direction 0 reset, 1 stop, 2 left, 3 right, 4 up, 5 down, 6 up-left, 7 down-left, 8 up-right, 9 down-right.
    virtual void PanTilt(int32_t aDirection, int32_t aAddress) = 0;
    // operation 0 zoom, 1 zoom stop, 2 focus, 3 focus stop, 4 iris, 5 iris stop, 6 and 7 reserved; outward 1 chooses
    // wide, far or open.
    virtual void Lens(int32_t aOperation, int32_t aOutward, int32_t aAddress) = 0;
    virtual void Auxiliary(int32_t aOperation, int32_t aValue, int32_t aAddress) = 0;
};

// The one adapter, counting one more holder; null when it cannot be made.
extern "C" PTZBRIDGE_EXPORT IKWPTZInterface* CreateKWPTZInstance();
