#pragma once
// HY (protocol 3): 5-byte frames A5, address, command, 00, exclusive or of bytes 0 to 3. No diagonals, no speeds.
// A stop sends the last command with bit 0x20 set.
#include "PtzStopByLast.h"

class CPtzHY : public CPtzStopByLast
{
public:
    using CPtzStopByLast::CPtzStopByLast;

    int Up() override { return Command(0x02); }
    int Down() override { return Command(0x03); }
    int Left() override { return Command(0x04); }
    int Right() override { return Command(0x05); }
    int ZoomTele() override { return Command(0x06); }
    int ZoomWide() override { return Command(0x07); }
    int FocusNear() override { return Command(0x08); }
    int FocusFar() override { return Command(0x09); }

protected:
    void Send(uint8_t aCommand) override;
    uint8_t StopCode(int32_t aLastCommand) const override { return static_cast<uint8_t>(Low(aLastCommand) | 0x20); }
};
