/*
 * Builds a Pelco-D frame and queues it for the port's thread.
 */
#include "PtzPelcoD.h"

int CPtzPelcoD::Send(uint8_t aCommand1, uint8_t aCommand2, bool aSpeeds)
{
    uint8_t frame[7] = {0xFF, Low(m_nAddress), aCommand1, aCommand2, 0, 0, 0};
    if (aSpeeds) {
        frame[4] = Low(m_nPanSpeed);
        frame[5] = Low(m_nTiltSpeed);
    }
    // FF stays out of the sum, which keeps its low 8 bits. Left, address 1, speeds 1F: 01 + 00 +
    // 04 + 1F + 1F = 43.
    unsigned sum = 0;
    for (int i = 1; i <= 5; ++i) {
        sum += frame[i];
    }
    frame[6] = static_cast<uint8_t>(sum);
    SendFrame(frame, sizeof frame);
    return 0;
}
