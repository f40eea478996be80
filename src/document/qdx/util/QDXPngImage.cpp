#include "util/QDXPngImage.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "util/QDXUtil.h"

namespace {
constexpr uint32_t kMaxPngSide = 16384;
// A page's picture: 50 million pixels (200 MB decoded) is far beyond any page, and a forged header that asks for more
// must not take the memory. libpng's own allocations for one chunk (text, profiles) have their own cap.
constexpr size_t kMaxPngPixels = 50u * 1000 * 1000;
constexpr png_alloc_size_t kMaxPngChunkBytes = 8u * 1000 * 1000;

struct Reader
{
    const BYTE* m_pData;
    size_t m_nLength;
    size_t m_nAt;
};

void ReadBytes(png_structp aPng, png_bytep aOut, png_size_t aCount)
{
    Reader* reader = static_cast<Reader*>(png_get_io_ptr(aPng));
    if (aCount > reader->m_nLength - reader->m_nAt)
        png_error(aPng, "read past the end");
    std::memcpy(aOut, reader->m_pData + reader->m_nAt, aCount);
    reader->m_nAt += aCount;
}

// Every chunk lies within the bytes: the file is whole in memory, so a chunk that claims more than is left is damaged,
// and libpng would take the memory it claims before reading it.
bool ChunksFit(const BYTE* aData, size_t aLength)
{
    size_t at = 8;
    while (at < aLength) {
        if (aLength - at < 12)
            return false;
        const size_t length =
            size_t(aData[at]) << 24 | size_t(aData[at + 1]) << 16 | size_t(aData[at + 2]) << 8 | size_t(aData[at + 3]);
        if (length > aLength - at - 12)
            return false;
        if (std::memcmp(aData + at + 4, "IEND", 4) == 0)
            return true;
        at += 12 + length;
    }
    return true;
}

void OnWarning(png_structp, png_const_charp) {}

// Damaged input is an answer (false), not a message on the error stream.
void OnError(png_structp aPng, png_const_charp)
{
    png_longjmp(aPng, 1);
}
} // namespace

PngImage::~PngImage()
{
    Free();
}

void PngImage::Free()
{
    QDXFree(m_pPixels);
    m_pPixels = nullptr;
    m_nWidth = 0;
    m_nHeight = 0;
}

void PngImage::SetPixels(BYTE* aPixels, uint32_t aWidth, uint32_t aHeight, bool aHasAlpha)
{
    Free();
    m_pPixels = aPixels;
    m_nWidth = aWidth;
    m_nHeight = aHeight;
    m_bHasAlpha = aHasAlpha;
}

bool PngImage::Load(const BYTE* aData, DWORD aLength)
{
    m_bSuccess = false;
    Free();
    if (aData == nullptr || aLength < 8 || png_sig_cmp(aData, 0, 8) != 0 || !ChunksFit(aData, aLength))
        return false;
    // The library's own version, not a fixed old one that libpng 1.6 refuses.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
    if (png == nullptr)
        return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    Reader reader{aData, aLength, 0};
    BYTE* volatile pixels = nullptr;
    // Everything the error jump may leave is made before it, so that nothing is skipped.
    std::vector<png_bytep> pointers;
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_read_struct(&png, &info, nullptr);
        QDXFree(pixels);
        return false;
    }
    png_set_read_fn(png, &reader, ReadBytes);
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_set_chunk_malloc_max(png, kMaxPngChunkBytes);
    png_read_info(png, info);
    // Palette and low-depth grey become 8-bit samples, tRNS an alpha channel; 16-bit samples keep their high byte;
    // libpng itself lays the rows out as blue, green, red, alpha (alpha 0 where the picture has none).
    int source = png_get_color_type(png, info);
    bool alphaType = (source & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    bool colour = (source & PNG_COLOR_MASK_COLOR) != 0;
    png_set_expand(png);
    png_set_strip_16(png);
    if (!colour)
        png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (!alphaType)
        png_set_filler(png, 0, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    uint32_t width = png_get_image_width(png, info);
    uint32_t height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4 || size_t(width) * height > kMaxPngPixels) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    pixels = static_cast<BYTE*>(QDXAlloc(size_t(width) * height * 4));
    if (pixels == nullptr) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    pointers.resize(height);
    for (uint32_t y = 0; y < height; ++y)
        pointers[y] = pixels + size_t(y) * width * 4;
    png_read_image(png, pointers.data());
    bool anyAlpha = false;
    if (alphaType) {
        const BYTE* p = pixels;
        for (size_t i = 0, n = size_t(width) * height; i < n && !anyAlpha; ++i, p += 4)
            anyAlpha = p[3] != 255;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    m_pPixels = pixels;
    m_nWidth = width;
    m_nHeight = height;
    m_bHasAlpha = anyAlpha;
    m_bSuccess = true;
    return true;
}
