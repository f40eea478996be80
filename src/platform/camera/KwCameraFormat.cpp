// Picture formats: sizes and the bitmap header's codes.
#include "KwCameraFormat.h"

namespace {

// Maps each pixel format to its buffer size, row length, header code, bit count and name, and maps
// header codes back to formats. The functions are stateless switches over the same enum, so a new
// format has to be added to each of them. Zero or None is the answer for what cannot be described.
constexpr uint32_t kYuy2 = KwCameraFourcc('Y', 'U', 'Y', '2');
constexpr uint32_t kI420 = KwCameraFourcc('I', '4', '2', '0');
constexpr uint32_t kIyuv = KwCameraFourcc('I', 'Y', 'U', 'V');
constexpr uint32_t kMjpg = KwCameraFourcc('M', 'J', 'P', 'G');
constexpr uint32_t kDvsd = KwCameraFourcc('d', 'v', 's', 'd');
// The largest picture a size may take: nothing above the engine's 1920x1088 in the layer's own devices.
constexpr int kMaxFrameSide = 8192;

} // namespace

size_t KwCameraFrameBytes(const KwCameraPixel aPixel, int aWidth, int aHeight)
{
    if (aWidth <= 0 || aHeight <= 0 || aWidth > kMaxFrameSide || aHeight > kMaxFrameSide) {
        return 0;
    }
    const size_t pixels = size_t(aWidth) * size_t(aHeight);
    switch (aPixel) {
    case KwCameraPixel::Rgb24:
        // Goes through the padded row length: a 5x2 picture takes 2 rows of 16 bytes, 32 in all,
        // not 30.
        return size_t(KwCameraRowBytes(aPixel, aWidth)) * size_t(aHeight);
    case KwCameraPixel::Rgb32:
        return pixels * 4;
    case KwCameraPixel::Yuy2:
        // Two neighbouring pixels share one U and one V, so an odd width has no valid layout.
        return (aWidth % 2 != 0) ? 0 : pixels * 2;
    case KwCameraPixel::I420:
        // Each chroma sample covers a 2x2 block, so both sides must be even.
        return (aWidth % 2 != 0 || aHeight % 2 != 0) ? 0 : pixels * 3 / 2;
    case KwCameraPixel::Mjpeg:
        return pixels * 3;
    case KwCameraPixel::Dv:
        // The size is fixed; width and height only have to pass the range check above.
        return 144000;
    case KwCameraPixel::None:
        break;
    }
    return 0;
}

int KwCameraRowBytes(const KwCameraPixel aPixel, int aWidth)
{
    switch (aPixel) {
    case KwCameraPixel::Rgb24:
        // For width 5, 15 bytes become (15 + 3) / 4 * 4 = 16.
        return (aWidth * 3 + 3) / 4 * 4; // bitmap rows are whole 32-bit words
    case KwCameraPixel::Rgb32:
        return aWidth * 4;
    case KwCameraPixel::Yuy2:
        return aWidth * 2;
    case KwCameraPixel::I420:
        return aWidth;
    default:
        return 0;
    }
}

uint32_t KwCameraCompression(const KwCameraPixel aPixel)
{
    switch (aPixel) {
    case KwCameraPixel::Yuy2:
        return kYuy2;
    case KwCameraPixel::I420:
        return kI420;
    case KwCameraPixel::Mjpeg:
        return kMjpg;
    case KwCameraPixel::Dv:
        return kDvsd;
    default:
        return 0;
    }
}

int KwCameraBitCount(const KwCameraPixel aPixel)
{
    switch (aPixel) {
    case KwCameraPixel::Rgb24:
    case KwCameraPixel::Mjpeg:
    case KwCameraPixel::Dv:
        return 24;
    case KwCameraPixel::Rgb32:
        return 32;
    case KwCameraPixel::Yuy2:
        return 16;
    case KwCameraPixel::I420:
        return 12;
    case KwCameraPixel::None:
        break;
    }
    return 0;
}

// The bit count matters only when the code is 0; otherwise the code alone decides. IYUV is
// accepted as a second code for I420, but KwCameraCompression gives back I420 for it.
KwCameraPixel KwCameraPixelOf(uint32_t aCompression, int aBitCount)
{
    if (aCompression == 0) {
        return aBitCount == 24 ? KwCameraPixel::Rgb24 : aBitCount == 32 ? KwCameraPixel::Rgb32 : KwCameraPixel::None;
    }
    if (aCompression == kYuy2) {
        return KwCameraPixel::Yuy2;
    }
    if (aCompression == kI420 || aCompression == kIyuv) {
        return KwCameraPixel::I420;
    }
    if (aCompression == kMjpg) {
        return KwCameraPixel::Mjpeg;
    }
    if (aCompression == kDvsd) {
        return KwCameraPixel::Dv;
    }
    return KwCameraPixel::None;
}

const char* KwCameraPixelName(const KwCameraPixel aPixel)
{
    switch (aPixel) {
    case KwCameraPixel::Rgb24:
        return "RGB24";
    case KwCameraPixel::Rgb32:
        return "RGB32";
    case KwCameraPixel::Yuy2:
        return "YUY2";
    case KwCameraPixel::I420:
        return "I420";
    case KwCameraPixel::Mjpeg:
        return "MJPG";
    case KwCameraPixel::Dv:
        return "DV";
    case KwCameraPixel::None:
        break;
    }
    return "none";
}
