// Fuzz target: the screen information a presenter's engine announces, into the viewer's layout. The input is a run
// of 21-byte notices (four signed 32-bit rectangle values, the bits per pixel, a flag byte: odd the image rectangle,
// even the remote one) given to the fit rule and the picture size as the view and the canvas take them, with a
// client size from the first four bytes. Whatever comes, the fitted picture lies inside the client area, never
// larger than the picture, and a picture size is 0 or at most 8192 x 8192 x 4 bytes.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "CAsBrowser.h"
#include "KwFuzzCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* aData, size_t aSize)
{
    if (aSize < 4)
        return 0;
    const int clientWidth = aData[0] | (aData[1] & 0x0F) << 8;
    const int clientHeight = aData[2] | (aData[3] & 0x0F) << 8;
    for (size_t at = 4; at + 21 <= aSize; at += 21) {
        int32_t values[5];
        std::memcpy(values, aData + at, sizeof(values));
        const int64_t width = int64_t(values[2]) - values[0];
        const int64_t height = int64_t(values[3]) - values[1];
        const uint64_t bytes = AsPictureBytes(width, height, values[4]);
        KwFuzzCheck(bytes <= uint64_t(8192) * 8192 * 4);
        if ((aData[at + 20] & 1) == 0 || width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX)
            continue;
        CAsFit fit;
        if (!AsFitPicture(static_cast<int>(width), static_cast<int>(height), clientWidth, clientHeight, fit))
            continue;
        KwFuzzCheck(fit.m_Scale >= 1.0);
        KwFuzzCheck(fit.m_X >= 0 && fit.m_Y >= 0);
        KwFuzzCheck(fit.m_Width <= clientWidth && fit.m_Height <= clientHeight);
        KwFuzzCheck(fit.m_X + fit.m_Width <= clientWidth && fit.m_Y + fit.m_Height <= clientHeight);
        KwFuzzCheck(fit.m_Width <= width && fit.m_Height <= height);
    }
    return 0;
}
