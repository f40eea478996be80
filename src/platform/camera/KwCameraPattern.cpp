// The synthetic picture and its read-back.
#include "KwCameraPattern.h"

#include <algorithm>

namespace {

// Draws a numbered test picture and reads the number back from a delivered frame.
// KwCameraPatternPixel defines the picture as a pure function of frame number, position and size,
// and KwCameraPatternFill samples it into the layout of the requested format. On the way back,
// KwCameraPixelAt undoes that layout and KwCameraPatternNumber samples the strip of bit blocks
// along the top edge. Drawing and reading must agree on the block sizes, the bit order and the
// colour conversion.
constexpr int kBits = 16;

uint8_t Clamp(int aValue)
{
    return static_cast<uint8_t>(std::clamp(aValue, 0, 255));
}

// A twentieth of the width leaves room for two blocks of margin on each side of the 16 bit blocks.
// The result is 0 below 20 pixels.
int BlockWidth(int aWidth)
{
    return aWidth / 20;
}

int BlockHeight(int aHeight)
{
    return aHeight / 16;
}

bool InPatch(int aX, int aY, int aWidth, int aHeight, int aColumn, int aRow)
{
    // Quadrant (aColumn, aRow), the middle half of it in each direction.
    const int x0 = aColumn * aWidth / 2 + aWidth / 8;
    // At 640x480, patch (1, 0) covers x 400 to 559 and y 60 to 179. Patches start an eighth of the
    // height down, below the bit strip, which is a sixteenth high.
    const int y0 = aRow * aHeight / 2 + aHeight / 8;
    return aX >= x0 && aX < x0 + aWidth / 4 && aY >= y0 && aY < y0 + aHeight / 4;
}

} // namespace

KwCameraRgb KwCameraPatternPixel(uint64_t aFrame, int aX, int aY, int aWidth, int aHeight)
{
    const int bw = BlockWidth(aWidth);
    const int bh = BlockHeight(aHeight);
    // Testing bw first also keeps the division by bw below from dividing by zero in tiny pictures.
    if (bw > 0 && bh > 0 && aY < bh && aX >= 2 * bw && aX < (2 + kBits) * bw) {
        // The leftmost block holds bit 15. At width 640 the blocks are 32 wide, so x 64 gives 15 -
        // (2 - 2) = 15. Frame 5 lights bits 2 and 0, at x 480 to 511 and 544 to 575. Only the low
        // 16 bits are drawn, so frame 65536 shows the same strip as frame 0.
        const int bit = kBits - 1 - (aX / bw - 2);
        const bool one = (aFrame >> bit & 1u) != 0;
        return one ? KwCameraRgb{235, 235, 235} : KwCameraRgb{16, 16, 16};
    }
    if (InPatch(aX, aY, aWidth, aHeight, 0, 0)) {
        return {220, 20, 20};
    }
    if (InPatch(aX, aY, aWidth, aHeight, 1, 0)) {
        return {20, 200, 20};
    }
    if (InPatch(aX, aY, aWidth, aHeight, 0, 1)) {
        return {20, 20, 220};
    }
    if (InPatch(aX, aY, aWidth, aHeight, 1, 1)) {
        return {235, 235, 235};
    }
    // A soft gradient moving right by four pixels a frame.
    const int phase = static_cast<int>((uint64_t(aX) + aFrame * 4) % 512);
    // Folds the phase into a triangle: 255 and 256 both give 255, and 511 gives 0 like the next
    // phase, so the gradient has no hard edge. It repeats every 128 frames.
    const int ramp = phase < 256 ? phase : 511 - phase;
    return {Clamp(64 + ramp / 2), Clamp(64 + aY * 128 / std::max(1, aHeight)), Clamp(192 - ramp / 2)};
}

// Integer conversion to video-range YUV; adding 128 before the shift by 8 rounds to nearest. Grey
// 235 gives Y 218 with U and V at 128, and KwCameraYuvToRgb turns that back into 235.
void KwCameraRgbToYuv(const KwCameraRgb& aRgb, uint8_t* aY, uint8_t* aU, uint8_t* aV)
{
    const int r = aRgb.m_r, g = aRgb.m_g, b = aRgb.m_b;
    *aY = Clamp(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
    *aU = Clamp(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    *aV = Clamp(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
}

KwCameraRgb KwCameraYuvToRgb(int aY, int aU, int aV)
{
    const int c = aY - 16, d = aU - 128, e = aV - 128;
    return {Clamp((298 * c + 409 * e + 128) >> 8), Clamp((298 * c - 100 * d - 208 * e + 128) >> 8),
            Clamp((298 * c + 516 * d + 128) >> 8)};
}

bool KwCameraPatternFill(uint64_t aFrame, const KwCameraFormat& aFormat, uint8_t* aBuffer)
{
    const int w = aFormat.m_width, h = aFormat.m_height;
    // Refuses bad sizes before anything is written. It also ensures the even sides that the paired
    // loops below need to stay inside the picture.
    if (KwCameraFrameBytes(aFormat.m_pixel, w, h) == 0) {
        return false;
    }
    const int stride = KwCameraRowBytes(aFormat.m_pixel, w);
    switch (aFormat.m_pixel) {
    case KwCameraPixel::Rgb24:
    case KwCameraPixel::Rgb32: {
        const int bytes = aFormat.m_pixel == KwCameraPixel::Rgb24 ? 3 : 4;
        for (int y = 0; y < h; ++y) {
            // The pattern counts rows from the top, so y 0 goes to the last row in memory. Padding
            // bytes at the end of a 24-bit row are not written.
            uint8_t* row = aBuffer + size_t(h - 1 - y) * size_t(stride); // bottom-up
            for (int x = 0; x < w; ++x) {
                const KwCameraRgb c = KwCameraPatternPixel(aFrame, x, y, w, h);
                uint8_t* p = row + x * bytes;
                p[0] = c.m_b;
                p[1] = c.m_g;
                p[2] = c.m_r;
                if (bytes == 4) {
                    p[3] = 0;
                }
            }
        }
        return true;
    }
    case KwCameraPixel::Yuy2:
        for (int y = 0; y < h; ++y) {
            uint8_t* row = aBuffer + size_t(y) * size_t(stride);
            for (int x = 0; x < w; x += 2) {
                uint8_t y0, y1, u0, u1, v0, v1;
                KwCameraRgbToYuv(KwCameraPatternPixel(aFrame, x, y, w, h), &y0, &u0, &v0);
                KwCameraRgbToYuv(KwCameraPatternPixel(aFrame, x + 1, y, w, h), &y1, &u1, &v1);
                row[x * 2] = y0;
                // The pair's shared chroma is the mean of both pixels, with halves rounded up: 100
                // and 101 give 101.
                row[x * 2 + 1] = static_cast<uint8_t>((u0 + u1 + 1) / 2);
                row[x * 2 + 2] = y1;
                row[x * 2 + 3] = static_cast<uint8_t>((v0 + v1 + 1) / 2);
            }
        }
        return true;
    case KwCameraPixel::I420: {
        uint8_t* planeY = aBuffer;
        // The planes follow each other without gaps: at 640x480 U starts at byte 307200 and V at
        // 384000.
        uint8_t* planeU = aBuffer + size_t(w) * size_t(h);
        uint8_t* planeV = planeU + size_t(w / 2) * size_t(h / 2);
        for (int y = 0; y < h; y += 2) {
            for (int x = 0; x < w; x += 2) {
                int u = 0, v = 0;
                // k walks the 2x2 block: k % 2 is the column and k / 2 the row. Each pixel writes
                // its own luma, while the chroma is summed for one rounded mean.
                for (int k = 0; k < 4; ++k) {
                    uint8_t py, pu, pv;
                    KwCameraRgbToYuv(KwCameraPatternPixel(aFrame, x + k % 2, y + k / 2, w, h), &py, &pu, &pv);
                    planeY[size_t(y + k / 2) * size_t(w) + size_t(x + k % 2)] = py;
                    u += pu;
                    v += pv;
                }
                planeU[size_t(y / 2) * size_t(w / 2) + size_t(x / 2)] = static_cast<uint8_t>((u + 2) / 4);
                planeV[size_t(y / 2) * size_t(w / 2) + size_t(x / 2)] = static_cast<uint8_t>((v + 2) / 4);
            }
        }
        return true;
    }
    default:
        return false;
    }
}

// Coordinates count from the top left in every layout. They are not checked, so the caller must
// keep them inside the picture and supply frame data.
KwCameraRgb KwCameraPixelAt(const KwCameraFrame& aFrame, int aX, int aY)
{
    const int w = aFrame.m_format.m_width, h = aFrame.m_format.m_height;
    const int stride = aFrame.m_stride;
    switch (aFrame.m_format.m_pixel) {
    case KwCameraPixel::Rgb24:
    case KwCameraPixel::Rgb32: {
        const int bytes = aFrame.m_format.m_pixel == KwCameraPixel::Rgb24 ? 3 : 4;
        const uint8_t* p = aFrame.m_data + ptrdiff_t(h - 1 - aY) * stride + aX * bytes;
        return {p[2], p[1], p[0]};
    }
    case KwCameraPixel::Yuy2: {
        const uint8_t* row = aFrame.m_data + ptrdiff_t(aY) * stride;
        // Finds the four-byte group of the pixel's pair. For x 5 it starts at byte 8, so luma is
        // at 10, U at 9 and V at 11.
        const int pair = aX / 2 * 4;
        return KwCameraYuvToRgb(row[aX * 2], row[pair + 1], row[pair + 3]);
    }
    case KwCameraPixel::I420: {
        // The chroma position follows from the frame's stride, not its width, and a chroma row is
        // taken as half a luma row.
        const uint8_t* planeU = aFrame.m_data + size_t(stride) * size_t(h);
        const uint8_t* planeV = planeU + size_t(stride / 2) * size_t(h / 2);
        const size_t chroma = size_t(aY / 2) * size_t(stride / 2) + size_t(aX / 2);
        return KwCameraYuvToRgb(aFrame.m_data[size_t(aY) * size_t(stride) + size_t(aX)], planeU[chroma],
                                planeV[chroma]);
    }
    default:
        break;
    }
    (void)w;
    return {0, 0, 0};
}

int KwCameraPatternNumber(const KwCameraFrame& aFrame)
{
    const int w = aFrame.m_format.m_width, h = aFrame.m_format.m_height;
    const int bw = BlockWidth(w), bh = BlockHeight(h);
    // Blocks must be at least 2 pixels each way, which means a picture of 40x32 or more.
    if (bw < 2 || bh < 2 || aFrame.m_data == nullptr) {
        return -1;
    }
    int number = 0;
    for (int i = 0; i < kBits; ++i) {
        // Samples the middle of each block, away from edges where neighbouring colours mix. At
        // 640x480 the first sample is at x 80, y 15.
        const KwCameraRgb c = KwCameraPixelAt(aFrame, (2 + i) * bw + bw / 2, bh / 2);
        // Bits arrive highest first, matching the drawing order. The threshold of 128 lies about
        // midway between the drawn greys 16 and 235, so moderate colour error does not flip a bit.
        number = number << 1 | ((c.m_r + c.m_g + c.m_b) / 3 > 128 ? 1 : 0);
    }
    return number;
}
