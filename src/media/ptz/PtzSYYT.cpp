/*
 * Builds SYYT frames and maps the last move to the code that stops it.
 */
#include "PtzSYYT.h"

uint8_t CPtzSYYT::StopCode(int32_t aLastCommand) const
{
    // Opposite moves share the code between them: Up 92 and Down 94 stop with 93. The four
    // diagonals share A8.
    switch (aLastCommand) {
    case 0x8A:
    case 0x8C:
        return 0x8B;
    case 0x8E:
    case 0x90:
        return 0x8F;
    case 0x92:
    case 0x94:
        return 0x93;
    case 0x96:
    case 0x98:
        return 0x97;
    case 0xA4:
    case 0xA5:
    case 0xA6:
    case 0xA7:
        return 0xA8;
    default:
        return 0x00; // no command yet
    }
}

void CPtzSYYT::Send(uint8_t aCommand)
{
    uint8_t frame[16] = {0xFF,     0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, Low(m_nAddress),
                         aCommand, 0,    0xFE, 0xEE, 0xEE};
    // frame[12] starts at 0. Up, address 1: 10 ^ 01 ^ 92 = 83.
    for (int i = 4; i <= 11; ++i) {
        frame[12] ^= frame[i];
    }
    SendFrame(frame, sizeof frame);
}
