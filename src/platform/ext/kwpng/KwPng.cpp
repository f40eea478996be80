#include "KwPng.h"

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Pictures beyond these are refused before anything is allocated.
constexpr uint32_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

uint32_t Get32(const unsigned char* aAt)
{
    return uint32_t(aAt[0]) | (uint32_t(aAt[1]) << 8) | (uint32_t(aAt[2]) << 16) | (uint32_t(aAt[3]) << 24);
}

void Put32(unsigned char* aAt, uint32_t aValue)
{
    aAt[0] = uint8_t(aValue);
    aAt[1] = uint8_t(aValue >> 8);
    aAt[2] = uint8_t(aValue >> 16);
    aAt[3] = uint8_t(aValue >> 24);
}

struct PngOutput
{
    std::vector<unsigned char> m_Bytes;
};

void OnWrite(png_structp aPng, png_bytep aData, png_size_t aLength)
{
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(aPng));
    out->m_Bytes.insert(out->m_Bytes.end(), aData, aData + aLength);
}

void OnFlush(png_structp) {}

struct PngInput
{
    const unsigned char* m_pBytes;
    size_t m_nLength;
    size_t m_nAt;
};

void OnRead(png_structp aPng, png_bytep aData, png_size_t aLength)
{
    auto* in = static_cast<PngInput*>(png_get_io_ptr(aPng));
    if (aLength > in->m_nLength - in->m_nAt)
        png_error(aPng, "truncated");
    std::memcpy(aData, in->m_pBytes + in->m_nAt, aLength);
    in->m_nAt += aLength;
}

void OnWarning(png_structp, png_const_charp) {}

// The libpng part alone, so that nothing it may jump over changes after the jump is set.
int Encode(const std::vector<unsigned char>& aRgb, uint32_t aWidth, uint32_t aHeight, PngOutput& aOut)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, OnWarning);
    if (png == nullptr)
        return -1;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return -1;
    }
    png_set_write_fn(png, &aOut, OnWrite, OnFlush);
    png_set_IHDR(png, info, aWidth, aHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < aHeight; ++y)
        png_write_row(png, aRgb.data() + size_t(y) * aWidth * 3);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return 0;
}

// Decodes into a bitmap file image made once the size is known; the pointer survives the error jump.
int Decode(PngInput& aIn, unsigned char* volatile& aOut, uint64_t& aSize)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, OnWarning);
    if (png == nullptr)
        return -1;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::free(aOut);
        aOut = nullptr;
        return -1;
    }
    png_set_read_fn(png, &aIn, OnRead);
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_read_info(png, info);
    uint32_t w = png_get_image_width(png, info);
    uint32_t h = png_get_image_height(png, info);
    if (w == 0 || h == 0 || uint64_t(w) * h > kMaxPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return -1;
    }
    // Every kind of PNG as 8-bit blue, green, red.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(w) * 3) {
        png_destroy_read_struct(&png, &info, nullptr);
        return -1;
    }
    uint32_t stride = (w * 3 + 3) / 4 * 4;
    aSize = 54ull + uint64_t(stride) * h;
    aOut = static_cast<unsigned char*>(std::calloc(1, size_t(aSize)));
    if (aOut == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        return -1;
    }
    std::vector<png_bytep> rows(h);
    for (uint32_t y = 0; y < h; ++y)
        rows[y] = aOut + 54 + uint64_t(stride) * (h - 1 - y); // bottom-up
    png_read_image(png, rows.data());
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    unsigned char* out = aOut;
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, uint32_t(aSize));
    Put32(out + 10, 54);
    Put32(out + 14, 40);
    Put32(out + 18, w);
    Put32(out + 22, h);
    out[26] = 1;
    out[28] = 24;
    Put32(out + 34, stride * h);
    return 0;
}
} // namespace

int BMPtoPNG(const unsigned char* aDib, int aLength, unsigned char** aOut, int* aOutLength)
{
    if (aOut != nullptr)
        *aOut = nullptr;
    if (aOutLength != nullptr)
        *aOutLength = 0;
    if (aDib == nullptr || aOut == nullptr || aOutLength == nullptr || aLength < 40)
        return -1;
    uint32_t headerSize = Get32(aDib);
    int32_t width = int32_t(Get32(aDib + 4));
    int32_t height = int32_t(Get32(aDib + 8));
    int bits = aDib[14] | (aDib[15] << 8);
    uint32_t compression = Get32(aDib + 16);
    uint32_t colours = Get32(aDib + 32);
    if (headerSize < 40 || uint32_t(aLength) < headerSize || width <= 0 || height == 0 || compression != 0 ||
        (bits != 8 && bits != 24 && bits != 32))
        return -1;
    uint32_t w = uint32_t(width);
    uint32_t h = height < 0 ? uint32_t(-int64_t(height)) : uint32_t(height);
    if (w > kMaxSide || h > kMaxSide || uint64_t(w) * h > kMaxPixels)
        return -1;
    if (bits == 8 && colours == 0)
        colours = 256;
    if (bits != 8)
        colours = 0;
    if (colours > 256)
        return -1;
    uint64_t stride = (uint64_t(w) * uint32_t(bits) + 31) / 32 * 4;
    uint64_t pixelsAt = uint64_t(headerSize) + 4ull * colours;
    if (pixelsAt + stride * h > uint64_t(aLength))
        return -1;
    std::vector<unsigned char> rgb(size_t(w) * h * 3);
    const unsigned char* palette = aDib + headerSize;
    for (uint32_t y = 0; y < h; ++y) {
        const unsigned char* row = aDib + pixelsAt + stride * (height > 0 ? h - 1 - y : y);
        unsigned char* out = rgb.data() + size_t(y) * w * 3;
        for (uint32_t x = 0; x < w; ++x) {
            static const unsigned char kBlack[4] = {0, 0, 0, 0};
            const unsigned char* p =
                bits == 8 ? (row[x] < colours ? palette + 4 * row[x] : kBlack) : row + size_t(x) * uint32_t(bits / 8);
            out[3 * x] = p[2];
            out[3 * x + 1] = p[1];
            out[3 * x + 2] = p[0];
        }
    }
    PngOutput png;
    if (Encode(rgb, w, h, png) != 0 || png.m_Bytes.empty() || png.m_Bytes.size() > 0x7FFFFFFFu)
        return -1;
    auto* out = static_cast<unsigned char*>(std::malloc(png.m_Bytes.size()));
    if (out == nullptr)
        return -1;
    std::memcpy(out, png.m_Bytes.data(), png.m_Bytes.size());
    *aOut = out;
    *aOutLength = int(png.m_Bytes.size());
    return 0;
}

int PNGtoBMP(const unsigned char* aPng, int aLength, unsigned char** aOut, int* aOutLength)
{
    if (aOut != nullptr)
        *aOut = nullptr;
    if (aOutLength != nullptr)
        *aOutLength = 0;
    if (aPng == nullptr || aOut == nullptr || aOutLength == nullptr || aLength < 8 || png_sig_cmp(aPng, 0, 8) != 0)
        return -1;
    PngInput in{aPng, size_t(aLength), 0};
    unsigned char* volatile out = nullptr;
    uint64_t size = 0;
    if (Decode(in, out, size) != 0 || size > 0x7FFFFFFFu) {
        std::free(out);
        return -1;
    }
    *aOut = out;
    *aOutLength = int(size);
    return 0;
}

void FreeMemory(void* aBuffer)
{
    std::free(aBuffer);
}
