/*
 * Builds a Pelco-P frame and queues it for the port's thread.
 */
#include "PtzPelcoP.h"

int CPtzPelcoP::Send(uint8_t aData1, uint8_t aData2, bool aSpeeds)
{
    uint8_t frame[8] = {0xA0, Low(m_nAddress), aData1, aData2, 0, 0, 0xAF, 0};
    if (aSpeeds) {
        frame[4] = Low(m_nPanSpeed);
        frame[5] = Low(m_nTiltSpeed);
    }
    // frame[7] starts at 0. Left, address 0, equal speeds: A0 ^ 04 ^ AF = 0B.
    for (int i = 0; i <= 6; ++i) {
        frame[7] ^= frame[i];
    }
    SendFrame(frame, sizeof frame);
    return 0;
}
