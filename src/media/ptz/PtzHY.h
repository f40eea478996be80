#pragma once
// HY (protocol 3): 5-byte frames A5, address, command, 00, exclusive or of bytes 0 to 3. No diagonals, no speeds.
// Each stop sends the last command with bit 0x20 set.
#include "PtzProtocol.h"

class CPtzHY : public CPtzProtocol
{
public:
    using CPtzProtocol::CPtzProtocol;

    int Up() override { return Command(0x02); }
    int Down() override { return Command(0x03); }
    int Left() override { return Command(0x04); }
    int Right() override { return Command(0x05); }
    int ZoomTele() override { return Command(0x06); }
    int ZoomWide() override { return Command(0x07); }
    int FocusNear() override { return Command(0x08); }
    int FocusFar() override { return Command(0x09); }
    int Stop() override { return StopLast(); }
    int ZoomStop() override { return StopLast(); }
    int FocusStop() override { return StopLast(); }

private:
    int Command(uint8_t aCommand);
    int StopLast();
    void Send(uint8_t aCommand);
};
