#pragma once
// The H.263 encoder's rate control: after every coded picture it chooses the quantiser of the next one from the
// picture's size and the stream's deviation from the target, in the quality domain g = 2 / QP. It never skips
// pictures. Part of one encoder; one thread.
#include <cstdint>

struct H263RateControl
{
    int nQp = 0;
    int64_t nPictures = 0;
    int64_t nBytes = 0;
    double dFrameRate = 0;
    int nBitrate = 0;
    int16_t nMaxQp = 0;
    int16_t nMinQp = 0;
    double dCarry[32] = {};
    double dAverageSize = 0;
    double dTargetSize = 0;
    double dQuality = 0;
    int nQualityWindow = 0;
    int nSizeWindow = 0;
    int nDeviationDivisor = 0;
};

void RateControlInit(H263RateControl* aState, int aBitrate, double aFrameRate);
// aBytes: everything written for the picture just coded, headers and padding included.
void RateControlUpdate(H263RateControl* aState, int aBytes, bool aIntra);
