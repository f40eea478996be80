/*
 * Gives each camera operation a default that sends nothing and returns 0, so a protocol overrides
 * only what it supports, and passes finished frames to the serial port. The Pelco classes, for
 * example, override no iris operation, so iris commands send nothing there.
 */
#include "PtzProtocol.h"

#include "PtzSerialPort.h"

// The port is borrowed: this class never deletes it, so it must outlive the protocol.
CPtzProtocol::CPtzProtocol(CPtzSerialPort* aSerialPort) : m_pSerialPort(aSerialPort) {}

CPtzProtocol::~CPtzProtocol() = default;

void CPtzProtocol::SetType(int32_t aType)
{
    m_nType = aType;
}

int CPtzProtocol::Up()
{
    return 0;
}
int CPtzProtocol::Down()
{
    return 0;
}
int CPtzProtocol::Left()
{
    return 0;
}
int CPtzProtocol::Right()
{
    return 0;
}
int CPtzProtocol::UpLeft()
{
    return 0;
}
int CPtzProtocol::UpRight()
{
    return 0;
}
int CPtzProtocol::DownLeft()
{
    return 0;
}
int CPtzProtocol::DownRight()
{
    return 0;
}
int CPtzProtocol::Stop()
{
    return 0;
}
int CPtzProtocol::ZoomTele()
{
    return 0;
}
int CPtzProtocol::ZoomWide()
{
    return 0;
}
int CPtzProtocol::ZoomStop()
{
    return 0;
}
int CPtzProtocol::FocusNear()
{
    return 0;
}
int CPtzProtocol::FocusFar()
{
    return 0;
}
int CPtzProtocol::FocusStop()
{
    return 0;
}
int CPtzProtocol::IrisClose()
{
    return 0;
}
int CPtzProtocol::IrisOpen()
{
    return 0;
}
int CPtzProtocol::IrisStop()
{
    return 0;
}
int CPtzProtocol::Reserved1(int32_t)
{
    return 0;
}
int CPtzProtocol::Reserved2(int32_t)
{
    return 0;
}
int CPtzProtocol::Aux0(int32_t)
{
    return 0;
}
int CPtzProtocol::Aux1(int32_t)
{
    return 0;
}
int CPtzProtocol::Aux2(int32_t)
{
    return 0;
}
int CPtzProtocol::Aux3(int32_t)
{
    return 0;
}
int CPtzProtocol::PanTiltReset()
{
    return 0;
}

// Without a port the frame is dropped. The port copies the bytes before returning, so callers may
// pass a local array.
void CPtzProtocol::SendFrame(const uint8_t* aFrame, int aLength)
{
    if (m_pSerialPort != nullptr) {
        m_pSerialPort->SendFrame(aFrame, aLength);
    }
}
