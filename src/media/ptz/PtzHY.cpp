/*
 * Builds the HY frame around one command byte and queues it.
 */
#include "PtzHY.h"

void CPtzHY::Send(uint8_t aCommand)
{
    uint8_t frame[5] = {0xA5, Low(m_nAddress), aCommand, 0x00, 0};
    frame[4] = frame[0] ^ frame[1] ^ frame[2] ^ frame[3];
    SendFrame(frame, sizeof frame);
}
