#include "MirrorPixelFormat.h"

#include <cstring>

namespace {

void ShiftAndMax(DWORD aMask, uint8_t& aShift, uint16_t& aMax)
{
    aShift = 0;
    aMax = 0;
    if (aMask == 0) {
        return;
    }
    while ((aMask & 1u) == 0) {
        aMask >>= 1;
        ++aShift;
    }
    aMax = static_cast<uint16_t>(aMask);
}

DWORD MaskEntry(const RGBQUAD& aEntry)
{
    DWORD mask;
    std::memcpy(&mask, &aEntry, sizeof(mask));
    return mask;
}

void Widen(BITMAPINFOHEADER& aHeader, WORD aBits)
{
    aHeader.biBitCount = aBits;
    aHeader.biPlanes = 1;
    aHeader.biCompression = BI_RGB;
    const long long height = aHeader.biHeight < 0 ? -static_cast<long long>(aHeader.biHeight) : aHeader.biHeight;
    aHeader.biSizeImage = static_cast<DWORD>(static_cast<long long>(aHeader.biWidth) * height * aBits / 8);
}

} // namespace

void KwMirrorThunkBitmapInfo(MirrorBitmapInfo& aInfo, BOOL& aTrueColour)
{
    BITMAPINFOHEADER& header = aInfo.bmiHeader;
    if (header.biBitCount == 1 || header.biBitCount == 4) {
        Widen(header, 8);
        header.biClrImportant = 0;
        aTrueColour = FALSE;
    } else if (header.biBitCount == 24) {
        Widen(header, 32);
    }
}

void KwMirrorSetPixFormat(const MirrorBitmapInfo& aInfo, BOOL aTrueColour, int aWidth, int aHeight,
                          MirrorScreenInfo& aScreen)
{
    std::memset(&aScreen, 0, sizeof(aScreen));
    aScreen.width = static_cast<uint16_t>(aWidth);
    aScreen.height = static_cast<uint16_t>(aHeight);
    aScreen.bitsPerPixel = static_cast<uint8_t>(aInfo.bmiHeader.biBitCount);
    aScreen.depth = aScreen.bitsPerPixel;
    aScreen.trueColour = aTrueColour ? 1 : 0;
}

BOOL KwMirrorSetPixShifts(const MirrorBitmapInfo& aInfo, BOOL aTrueColour, MirrorScreenInfo& aScreen)
{
    DWORD masks[3] = {0, 0, 0};
    switch (aInfo.bmiHeader.biBitCount) {
    case 16:
        masks[0] = 0x7C00;
        masks[1] = 0x03E0;
        masks[2] = 0x001F;
        break;
    case 32:
        masks[0] = 0xFF0000;
        masks[1] = 0x00FF00;
        masks[2] = 0x0000FF;
        break;
    default:
        if (aTrueColour) {
            return FALSE;
        }
        return TRUE;
    }
    if (aInfo.bmiHeader.biCompression != BI_RGB) {
        for (int i = 0; i < 3; ++i) {
            masks[i] = aInfo.bmiHeader.biCompression == BI_BITFIELDS ? MaskEntry(aInfo.bmiColors[i]) : 0;
        }
    }
    ShiftAndMax(masks[0], aScreen.redShift, aScreen.redMax);
    ShiftAndMax(masks[1], aScreen.greenShift, aScreen.greenMax);
    ShiftAndMax(masks[2], aScreen.blueShift, aScreen.blueMax);
    return TRUE;
}
