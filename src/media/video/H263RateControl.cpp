/*
 * Steers the quantiser by smoothing two histories, the quality used (2 / QP) and the size of inter
 * pictures, and deriving a new quality from them. RateControlInit must run first. After that, each
 * RateControlUpdate reads the nQp its picture was coded with and overwrites it with the next one.
 */
#include "H263RateControl.h"

#include "ZrLog.h"

namespace {
constexpr double kMinQuality = 0.06452; // 2 / 31
}

void RateControlInit(H263RateControl* aState, int aBitrate, double aFrameRate)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "H263 RateControlInit: target bitrate:%d, frame rate:%d", aBitrate,
                   static_cast<int>(aFrameRate));
    H263RateControl& s = *aState;
    s.dFrameRate = aFrameRate;
    s.nPictures = 0;
    s.nBytes = 0;
    s.nBitrate = aBitrate;
    s.nQp = 12;
    s.nMaxQp = 31;
    s.nMinQp = 6;
    for (double& c : s.dCarry)
        c = 0;
    s.nQualityWindow = 100;
    s.nSizeWindow = 16;
    s.nDeviationDivisor = 100;
    s.dTargetSize = aBitrate / 8.0 / aFrameRate;
    s.dAverageSize = s.dTargetSize;
    s.dQuality = 2.0 / s.nQp;
}

void RateControlUpdate(H263RateControl* aState, int aBytes, bool aIntra)
{
    H263RateControl& s = *aState;
    if (s.dFrameRate <= 0 || s.dTargetSize <= 0)
        return; // never initialised: nothing to steer by
    s.nPictures += 1;
    s.nBytes += aBytes;
    auto deviation = static_cast<int64_t>(static_cast<double>(s.nBytes) -
                                          s.nBitrate / 8.0 / s.dFrameRate * static_cast<double>(s.nPictures));

    double f = s.dQuality - s.dQuality / s.nQualityWindow + (2.0 / s.nQp) / s.nQualityWindow;
    f = f < 0.1 ? 0.1 : (f > 1.0 ? 1.0 : f);
    s.dQuality = f;

    if (!aIntra)
        s.dAverageSize = s.dAverageSize - s.dAverageSize / s.nSizeWindow + static_cast<double>(aBytes) / s.nSizeWindow;

    // Above 1 when inter pictures run smaller than the target. Squaring sharpens the reaction, and
    // both branches below give f at r = 1, so there is no jump.
    double r = s.dTargetSize / s.dAverageSize;
    r *= r;
    double g = r < 1 ? (f - kMinQuality) * r + kMinQuality : 1 - (1 - f) / r;
    // Overspending makes d negative. The clamp keeps the correction factor 1 + d / dTargetSize
    // within 0..2.
    double d = -static_cast<double>(deviation) / s.nDeviationDivisor;
    d = d < -s.dTargetSize ? -s.dTargetSize : (d > s.dTargetSize ? s.dTargetSize : d);
    g = g + (g - kMinQuality) * d / s.dTargetSize;
    g = g < kMinQuality ? kMinQuality : (g > 2.0 ? 2.0 : g);

    double q = 2.0 / g;
    int qi = static_cast<int>(q);
    if (qi < 31) {
        // Carries the fraction per integer QP: with q steady at 12.4, the third picture gets 13
        // and 0.2 stays.
        s.dCarry[qi] += q - qi;
        if (s.dCarry[qi] >= 1) {
            s.dCarry[qi] -= 1;
            qi += 1;
        }
    }
    int p = s.nQp;
    int delta = qi - p;
    int step;
    // Large changes are damped: from QP 12 towards 20, the step is 3, giving 15.
    if (delta >= -1 && delta <= 1)
        step = delta;
    else if (delta > 0)
        step = delta <= 3 ? 1 : (delta <= 5 ? 2 : 3);
    else
        step = delta >= -3 ? -1 : (delta >= -5 ? -2 : -3);
    int next = p + step;
    next = next < s.nMinQp ? s.nMinQp : (next > s.nMaxQp ? s.nMaxQp : next);
    s.nQp = next;
}
