#include "PtzHY.h"

int CPtzHY::Command(uint8_t aCommand)
{
    m_nLastCommand = aCommand;
    Send(aCommand);
    return 0;
}

int CPtzHY::StopLast()
{
    Send(static_cast<uint8_t>(Low(m_nLastCommand) | 0x20));
    return 0;
}

void CPtzHY::Send(uint8_t aCommand)
{
    uint8_t frame[5] = {0xA5, Low(m_nAddress), aCommand, 0x00, 0};
    frame[4] = frame[0] ^ frame[1] ^ frame[2] ^ frame[3];
    SendFrame(frame, sizeof frame);
}
