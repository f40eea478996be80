#include "PtzSYYT.h"

int CPtzSYYT::Command(uint8_t aCommand)
{
    m_nLastCommand = aCommand;
    Send(aCommand);
    return 0;
}

int CPtzSYYT::StopLast()
{
    uint8_t stop = 0x00; // no command yet
    switch (m_nLastCommand) {
    case 0x8A:
    case 0x8C:
        stop = 0x8B;
        break;
    case 0x8E:
    case 0x90:
        stop = 0x8F;
        break;
    case 0x92:
    case 0x94:
        stop = 0x93;
        break;
    case 0x96:
    case 0x98:
        stop = 0x97;
        break;
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xA7:
        stop = 0xA8;
        break;
    default:
        break;
    }
    Send(stop);
    return 0;
}

void CPtzSYYT::Send(uint8_t aCommand)
{
    uint8_t frame[16] = {0xFF,     0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, Low(m_nAddress),
                         aCommand, 0,    0xFE, 0xEE, 0xEE};
    for (int i = 4; i <= 11; ++i) {
        frame[12] ^= frame[i];
    }
    SendFrame(frame, sizeof frame);
}
