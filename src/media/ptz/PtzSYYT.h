#pragma once
// SYYT (protocol 4): 16-byte frames FF FF FF FF 00 00 10 00 00 00, address, command, exclusive or of bytes 4 to 11,
// FE EE EE. No speeds. A stop sends the stop code of the last command (0x00 before any).
#include "PtzStopByLast.h"

class CPtzSYYT : public CPtzStopByLast
{
public:
    using CPtzStopByLast::CPtzStopByLast;

    int FocusFar() override { return Command(0x8A); }
    int FocusNear() override { return Command(0x8C); }
    int ZoomTele() override { return Command(0x8E); }
    int ZoomWide() override { return Command(0x90); }
    int Up() override { return Command(0x92); }
    int Down() override { return Command(0x94); }
    int Left() override { return Command(0x96); }
    int Right() override { return Command(0x98); }
    int UpLeft() override { return Command(0xA4); }
    int DownLeft() override { return Command(0xA5); }
    int UpRight() override { return Command(0xA6); }
    int DownRight() override { return Command(0xA7); }

protected:
    void Send(uint8_t aCommand) override;
    uint8_t StopCode(int32_t aLastCommand) const override;
};
