#pragma once
// What HY and SYYT share: each command is remembered as the last command, and Stop, ZoomStop and FocusStop all send
// the stop that belongs to it, leaving it as it is. Each protocol builds its own frame and knows its stop codes.
#include "PtzProtocol.h"

class CPtzStopByLast : public CPtzProtocol
{
public:
    int Stop() override { return StopLast(); }
    int ZoomStop() override { return StopLast(); }
    int FocusStop() override { return StopLast(); }

protected:
    using CPtzProtocol::CPtzProtocol;

    int Command(uint8_t aCommand)
    {
        m_nLastCommand = aCommand;
        Send(aCommand);
        return 0;
    }
    int StopLast()
    {
        Send(StopCode(m_nLastCommand));
        return 0;
    }
    virtual void Send(uint8_t aCommand) = 0;
    virtual uint8_t StopCode(int32_t aLastCommand) const = 0;
};
