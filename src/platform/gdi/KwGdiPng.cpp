/*
 * Moves pictures between PNG data and vectors of 32-bit pixels through libpng, and copies pixels
 * out of bitmaps and DCs. Saving a GDI object captures its pixels first and then writes them;
 * reading a path loads the whole file and goes on through the memory reader. libpng leaves a
 * failed call by longjmp, so reader and writer each set a return point before decoding or encoding
 * and turn the jump into a false result.
 */
#include "KwGdiPng.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "internal/KwGdiInternal.h"

namespace {

// A cursor over memory the caller owns. m_At stays at or below m_Size, which the subtraction in
// ReadFromMemory relies on.
struct CKwPngReadSource
{
    const BYTE* m_Data;
    size_t m_Size;
    size_t m_At;
};

void ReadFromMemory(png_structp aPng, png_bytep aOut, png_size_t aCount)
{
    auto* src = static_cast<CKwPngReadSource*>(png_get_io_ptr(aPng));
    // Compared with what is left, because m_At + aCount could wrap. png_error does not return, so
    // the copy below runs only when the bytes are there.
    if (aCount > src->m_Size - src->m_At)
        png_error(aPng, "the picture ends early");
    std::memcpy(aOut, src->m_Data + src->m_At, aCount);
    src->m_At += aCount;
}

// Serves as both error and warning handler. It returns even for an error, upon which libpng itself
// jumps to the setjmp point.
void Silent(png_structp, png_const_charp) {}

// Reads with libpng from its set-up reader: RGBA rows, any input colour type.
bool ReadWith(png_structp aPng, png_infop aInfo, int& aWidth, int& aHeight, std::vector<uint32_t>& aPixels,
              std::vector<BYTE>* aAlpha)
{
    // Declared ahead of setjmp, so that a jump back skips no destructor and the return frees both.
    std::vector<BYTE> rgba;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(aPng)))
        return false;
    // Bounds the memory a header can ask for: 16384 * 16384 * 4 bytes is 1 GiB at the most.
    png_set_user_limits(aPng, 16384, 16384);
    png_read_info(aPng, aInfo);
    // These steps bring every colour type to 8-bit RGBA: palettes and low depths are expanded,
    // 16-bit samples cut, grey tripled, and an opaque alpha added where there is none. They must
    // be set before png_read_update_info, which works out the new row size.
    png_set_expand(aPng);
    png_set_strip_16(aPng);
    png_set_gray_to_rgb(aPng);
    png_set_add_alpha(aPng, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(aPng);
    png_read_update_info(aPng, aInfo);
    png_uint_32 w = png_get_image_width(aPng, aInfo);
    png_uint_32 h = png_get_image_height(aPng, aInfo);
    // The row pointers below count on four bytes a pixel; with longer rows libpng would write past
    // them.
    if (png_get_rowbytes(aPng, aInfo) != static_cast<size_t>(w) * 4)
        return false;
    rgba.resize(static_cast<size_t>(w) * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = rgba.data() + static_cast<size_t>(y) * w * 4;
    png_read_image(aPng, rows.data());
    aWidth = static_cast<int>(w);
    aHeight = static_cast<int>(h);
    aPixels.resize(static_cast<size_t>(w) * h);
    if (aAlpha != nullptr)
        aAlpha->resize(aPixels.size());
    for (size_t i = 0; i < aPixels.size(); ++i) {
        const BYTE* p = rgba.data() + i * 4;
        uint32_t a = p[3];
        if (aAlpha != nullptr) {
            (*aAlpha)[i] = p[3];
            a = 255; // the caller keeps the colour as it is
        }
        // Blends onto black, rounded: 200 at alpha 128 gives (25600 + 127) / 255 = 100. At alpha
        // 255 the value comes back unchanged.
        auto over = [a](BYTE c) { return static_cast<uint32_t>((c * a + 127) / 255); };
        aPixels[i] = (over(p[0]) << 16) | (over(p[1]) << 8) | over(p[2]);
    }
    return true;
}

} // namespace

bool KwGdiWritePng(const std::string& aPath, int aWidth, int aHeight, const uint32_t* aPixels, size_t aStride)
{
    if (aWidth <= 0 || aHeight <= 0 || aPixels == nullptr) {
        KwGdiNote("no picture to write to " + aPath);
        return false;
    }
    FILE* file = std::fopen(aPath.c_str(), "wb");
    if (file == nullptr) {
        KwGdiNote("cannot write the picture " + aPath);
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, Silent, Silent);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    std::vector<BYTE> row(static_cast<size_t>(aWidth) * 3);
    bool ok = png != nullptr && info != nullptr;
    // Lands here a second time, with a nonzero value, when a libpng call in the other branch
    // fails; both ways then share the clean-up below.
    if (ok && setjmp(png_jmpbuf(png))) {
        ok = false;
    } else if (ok) {
        png_init_io(png, file);
        png_set_IHDR(png, info, static_cast<png_uint_32>(aWidth), static_cast<png_uint_32>(aHeight), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < aHeight; ++y) {
            // The stride counts bytes, so the row is found through a byte pointer.
            const uint32_t* in =
                reinterpret_cast<const uint32_t*>(reinterpret_cast<const BYTE*>(aPixels) + aStride * y);
            for (int x = 0; x < aWidth; ++x) {
                row[x * 3] = static_cast<BYTE>(in[x] >> 16);
                row[x * 3 + 1] = static_cast<BYTE>(in[x] >> 8);
                row[x * 3 + 2] = static_cast<BYTE>(in[x]);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    png_destroy_write_struct(&png, &info);
    // Closing writes out what is still buffered and can fail on a full disk, so its result counts
    // too.
    if (std::fclose(file) != 0)
        ok = false;
    if (!ok)
        KwGdiNote("writing the picture " + aPath + " failed");
    return ok;
}

bool KwGdiReadPngMemory(const BYTE* aMemory, size_t aSize, int& aWidth, int& aHeight, std::vector<uint32_t>& aPixels,
                        std::vector<BYTE>* aAlpha)
{
    // Only looks at the eight signature bytes; the source below still starts at 0, since libpng
    // reads them again.
    if (aMemory == nullptr || aSize < 8 || png_sig_cmp(aMemory, 0, 8) != 0)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, Silent, Silent);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    CKwPngReadSource src{aMemory, aSize, 0};
    png_set_read_fn(png, &src, ReadFromMemory);
    bool ok = ReadWith(png, info, aWidth, aHeight, aPixels, aAlpha);
    png_destroy_read_struct(&png, &info, nullptr);
    return ok;
}

bool KwGdiReadPng(const std::string& aPath, int& aWidth, int& aHeight, std::vector<uint32_t>& aPixels)
{
    std::vector<BYTE> bytes;
    return KwGdiReadFile(aPath, bytes) && KwGdiReadPngMemory(bytes.data(), bytes.size(), aWidth, aHeight, aPixels);
}

bool KwGdiCapture(HGDIOBJ aObject, int& aWidth, int& aHeight, std::vector<uint32_t>& aPixels)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiObject> o = KwGdiFind(aObject);
    const CKwGdiBitmap* bmp = nullptr;
    RECT part{0, 0, 0, 0};
    if (o && o->m_Kind == EKwGdiKind::Bitmap) {
        bmp = static_cast<CKwGdiBitmap*>(o.get());
    } else if (o && o->m_Kind == EKwGdiKind::Dc) {
        auto& dc = static_cast<CKwGdiDc&>(*o);
        bmp = dc.Target();
        // An empty part stands for the whole bitmap, both for a memory DC and for a view whose
        // visible region is empty.
        if (bmp != nullptr && !dc.m_Memory && dc.m_Visible)
            part = dc.m_Visible->Box();
    }
    if (bmp == nullptr) {
        SetLastError(ERROR_INVALID_HANDLE);
        return false;
    }
    if (KwGdiEmpty(part))
        part = RECT{0, 0, bmp->m_Width, bmp->m_Height};
    // The window may reach past the surface; cutting it here keeps every Get inside the bitmap.
    part = KwGdiIntersect(part, RECT{0, 0, bmp->m_Width, bmp->m_Height});
    aWidth = part.right - part.left;
    aHeight = part.bottom - part.top;
    if (aWidth <= 0 || aHeight <= 0)
        return false;
    aPixels.resize(static_cast<size_t>(aWidth) * aHeight);
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x) {
            uint32_t v = bmp->Get(part.left + x, part.top + y);
            if (bmp->Indexed()) {
                COLORREF c = bmp->ColorOf(v);
                v = (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
                    GetBValue(c);
            }
            aPixels[static_cast<size_t>(y) * aWidth + x] = v;
        }
    return true;
}

BOOL KwPlatformSavePng(HGDIOBJ aObject, const char* aPath)
{
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
    if (aPath == nullptr || !KwGdiCapture(aObject, w, h, pixels))
        return FALSE;
    return KwGdiWritePng(aPath, w, h, pixels.data(), static_cast<size_t>(w) * 4) ? TRUE : FALSE;
}
