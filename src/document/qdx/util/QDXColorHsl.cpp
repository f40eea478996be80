#include "util/QDXColorHsl.h"

#include <algorithm>

DWORD QDXRgbToHsl(DWORD aColor)
{
    double r = aColor & 0xFF, g = (aColor >> 8) & 0xFF, b = (aColor >> 16) & 0xFF;
    double max = std::max({r, g, b});
    double min = std::min({r, g, b});
    double l = (max + min) / 510.0;
    double s = 0;
    double h = 0;
    if (max != min) {
        double d = max - min;
        s = l <= 0.5 ? d / (max + min) : d / (510.0 - max - min);
        double rc = (max - r) / d, gc = (max - g) / d, bc = (max - b) / d;
        if (b == max)
            h = (gc + 4 - rc) * 60;
        else if (g == max)
            h = (rc + 2 - bc) * 60;
        else
            h = (bc + 6 - gc) * 60;
        if (h > 360)
            h -= 360;
    }
    DWORD hb = DWORD(h * 255 / 360);
    DWORD sb = DWORD(s * 255);
    DWORD lb = DWORD(l * 255);
    return hb | (sb << 8) | (lb << 16);
}

namespace {
double Channel(double aM1, double aM2, double aAngle)
{
    if (aAngle < 0)
        aAngle += 360;
    else if (aAngle > 360)
        aAngle -= 360;
    double v;
    if (aAngle < 60)
        v = aM1 + (aM2 - aM1) * aAngle / 60;
    else if (aAngle < 180)
        v = aM2;
    else if (aAngle < 240)
        v = aM1 + (aM2 - aM1) * (240 - aAngle) / 60;
    else
        v = aM1;
    return v * 255;
}
} // namespace

DWORD QDXHslBytesToRgb(DWORD aHsl)
{
    double s = ((aHsl >> 8) & 0xFF) / 255.0;
    DWORD lb = (aHsl >> 16) & 0xFF;
    if (s == 0)
        return lb | (lb << 8) | (lb << 16);
    double l = lb / 255.0;
    double m2 = l <= 0.5 ? l + s * l : l + s - l * s;
    double m1 = 2 * l - m2;
    double h = (aHsl & 0xFF) * 360.0 / 255;
    DWORD r = DWORD(std::clamp(Channel(m1, m2, h + 120), 0.0, 255.0));
    DWORD g = DWORD(std::clamp(Channel(m1, m2, h), 0.0, 255.0));
    DWORD b = DWORD(std::clamp(Channel(m1, m2, h - 120), 0.0, 255.0));
    return r | (g << 8) | (b << 16);
}

DWORD QDXAdjustColorHsl(DWORD aColor, int aSaturationPercent, int aLuminancePercent)
{
    DWORD hsl = QDXRgbToHsl(aColor);
    int s = int((hsl >> 8) & 0xFF);
    int l = int((hsl >> 16) & 0xFF);
    auto move = [](int aValue, int aPercent) {
        int v = aPercent > 0 ? aValue + (255 - aValue) * aPercent / 100 : aValue * (100 + aPercent) / 100;
        return std::clamp(v, 0, 255);
    };
    s = move(s, aSaturationPercent);
    l = move(l, aLuminancePercent);
    return QDXHslBytesToRgb((hsl & 0xFF) | (DWORD(s) << 8) | (DWORD(l) << 16));
}
