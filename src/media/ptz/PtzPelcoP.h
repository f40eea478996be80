#pragma once
// Pelco-P (protocol 2): 8-byte frames A0, address, data 1 to 4 (speeds in 3 and 4), AF, exclusive or of bytes 0 to 6.
#include "PtzPelco.h"

class CPtzPelcoP : public CPtzPelco
{
public:
    explicit CPtzPelcoP(CPtzSerialPort* aSerialPort) : CPtzPelco(aSerialPort, {0x02, 0x00}, {0x01, 0x00}) {}

protected:
    [[nodiscard]] int Send(uint8_t aData1, uint8_t aData2, bool aSpeeds) override;
};
