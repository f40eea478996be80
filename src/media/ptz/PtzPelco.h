#pragma once
// What Pelco-D and Pelco-P share: the same command bytes (Pelco-D's command 1 and 2, Pelco-P's data 1 and 2) apart
// from the focus ones. Each builds its own frame. Speeds go only into pan/tilt moves.
#include "PtzProtocol.h"

class CPtzPelco : public CPtzProtocol
{
public:
    int Up() override { return Send(0x00, 0x08, true); }
    int Down() override { return Send(0x00, 0x10, true); }
    int Left() override { return Send(0x00, 0x04, true); }
    int Right() override { return Send(0x00, 0x02, true); }
    int UpLeft() override { return Send(0x00, 0x0C, true); }
    int UpRight() override { return Send(0x00, 0x0A, true); }
    int DownLeft() override { return Send(0x00, 0x14, true); }
    int DownRight() override { return Send(0x00, 0x12, true); }
    int Stop() override { return Send(0x00, 0x00, false); }
    int ZoomTele() override { return Send(0x00, 0x20, false); }
    int ZoomWide() override { return Send(0x00, 0x40, false); }
    int ZoomStop() override { return Send(0x00, 0x00, false); }
    int FocusNear() override { return Send(m_focusNear[0], m_focusNear[1], false); }
    int FocusFar() override { return Send(m_focusFar[0], m_focusFar[1], false); }
    int FocusStop() override { return Send(0x00, 0x00, false); }

protected:
    CPtzPelco(CPtzSerialPort* aSerialPort, const uint8_t (&aFocusNear)[2], const uint8_t (&aFocusFar)[2])
        : CPtzProtocol(aSerialPort), m_focusNear{aFocusNear[0], aFocusNear[1]}, m_focusFar{aFocusFar[0], aFocusFar[1]}
    {}
    // Builds and sends the frame with the two command bytes (and the speeds when asked).
    [[nodiscard]] virtual int Send(uint8_t aCommand1, uint8_t aCommand2, bool aSpeeds) = 0;

private:
    const uint8_t m_focusNear[2];
    const uint8_t m_focusFar[2];
};
