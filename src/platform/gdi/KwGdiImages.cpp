/*
 * Turns the bytes of a BMP or ICO file into bitmap objects and hands them out as handles. Both
 * formats meet in ReadDib, which rewrites whatever header it finds as a 40-byte one, finds masks,
 * colour table and pixels behind it, and copies the rows into a new store. BMP input passes its
 * pixel offset along; icon input first picks a directory entry, tries it as PNG and only then as a
 * DIB, and builds a colour bitmap and a mask from the result. Offsets and sizes come from the
 * file, so they are compared with the bytes left before they are used. Both readers hold the GDI
 * lock for their whole run.
 */
#include "KwGdiImages.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "KwGdiPng.h"
#include "internal/KwGdiDib.h"
#include "internal/KwGdiInternal.h"

namespace {

// Reads a T at a byte offset, and leaves aOut untouched when fewer than sizeof(T) bytes remain
// there. With 10 bytes of data a DWORD at offset 8 is refused, since 2 bytes are left and 4 are
// needed.
template <class T>
bool ReadAt(const BYTE* aData, size_t aSize, size_t aAt, T& aOut)
{
    // The offset is tested first, because aSize - aAt would wrap to a huge value if aAt were
    // larger.
    if (aAt > aSize || aSize - aAt < sizeof(T))
        return false;
    // Copied rather than cast, as fields in a file need not lie on an aligned address.
    std::memcpy(&aOut, aData + aAt, sizeof(T));
    return true;
}

// Run-length coded 8- or 4-bit pixels (bottom-up rows) into plain rows of aStride bytes; false for a damaged
// stream. Pixels the stream skips stay index 0.
bool DecodeRle(const BYTE* aIn, size_t aSize, int aBpp, int aWidth, int aHeight, size_t aStride,
               std::vector<BYTE>& aOut)
{
    // The zero fill is what gives skipped pixels their index 0.
    aOut.assign(aStride * static_cast<size_t>(aHeight), 0);
    // Pixels outside the picture are dropped here, so runs and jumps may carry x past the row
    // without writing anything. At 4 bits the even x takes the high half of the byte and the odd x
    // the low half, each leaving its neighbour alone.
    auto put = [&](int aX, int aY, BYTE aIndex) {
        if (aX < 0 || aX >= aWidth || aY < 0 || aY >= aHeight)
            return;
        BYTE* row = aOut.data() + aStride * static_cast<size_t>(aY);
        if (aBpp == 8)
            row[aX] = aIndex;
        else
            row[aX >> 1] = (aX & 1) ? static_cast<BYTE>((row[aX >> 1] & 0xF0) | (aIndex & 0x0F))
                                    : static_cast<BYTE>((row[aX >> 1] & 0x0F) | (aIndex << 4));
    };
    size_t at = 0;
    int x = 0;
    int y = 0;
    // Codes come in pairs of bytes; a single byte left at the end is ignored.
    while (at + 2 <= aSize) {
        BYTE count = aIn[at];
        BYTE value = aIn[at + 1];
        at += 2;
        if (count > 0) {
            // A run repeats its value count times. At 4 bits the value holds two indices used in
            // turn: count 5 with value 0xA3 gives A, 3, A, 3, A.
            for (int i = 0; i < count; ++i, ++x)
                put(x, y, aBpp == 8 ? value : ((i & 1) ? (value & 0x0F) : (value >> 4)));
            continue;
        }
        // A zero count is an escape: 0 ends the row, 1 ends the picture, 2 moves right and down by
        // the next two bytes, and anything from 3 up is that many literal pixels.
        if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (at + 2 > aSize)
                return false;
            x += aIn[at];
            y += aIn[at + 1];
            at += 2;
        } else {
            // Literal 4-bit pixels share bytes, so 5 of them take 3.
            size_t bytes = aBpp == 8 ? value : (value + 1u) / 2u;
            if (bytes > aSize - at)
                return false;
            for (int i = 0; i < value; ++i, ++x)
                put(x, y, aBpp == 8 ? aIn[at + i] : ((i & 1) ? (aIn[at + i / 2] & 0x0F) : (aIn[at + i / 2] >> 4)));
            // Literal data is padded to an even length, 3 bytes becoming 4. Only the unpadded
            // length was checked, so a stream may stop before its last pad byte; at then passes
            // aSize by one and the loop ends.
            at += (bytes + 1u) & ~static_cast<size_t>(1);
        }
        // y may equal aHeight, because the last row can have its own end-of-row code. Anything
        // further means the stream describes more rows than the header.
        if (y > aHeight)
            return false;
    }
    // A stream without its end mark is still the pixels it gave.
    return true;
}

// A packed DIB (header, masks, colour table, bits at aBitsAt or right after the table) into a new store.
// aRows: the rows the image has (an icon's header counts its mask too).
std::shared_ptr<CKwGdiBitmap> ReadDib(const BYTE* aData, size_t aSize, size_t aBitsAt, bool aIcon,
                                      std::vector<BYTE>* aMaskBits, int* aMaskStride)
{
    DWORD headerSize = 0;
    if (!ReadAt(aData, aSize, 0, headerSize))
        return nullptr;
    // The header as the 40-byte form, whatever the file carries; masks and table copied after it.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 12 + 256 * sizeof(RGBQUAD), 0);
    // The layout is fixed: 40 bytes of header, then 12 bytes of masks if there are any, then up to
    // 256 four-byte colours. The colour table starts at byte 40 when there are no masks.
    auto* h = reinterpret_cast<BITMAPINFOHEADER*>(info.data());
    size_t tableAt = 0;
    int entrySize = 4;
    // The 12-byte header has 16-bit unsigned sizes, so its height is never negative and its rows
    // are bottom-up. Its colour entries are 3 bytes long instead of 4.
    if (headerSize == 12) {
        WORD w, hh, planes, bpp;
        if (!ReadAt(aData, aSize, 4, w) || !ReadAt(aData, aSize, 6, hh) || !ReadAt(aData, aSize, 8, planes) ||
            !ReadAt(aData, aSize, 10, bpp))
            return nullptr;
        h->biWidth = w;
        h->biHeight = hh;
        h->biPlanes = planes;
        h->biBitCount = bpp;
        tableAt = 12;
        entrySize = 3;
    } else if (headerSize == 40 || headerSize == 52 || headerSize == 56 || headerSize == 64 || headerSize == 108 ||
               headerSize == 124) {
        if (aSize < headerSize) {
            KwGdiNote("a picture's header runs past its end");
            return nullptr;
        }
        std::memcpy(h, aData, sizeof(BITMAPINFOHEADER));
        tableAt = headerSize;
        // Headers of 52 bytes and more hold the masks inside, at byte 40. After a 40-byte header
        // they follow as 12 separate bytes, which pushes the colour table to byte 52.
        if (h->biCompression == BI_BITFIELDS) {
            if (headerSize >= 52) {
                std::memcpy(info.data() + 40, aData + 40, 12);
            } else {
                if (aSize - tableAt < 12)
                    return nullptr;
                std::memcpy(info.data() + 40, aData + tableAt, 12);
                tableAt += 12;
            }
        }
    } else {
        KwGdiNote("a picture with a header of " + std::to_string(headerSize) + " bytes was refused");
        return nullptr;
    }
    // Whatever a longer header held beyond its first 40 bytes, masks aside, is not carried over,
    // so the size must say 40.
    h->biSize = sizeof(BITMAPINFOHEADER);
    // An icon's height counts colour rows and mask rows together: a 32x32 image says 64.
    if (aIcon)
        h->biHeight /= 2;
    // Run-length coding: 8 bits (1) and 4 bits (2), bottom-up rows only.
    DWORD rle = 0;
    if ((h->biCompression == 1 && h->biBitCount == 8) || (h->biCompression == 2 && h->biBitCount == 4)) {
        if (h->biHeight < 0) {
            KwGdiNote("a run-length coded picture stored top-down was refused");
            return nullptr;
        }
        rle = h->biCompression;
        // The view opened below describes the rows after decoding, which are plain ones; rle
        // remembers that the input is still coded.
        h->biCompression = BI_RGB;
    }
    int colors = 0;
    if (h->biBitCount <= 8 && h->biBitCount > 0) {
        // A count of 0, or one as large as the depth allows or larger, means the full table: a
        // 4-bit picture with biClrUsed 0 or 20 gets 16 colours.
        colors = h->biClrUsed != 0 && h->biClrUsed < (1u << h->biBitCount) ? static_cast<int>(h->biClrUsed)
                                                                           : (1 << h->biBitCount);
        // Dividing the bytes left avoids a product that might overflow, and the comparison before
        // it keeps the subtraction from wrapping.
        if (aSize < tableAt || (aSize - tableAt) / entrySize < static_cast<size_t>(colors)) {
            KwGdiNote("a picture's colour table runs past its end");
            return nullptr;
        }
        BYTE* table = info.data() + 40 + (h->biCompression == BI_BITFIELDS ? 12 : 0);
        // Entries of 3 or 4 bytes both become four-byte ones in the same blue, green, red order,
        // with the last byte cleared.
        for (int i = 0; i < colors; ++i) {
            const BYTE* e = aData + tableAt + static_cast<size_t>(i) * entrySize;
            table[i * 4] = e[0];
            table[i * 4 + 1] = e[1];
            table[i * 4 + 2] = e[2];
            table[i * 4 + 3] = 0;
        }
        h->biClrUsed = static_cast<DWORD>(colors);
    }
    CKwGdiDibView view;
    if (!view.Open(reinterpret_cast<BITMAPINFO*>(info.data()), DIB_RGB_COLORS))
        return nullptr;
    // An offset of 0 stands for pixels right after the table. For an 8-bit picture with a 40-byte
    // header and 256 colours that is 40 + 1024 = 1064.
    size_t bitsAt = aBitsAt != 0 ? aBitsAt : tableAt + static_cast<size_t>(colors) * entrySize;
    std::vector<BYTE> decoded;
    if (bitsAt > aSize) {
        KwGdiNote("a picture's pixels lie past its end");
        return nullptr;
    }
    if (rle != 0) {
        // Run-length coding lets a few bytes stand for a picture of any size: beyond this bound it is refused, not
        // allocated.
        constexpr size_t kRleDecodedMax = size_t{64} << 20;
        if (view.m_Stride * static_cast<size_t>(view.m_Height) > kRleDecodedMax) {
            KwGdiNote("a run-length coded picture of " + std::to_string(view.m_Width) + "x" +
                      std::to_string(view.m_Height) + " is too large");
            return nullptr;
        }
        if (!DecodeRle(aData + bitsAt, aSize - bitsAt, view.m_Bpp, view.m_Width, view.m_Height, view.m_Stride,
                       decoded)) {
            KwGdiNote("a picture's run-length coded pixels are damaged");
            return nullptr;
        }
    } else if (aSize - bitsAt < view.ImageSize()) {
        KwGdiNote("a picture's pixels run past its end");
        return nullptr;
    }
    // 16-bit pixels and 32-bit ones with masks of their own are converted; the rest are copied as they stand.
    const bool convert =
        view.m_Bpp == 16 || (view.m_Bpp == 32 && (view.m_Masks[0] != 0x00FF0000 || view.m_Masks[1] != 0x0000FF00 ||
                                                  view.m_Masks[2] != 0x000000FF));
    int bpp = convert ? 32 : view.m_Bpp;
    auto bmp = KwGdiNewBitmap(view.m_Width, view.m_Height, bpp, view.m_TopDown);
    if (!bmp)
        return nullptr;
    bmp->m_IsDib = true;
    if (bmp->Indexed()) {
        // The table gets all 2^bpp entries even if the file gave fewer, so each index a pixel can
        // hold has a colour; those the file left out are black.
        bmp->m_Colors.assign(static_cast<size_t>(1) << bpp, RGBQUAD{0, 0, 0, 0});
        std::copy(view.m_Colors.begin(), view.m_Colors.end(), bmp->m_Colors.begin());
    }
    const BYTE* bits = rle != 0 ? decoded.data() : aData + bitsAt;
    for (int i = 0; i < view.m_Height; ++i) {
        const BYTE* in = bits + view.m_Stride * i;
        // Stored row i is image row i for top-down files, row (height - 1 - i) for bottom-up ones; the store keeps
        // the same order, so its raw rows match.
        BYTE* out = bmp->m_Bits + static_cast<size_t>(bmp->m_Stride) * i;
        if (!convert) {
            // A whole row goes over at once, which relies on the store's stride for this width and
            // depth being no shorter than the view's.
            std::memcpy(out, in, view.m_Stride);
        } else {
            for (int x = 0; x < view.m_Width; ++x) {
                COLORREF c = view.Read(in, x);
                // COLORREF has red in its lowest byte, while a 32-bit pixel has blue there, so the
                // channels are put together anew.
                reinterpret_cast<uint32_t*>(out)[x] = (static_cast<uint32_t>(GetRValue(c)) << 16) |
                                                      (static_cast<uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
            }
        }
    }
    if (aMaskBits != nullptr) {
        // Mask rows hold one bit per pixel and are padded to 4 bytes: 33 pixels give (33 + 31) /
        // 32 * 4 = 8 bytes.
        size_t maskStride = static_cast<size_t>((view.m_Width + 31) / 32) * 4;
        size_t maskAt = bitsAt + view.ImageSize();
        *aMaskStride = static_cast<int>(maskStride);
        // A mask that is missing or cut short does not fail the picture. The vector is left empty,
        // and KwPlatformReadIco then works out transparency without it.
        if (maskAt <= aSize && aSize - maskAt >= maskStride * view.m_Height)
            aMaskBits->assign(aData + maskAt, aData + maskAt + maskStride * view.m_Height);
        else
            aMaskBits->clear();
    }
    return bmp;
}

} // namespace

// Checks the file header, has ReadDib decode the rest and registers the bitmap under a new handle.
// A refusal returns null with ERROR_INVALID_PARAMETER as the last error.
HBITMAP KwPlatformReadBmp(const BYTE* aData, size_t aSize)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    BITMAPFILEHEADER file;
    if (aData == nullptr || !ReadAt(aData, aSize, 0, file) || file.bfType != 0x4D42) {
        KwGdiNote("a picture without the BMP file header was refused");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const BYTE* dib = aData + sizeof(BITMAPFILEHEADER);
    size_t dibSize = aSize - sizeof(BITMAPFILEHEADER);
    // The lower bound keeps the subtraction below from wrapping. The file counts this offset from
    // its own start and ReadDib from the DIB header, so 54 becomes 40.
    if (file.bfOffBits < sizeof(BITMAPFILEHEADER) || file.bfOffBits > aSize) {
        KwGdiNote("a BMP file's pixel offset lies outside it");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bmp = ReadDib(dib, dibSize, file.bfOffBits - sizeof(BITMAPFILEHEADER), false, nullptr, nullptr);
    if (!bmp) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return static_cast<HBITMAP>(KwGdiAdd(bmp));
}

// A null path or a file that cannot be read sets ERROR_FILE_NOT_FOUND, whereas bad contents give
// the error of KwPlatformReadBmp.
HBITMAP KwPlatformLoadBmpFile(const char* aPath)
{
    std::vector<BYTE> bytes;
    if (aPath == nullptr || !KwGdiReadFile(aPath, bytes)) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    return KwPlatformReadBmp(bytes.data(), bytes.size());
}

// Picks one directory entry, brings it to 32-bit pixels in top-down order with optional alpha,
// then writes colour and mask in a single pass. Either output pointer may be null.
BOOL KwPlatformReadIco(const BYTE* aData, size_t aSize, int aWidth, int aHeight, HBITMAP* aColor, HBITMAP* aMask)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    // Cleared before any check, so a caller sees null handles after each kind of failure.
    if (aColor != nullptr)
        *aColor = nullptr;
    if (aMask != nullptr)
        *aMask = nullptr;
    // The directory starts with three WORDs, followed by 16-byte entries from byte 6 on. Types 1
    // and 2 are both accepted and read alike.
    WORD reserved = 1, type = 0, count = 0;
    if (aData == nullptr || !ReadAt(aData, aSize, 0, reserved) || !ReadAt(aData, aSize, 2, type) ||
        !ReadAt(aData, aSize, 4, count) || reserved != 0 || (type != 1 && type != 2) || count == 0) {
        KwGdiNote("an icon file without its directory was refused");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    int best = -1;
    long bestScore = 0;
    for (int i = 0; i < count; ++i) {
        BYTE wh[2];
        if (!ReadAt(aData, aSize, 6 + static_cast<size_t>(i) * 16, wh)) {
            KwGdiNote("an icon directory runs past its file");
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        // A size byte cannot hold 256, so 0 stands for it.
        int w = wh[0] == 0 ? 256 : wh[0];
        int h = wh[1] == 0 ? 256 : wh[1];
        // The score is the distance in width plus that in height, with the width standing in for a
        // height not given. For a wanted 32x32, entries of 16x16 and 48x48 both score 32, and the
        // earlier one wins because only a smaller score replaces it. Without a width every score
        // is 0 and the first entry stays.
        long score = aWidth <= 0 ? 0 : std::abs(w - aWidth) + std::abs(h - (aHeight > 0 ? aHeight : aWidth));
        if (best < 0 || score < bestScore) {
            best = i;
            bestScore = score;
        }
    }
    // If an entry is cut off before these fields, they keep the value 0.
    DWORD size = 0, offset = 0;
    ReadAt(aData, aSize, 6 + static_cast<size_t>(best) * 16 + 8, size);
    ReadAt(aData, aSize, 6 + static_cast<size_t>(best) * 16 + 12, offset);
    if (offset > aSize || size > aSize - offset) {
        KwGdiNote("an icon image lies outside its file");
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const BYTE* img = aData + offset;
    int w = 0;
    int h = 0;
    std::vector<uint32_t> pixels;
    std::vector<BYTE> alpha;
    std::vector<BYTE> maskBits;
    int maskStride = 0;
    bool topDown = true;
    // A PNG image has no separate mask, so its transparency comes from alpha alone.
    if (KwGdiReadPngMemory(img, size, w, h, pixels, &alpha)) {
        maskBits.clear();
    } else {
        auto dib = ReadDib(img, size, 0, true, &maskBits, &maskStride);
        if (!dib) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
        }
        w = dib->m_Width;
        h = dib->m_Height;
        topDown = dib->m_TopDown;
        pixels.resize(static_cast<size_t>(w) * h);
        // Only 32-bit images have a fourth byte to take alpha from. For other depths the vector
        // stays empty, which later counts as opaque.
        if (dib->m_Bpp == 32)
            alpha.resize(pixels.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint32_t v = dib->Get(x, y);
                if (dib->Indexed()) {
                    COLORREF c = dib->ColorOf(v);
                    v = (static_cast<uint32_t>(GetRValue(c)) << 16) | (static_cast<uint32_t>(GetGValue(c)) << 8) |
                        GetBValue(c);
                }
                pixels[static_cast<size_t>(y) * w + x] = v;
                if (dib->m_Bpp == 32)
                    alpha[static_cast<size_t>(y) * w + x] = dib->Row(y)[x * 4 + 3];
            }
    }
    auto colour = KwGdiNewBitmap(w, h, 32, true);
    auto mask = KwGdiNewBitmap(w, h, 1, true);
    if (!colour || !mask)
        return FALSE;
    colour->m_IsDib = true;
    bool maskEmpty = true;
    // Stays true both for a mask of zeros and for no mask at all; the test below tells the two
    // apart.
    for (BYTE b : maskBits)
        maskEmpty = maskEmpty && b == 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = static_cast<size_t>(y) * w + x;
            BYTE a = alpha.empty() ? 255 : alpha[i];
            // Keep the alpha in the fourth byte for callers that blend.
            reinterpret_cast<uint32_t*>(colour->Row(y))[x] = pixels[i] | (static_cast<uint32_t>(a) << 24);
            bool transparent;
            // The file's mask decides unless it is all zeros and alpha exists, in which case
            // pixels with alpha 0 are the transparent ones. An all-zero mask without alpha is
            // still used and makes everything opaque.
            if (!maskBits.empty() && !(maskEmpty && !alpha.empty())) {
                // Mask rows lie in the file's order, so for a bottom-up image 32 rows high, image
                // row 0 is mask row 31.
                int row = topDown ? y : h - 1 - y;
                // The leftmost pixel is the highest bit: x = 10 is byte 1, bit 5.
                transparent = (maskBits[static_cast<size_t>(row) * maskStride + (x >> 3)] >> (7 - (x & 7))) & 1;
            } else {
                transparent = a == 0;
            }
            mask->Set(x, y, transparent ? 1u : 0u);
        }
    // A bitmap gets a handle only if the caller asked for it; otherwise it is released when the
    // function returns.
    if (aColor != nullptr)
        *aColor = static_cast<HBITMAP>(KwGdiAdd(colour));
    if (aMask != nullptr)
        *aMask = static_cast<HBITMAP>(KwGdiAdd(mask));
    return TRUE;
}
