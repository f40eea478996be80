#pragma once
// Pelco-P (protocol 2): 8-byte frames A0, address, data 1 to 4 (speeds in 3 and 4), AF, exclusive or of bytes 0 to 6.
// Speeds go only into pan/tilt moves.
#include "PtzProtocol.h"

class CPtzPelcoP : public CPtzProtocol
{
public:
    using CPtzProtocol::CPtzProtocol;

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
    int FocusNear() override { return Send(0x02, 0x00, false); }
    int FocusFar() override { return Send(0x01, 0x00, false); }
    int FocusStop() override { return Send(0x00, 0x00, false); }

private:
    int Send(uint8_t aCommand1, uint8_t aCommand2, bool aSpeeds);
};
