#pragma once
// Colours between RGB (a colour word, red in the low byte) and hue, saturation, luminance bytes (0..255 each).
#include "KwPlatformTypes.h"

// Hue in byte 0, saturation in byte 1, luminance in byte 2.
DWORD QDXRgbToHsl(DWORD aColor);
DWORD QDXHslBytesToRgb(DWORD aHsl);
// Saturation and luminance moved by percentages (positive: towards 255, negative: scaled down).
DWORD QDXAdjustColorHsl(DWORD aColor, int aSaturationPercent, int aLuminancePercent);
