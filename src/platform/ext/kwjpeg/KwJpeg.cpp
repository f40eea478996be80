#include "KwJpeg.h"

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace {
// Pictures beyond these are refused before anything is allocated.
constexpr uint32_t kMaxSide = 32768;
constexpr uint64_t kMaxPixels = 64ull * 1024 * 1024;

struct ErrorManager
{
    jpeg_error_mgr m_base;
    jmp_buf m_jump;
};

void OnError(j_common_ptr aInfo)
{
    longjmp(reinterpret_cast<ErrorManager*>(aInfo->err)->m_jump, 1);
}

void OnMessage(j_common_ptr, int) {}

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

// One RGB row from a bitmap row of 8 (with its colour table), 24 or 32 bits (blue, green, red order).
void RowToRgb(const unsigned char* aRow, int aBits, const unsigned char* aPalette, uint32_t aColours, uint32_t aWidth,
              unsigned char* aRgb)
{
    for (uint32_t x = 0; x < aWidth; ++x) {
        const unsigned char* p;
        unsigned char grey[4] = {0, 0, 0, 0};
        if (aBits == 8) {
            uint32_t index = aRow[x];
            p = index < aColours ? aPalette + 4 * index : grey;
        } else {
            p = aRow + x * uint32_t(aBits / 8);
        }
        aRgb[3 * x] = p[2];
        aRgb[3 * x + 1] = p[1];
        aRgb[3 * x + 2] = p[0];
    }
}

struct DibInput
{
    uint32_t m_nWidth;
    uint32_t m_nHeight;
    bool m_bBottomUp;
    int m_nBits;
    const unsigned char* m_pPalette;
    uint32_t m_nColours;
    const unsigned char* m_pPixels;
    uint64_t m_nStride;
    int m_nQuality;
};

// The libjpeg part alone, so that nothing it may jump over changes after the jump is set.
int EncodeDib(const DibInput& aIn, unsigned char** aOut, int* aOutLength)
{
    jpeg_compress_struct info;
    ErrorManager error;
    info.err = jpeg_std_error(&error.m_base);
    error.m_base.error_exit = OnError;
    error.m_base.emit_message = OnMessage;
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    std::vector<unsigned char> rgb(size_t(aIn.m_nWidth) * 3);
    if (setjmp(error.m_jump) != 0) {
        jpeg_destroy_compress(&info);
        std::free(out);
        return -1;
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &out, &outSize);
    info.image_width = aIn.m_nWidth;
    info.image_height = aIn.m_nHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, aIn.m_nQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < aIn.m_nHeight) {
        uint32_t y = info.next_scanline;
        // Bottom-up bitmaps keep their top row last.
        uint32_t row = aIn.m_bBottomUp ? aIn.m_nHeight - 1 - y : y;
        RowToRgb(aIn.m_pPixels + aIn.m_nStride * row, aIn.m_nBits, aIn.m_pPalette, aIn.m_nColours, aIn.m_nWidth,
                 rgb.data());
        JSAMPROW rows[1] = {rgb.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    if (out == nullptr || outSize == 0 || outSize > 0x7FFFFFFFul) {
        std::free(out);
        return -1;
    }
    *aOut = out;
    *aOutLength = int(outSize);
    return 0;
}
} // namespace

int BMPtoJPEG(const unsigned char* aDib, int aLength, int aQuality, unsigned char** aOut, int* aOutLength)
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
    DibInput in{w,
                h,
                height > 0,
                bits,
                aDib + headerSize,
                colours,
                aDib + pixelsAt,
                stride,
                (aQuality >= 1 && aQuality <= 100) ? aQuality : 75};
    return EncodeDib(in, aOut, aOutLength);
}

int JPEGtoBMP(const unsigned char* aJpeg, int aLength, unsigned char** aOut, int* aOutLength)
{
    if (aOut != nullptr)
        *aOut = nullptr;
    if (aOutLength != nullptr)
        *aOutLength = 0;
    if (aJpeg == nullptr || aOut == nullptr || aOutLength == nullptr || aLength <= 0)
        return -1;
    jpeg_decompress_struct info;
    ErrorManager error;
    info.err = jpeg_std_error(&error.m_base);
    error.m_base.error_exit = OnError;
    error.m_base.emit_message = OnMessage;
    // Kept in memory across the decoder's error jump.
    unsigned char* volatile out = nullptr;
    if (setjmp(error.m_jump) != 0) {
        jpeg_destroy_decompress(&info);
        std::free(out);
        return -1;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, aJpeg, static_cast<unsigned long>(aLength));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return -1;
    }
    uint32_t w = info.image_width;
    uint32_t h = info.image_height;
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || uint64_t(w) * h > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        return -1;
    }
    // Straight into the bitmap's bottom-up rows in its blue, green, red order.
    info.out_color_space = JCS_EXT_BGR;
    jpeg_start_decompress(&info);
    uint32_t stride = (w * 3 + 3) / 4 * 4;
    uint64_t size = 54ull + uint64_t(stride) * h;
    out = static_cast<unsigned char*>(std::malloc(size_t(size)));
    if (out == nullptr) {
        jpeg_destroy_decompress(&info);
        return -1;
    }
    std::memset(out, 0, 54);
    out[0] = 'B';
    out[1] = 'M';
    Put32(out + 2, uint32_t(size));
    Put32(out + 10, 54);
    Put32(out + 14, 40);
    Put32(out + 18, w);
    Put32(out + 22, h);
    out[26] = 1;
    out[28] = 24;
    Put32(out + 34, stride * h);
    while (info.output_scanline < h) {
        uint32_t y = info.output_scanline;
        unsigned char* row = out + 54 + uint64_t(stride) * (h - 1 - y);
        // The padding bytes of each row stay zero.
        std::memset(row + w * 3, 0, stride - w * 3);
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    *aOut = out;
    *aOutLength = int(size);
    return 0;
}

void FreeMemory(void* aBuffer)
{
    std::free(aBuffer);
}

int GetJpegInfo(const unsigned char*, int, int*, int*)
{
    return -1;
}

int ScaleJpeg(const unsigned char*, int, int, int, unsigned char**, int*)
{
    return -1;
}

int BreakJpeg(const unsigned char*, int)
{
    return -1;
}
