#pragma once
// Pelco-D (protocol 1): 7-byte frames FF, address, command 1, command 2, pan speed, tilt speed, sum of bytes 1 to 5.
#include "PtzPelco.h"

class CPtzPelcoD : public CPtzPelco
{
public:
    explicit CPtzPelcoD(CPtzSerialPort* aSerialPort) : CPtzPelco(aSerialPort, {0x01, 0x00}, {0x00, 0x80}) {}

protected:
    [[nodiscard]] int Send(uint8_t aCommand1, uint8_t aCommand2, bool aSpeeds) override;
};
