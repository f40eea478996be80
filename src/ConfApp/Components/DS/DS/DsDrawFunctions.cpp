/*
 * Helpers over GDI that read and draw device-independent bitmaps held in global memory, and build
 * or cut device bitmaps, masks and cursors. ReadDibHeader, PaletteSize and DrawDib all count
 * colours through DibNumColors, which tells the 12-byte core header from the longer ones by
 * biSize. DrawDib checks a block's layout before StretchDIBits sees its pixels, and widens 24-bit
 * rows into a buffer kept per thread. CreateCursorFromBitmap builds on SplitMaskAndColour, which
 * takes its dimensions from GetBitmapSize. Bitmaps and cursors handed out belong to the caller.
 */
#include "DsDrawFunctions.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__x86_64__)
#include <tmmintrin.h>
#endif

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiImageLists.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwPlatformModules.h"
#include "KwUserClipboard.h"
#include "KwUserImages.h"
#include "KwUserPaint.h"
#include "UNMaskedBlt.h"

namespace {

// Size of a BITMAPCOREHEADER: 16-bit width at offset 4, height at 6 and bit count at 10, followed
// by three-byte colours.
constexpr DWORD kCoreHeader = 12;
constexpr DWORD kRectsPerRegion = 2000;

// Reads the raw bytes because a core header copied into a BITMAPINFOHEADER has its bit count
// inside what that type calls biHeight; biBitCount would be wrong here.
WORD CoreBitCount(const BITMAPINFOHEADER* aHeader)
{
    WORD bits = 0;
    std::memcpy(&bits, reinterpret_cast<const BYTE*>(aHeader) + 10, 2);
    return bits;
}

// Full table size for pixels that are indexes; 0 for other depths, such as 16, 24 and 32, whose
// pixels hold the colour itself.
DWORD ColoursOfBits(WORD aBits)
{
    return aBits == 1 ? 2 : aBits == 4 ? 16 : aBits == 8 ? 256 : 0;
}

// Adds the collected rectangles as one region to aResult and starts anew.
void Flush(std::vector<RECT>& aRects, RECT& aBound, HRGN& aResult)
{
    if (aRects.empty())
        return;
    std::vector<BYTE> data(sizeof(RGNDATAHEADER) + aRects.size() * sizeof(RECT));
    RGNDATAHEADER head{sizeof(RGNDATAHEADER), RDH_RECTANGLES, static_cast<DWORD>(aRects.size()),
                       static_cast<DWORD>(aRects.size() * sizeof(RECT)), aBound};
    std::memcpy(data.data(), &head, sizeof(head));
    std::memcpy(data.data() + sizeof(head), aRects.data(), aRects.size() * sizeof(RECT));
    HRGN part = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), reinterpret_cast<RGNDATA*>(data.data()));
    if (part != nullptr) {
        if (aResult == nullptr) {
            aResult = part;
        } else {
            CombineRgn(aResult, aResult, part, RGN_OR);
            DeleteObject(part);
        }
    }
    aRects.clear();
    aBound = RECT{0, 0, 0, 0};
}

} // namespace

// Copies at most one BITMAPINFOHEADER, leaving zeros where the block is shorter, then fills in an
// absent image size and colour count. A core header is handed back as raw bytes, so its caller
// must test biSize before using the other fields. Rows are padded to four bytes: 10 pixels of 24
// bits are 240 bits, hence 8 words or 32 bytes, and 5 rows give 160. A negative height, meaning
// top-down rows, counts by its absolute value.
BOOL ReadDibHeader(HGLOBAL aDib, BITMAPINFOHEADER* aHeader)
{
    if (aDib == nullptr || aHeader == nullptr)
        return FALSE;
    SIZE_T size = GlobalSize(aDib);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(aDib));
    if (bytes == nullptr)
        return FALSE;
    std::memset(aHeader, 0, sizeof(*aHeader));
    std::memcpy(aHeader, bytes, std::min<SIZE_T>(size, sizeof(*aHeader)));
    GlobalUnlock(aDib);
    if (aHeader->biSize != kCoreHeader) {
        if (aHeader->biSizeImage == 0)
            aHeader->biSizeImage = static_cast<DWORD>(
                ((uint64_t(aHeader->biBitCount) * uint32_t(std::max<LONG>(aHeader->biWidth, 0)) + 31) / 32) *
                uint32_t(std::abs(aHeader->biHeight)) * 4);
        if (aHeader->biClrUsed == 0)
            aHeader->biClrUsed = DibNumColors(aHeader);
    }
    return TRUE;
}

// With 8 bits, a stated count of 16 gives 16, 0 gives the full 256, and 300 is cut to 256. A depth
// without a full size here, such as 24 bits, returns the stated count unchanged.
DWORD DibNumColors(const BITMAPINFOHEADER* aHeader)
{
    if (aHeader == nullptr)
        return 0;
    if (aHeader->biSize == kCoreHeader)
        return ColoursOfBits(CoreBitCount(aHeader));
    DWORD most = ColoursOfBits(aHeader->biBitCount);
    // A count beyond what the bits index is a peer's error: the table is never read past its full size.
    if (aHeader->biClrUsed != 0)
        return most != 0 ? std::min(aHeader->biClrUsed, most) : aHeader->biClrUsed;
    return most;
}

// The table's size in bytes: three per colour after a core header, four otherwise, so 256 colours
// take 768 or 1024. The product is formed in 64 bits and capped, because the count of a deep
// bitmap comes unbounded from its header.
DWORD PaletteSize(const BITMAPINFOHEADER* aHeader)
{
    if (aHeader == nullptr)
        return 0;
    return static_cast<DWORD>(
        std::min<uint64_t>(uint64_t(DibNumColors(aHeader)) * (aHeader->biSize == kCoreHeader ? 3 : 4), 0xFFFFFFFFu));
}

namespace {

// One row of 24-bit pixels as 32-bit values, the fourth byte 0.
void WidenRow(uint32_t* aOut, const BYTE* aIn, uint64_t aWidth)
{
    for (uint64_t x = 0; x < aWidth; ++x, aIn += 3)
        aOut[x] = uint32_t(aIn[0]) | uint32_t(aIn[1]) << 8 | uint32_t(aIn[2]) << 16;
}

#if defined(__x86_64__)
// The same four pixels at a time, each 16-byte read ending inside the row.
__attribute__((target("ssse3"))) void WidenRowSsse3(uint32_t* aOut, const BYTE* aIn, uint64_t aWidth)
{
    // Moves each three-byte pixel into its own four-byte slot; an index of -1 writes a zero byte.
    const __m128i spread = _mm_setr_epi8(0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, -1);
    uint64_t x = 0;
    // A load takes 16 bytes but uses 12, so six pixels (18 bytes) must remain for it to stay in
    // the row. At width 8 one round does pixels 0 to 3, and the plain loop does the last four.
    for (; x + 6 <= aWidth; x += 4, aIn += 12)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(aOut + x),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(aIn)), spread));
    WidenRow(aOut + x, aIn, aWidth - x);
}
#endif

} // namespace

// A null block is not an error: the target is filled by PatBlt with the raster operation.
// Otherwise the result is that of StretchDIBits, or 0 when the block cannot be locked or its
// layout is refused.
int DrawDib(HDC aDc, int aX, int aY, int aWidth, int aHeight, HGLOBAL aDib, int aSrcX, int aSrcY, int aSrcWidth,
            int aSrcHeight, DWORD aRop)
{
    if (aDib == nullptr)
        return PatBlt(aDc, aX, aY, aWidth, aHeight, aRop);
    SIZE_T size = GlobalSize(aDib);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(aDib));
    if (bytes == nullptr)
        return 0;
    int result = 0;
    BITMAPINFOHEADER h{};
    std::memcpy(&h, bytes, std::min<SIZE_T>(size, sizeof(h)));
    // Header, colours and rows must all lie in the block.
    std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
    bool core = h.biSize == kCoreHeader;
    uint64_t width = 0;
    uint64_t height = 0;
    WORD bits = 0;
    if (core && size >= kCoreHeader) {
        WORD w = 0;
        WORD ht = 0;
        std::memcpy(&w, bytes + 4, 2);
        std::memcpy(&ht, bytes + 6, 2);
        width = w;
        height = ht;
        bits = CoreBitCount(&h);
    } else if (!core && h.biSize >= sizeof(h) && size >= h.biSize && h.biWidth > 0) {
        width = uint64_t(h.biWidth);
        // Widened before abs, since the most negative 32-bit height has no positive 32-bit
        // counterpart.
        height = uint64_t(std::abs(int64_t(h.biHeight)));
        bits = h.biBitCount;
    }
    uint64_t palette = uint64_t(DibNumColors(&h)) * (core ? 3 : 4);
    uint64_t headerSize = core ? kCoreHeader : h.biSize;
    // Bytes per row, rounded up to a multiple of four: 5 pixels of 24 bits are 120 bits, which
    // gives 16 bytes.
    uint64_t stride = (width * bits + 31) / 32 * 4;
    // Width and height are still 0 if neither header form was accepted, so such a block fails
    // here. Compressed and bit-field formats are refused as well, because the size check and the
    // widening rely on plain rows of equal length.
    bool fits = width > 0 && height > 0 && bits != 0 && (core || h.biCompression == BI_RGB) &&
                headerSize + palette + stride * height <= size;
    if (fits) {
        auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
        if (core) {
            // A core header is rebuilt as a full one, so both forms reach the same drawing call.
            bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi->bmiHeader.biWidth = static_cast<LONG>(width);
            bi->bmiHeader.biHeight = static_cast<LONG>(height);
            bi->bmiHeader.biPlanes = 1;
            bi->bmiHeader.biBitCount = bits;
            DWORD n = DibNumColors(&h);
            bi->bmiHeader.biClrUsed = n;
            // Blue, green and red stand in the same order in both colour types; the fourth byte
            // keeps the zero that info was filled with.
            for (DWORD i = 0; i < n; ++i)
                std::memcpy(&bi->bmiColors[i], bytes + kCoreHeader + 3 * i, 3);
        } else {
            // Keeps the sign of biHeight, so top-down bitmaps stay top-down. Fields of a longer
            // header beyond this size are dropped, which is why biSize is set anew and the colours
            // are read from the block's own header size.
            std::memcpy(info.data(), bytes, sizeof(BITMAPINFOHEADER));
            bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            // Deep bitmaps' optional tables are skipped over, not used.
            bi->bmiHeader.biClrUsed = bits <= 8 ? DibNumColors(&h) : 0;
            if (bits <= 8)
                std::memcpy(bi->bmiColors, bytes + headerSize, palette);
        }
        const BYTE* pixels = bytes + headerSize + palette;
        // The widened rows of the last page a thread drew stay for the next: a page's worth of fresh memory each
        // time costs more in page faults than the widening itself.
        thread_local std::vector<uint32_t> wide;
        if (bits == 24 && !core) {
            // Rows of 32 bits take the drawing layer's straight path.
            wide.resize(size_t(width) * size_t(height));
#if defined(__x86_64__)
            static const auto s_Widen = __builtin_cpu_supports("ssse3") ? &WidenRowSsse3 : &WidenRow;
#else
            static const auto s_Widen = &WidenRow;
#endif
            // Source rows advance by the padded stride, target rows by the width alone, as 32-bit
            // rows need no padding. Row order is kept, so the height's sign still holds.
            for (uint64_t y = 0; y < height; ++y)
                s_Widen(wide.data() + size_t(width) * y, pixels + stride * y, width);
            bi->bmiHeader.biBitCount = 32;
            // The old value described 24-bit rows; 0 is allowed for uncompressed bitmaps.
            bi->bmiHeader.biSizeImage = 0;
            pixels = reinterpret_cast<const BYTE*>(wide.data());
        }
        result = StretchDIBits(aDc, aX, aY, aWidth, aHeight, aSrcX, aSrcY, aSrcWidth, aSrcHeight, pixels, bi,
                               DIB_RGB_COLORS, aRop);
    }
    // Comes after the drawing, since pixels may still point into the locked block.
    GlobalUnlock(aDib);
    return result;
}

void CopyMapping(HDC aTarget, HDC aSource)
{
    SIZE extent;
    // The mode goes first: setting it resets the extents, and the fixed modes ignore extents set
    // later. Origins are not copied.
    SetMapMode(aTarget, GetMapMode(aSource));
    GetViewportExtEx(aSource, &extent);
    SetViewportExtEx(aTarget, extent.cx, extent.cy, nullptr);
    GetWindowExtEx(aSource, &extent);
    SetWindowExtEx(aTarget, extent.cx, extent.cy, nullptr);
}

void DrawTransparentBitmap(HDC aDc, int aX, int aY, int aWidth, int aHeight, HBITMAP aBitmap, int aSrcX, int aSrcY,
                           COLORREF aTransparent)
{
    // The work contexts take the target's mapping: a page view draws its bitmaps in its own units.
    UNMaskedBlt(aDc, aX, aY, aWidth, aHeight, aBitmap, aSrcX, aSrcY, aTransparent, true);
}

// Fills a triangle pointing down, with its tip at the rectangle's centre. For 0, 0, 13, 26 and
// size 3 the centre is 6, 13, and the corners are 3, 10 and 9, 10 and 6, 13. The colour reaches
// the outline alone: the inside is black, or grey when disabled, where the colour is ignored.
void DrawDropArrow(HDC aDc, int aLeft, int aTop, int aRight, int aBottom, COLORREF aColour, int aSize, BOOL aEnabled)
{
    int cx = (aLeft + aRight) / 2;
    int cy = (aTop + aBottom) / 2;
    POINT points[3] = {{cx - aSize, cy - aSize}, {cx + aSize, cy - aSize}, {cx, cy}};
    HPEN pen = nullptr;
    HGDIOBJ usePen;
    HGDIOBJ useBrush;
    if (aEnabled) {
        // All bits set means no colour of its own; pen then stays null and the stock black pen
        // serves, which must not be deleted below.
        if (aColour != 0xFFFFFFFFu)
            pen = CreatePen(PS_SOLID, 1, aColour);
        usePen = pen != nullptr ? static_cast<HGDIOBJ>(pen) : GetStockObject(BLACK_PEN);
        useBrush = GetStockObject(BLACK_BRUSH);
    } else {
        pen = CreatePen(PS_SOLID, 1, RGB(0x80, 0x80, 0x80));
        usePen = pen;
        useBrush = GetStockObject(GRAY_BRUSH);
    }
    HGDIOBJ oldPen = SelectObject(aDc, usePen);
    HGDIOBJ oldBrush = SelectObject(aDc, useBrush);
    int oldMode = SetPolyFillMode(aDc, WINDING);
    Polygon(aDc, points, 3);
    SetPolyFillMode(aDc, oldMode);
    // The old objects go back first, because a pen still selected into a context cannot be
    // deleted.
    SelectObject(aDc, oldBrush);
    SelectObject(aDc, oldPen);
    if (pen != nullptr)
        DeleteObject(pen);
}

// Runs clockwise from the bottom left: left and top edges in the first colour, right and bottom in
// the second. LineTo leaves out its end point, so the bottom-left pixel keeps the first colour.
// The lines lie on the right and bottom coordinates themselves: for 0, 0, 10, 10 the right edge is
// at x = 10, one past the area FillRect would cover.
void Draw3dFrame(HDC aDc, const RECT* aRect, COLORREF aColour1, COLORREF aColour2)
{
    if (aRect == nullptr)
        return;
    HPEN first = CreatePen(PS_SOLID, 1, aColour1);
    HPEN second = CreatePen(PS_SOLID, 1, aColour2);
    HGDIOBJ old = SelectObject(aDc, first);
    MoveToEx(aDc, aRect->left, aRect->bottom, nullptr);
    LineTo(aDc, aRect->left, aRect->top);
    LineTo(aDc, aRect->right, aRect->top);
    SelectObject(aDc, second);
    LineTo(aDc, aRect->right, aRect->bottom);
    LineTo(aDc, aRect->left, aRect->bottom);
    SelectObject(aDc, old);
    DeleteObject(first);
    DeleteObject(second);
}

HBITMAP ImageListIconToBitmap(HIMAGELIST aList, int aIndex, COLORREF aBackground)
{
    int w = 0;
    int h = 0;
    if (!ImageList_GetIconSize(aList, &w, &h) || w <= 0 || h <= 0)
        return nullptr;
    HDC screen = GetDC(nullptr);
    // Made from the screen context: a new memory context holds a monochrome bitmap, and one
    // compatible with it would lose the colours.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    HBRUSH back = CreateSolidBrush(aBackground);
    RECT all{0, 0, w, h};
    FillRect(dc, &all, back);
    DeleteObject(back);
    ImageList_Draw(aList, aIndex, dc, 0, 0, ILD_NORMAL);
    // Deselected before it is returned, since a bitmap can be selected into one context at a time.
    SelectObject(dc, old);
    DeleteDC(dc);
    return bitmap;
}

// A null or unreadable bitmap gives 0 x 0, so callers get a defined size without checking the
// handle first.
void GetBitmapSize(HBITMAP aBitmap, SIZE* aSize)
{
    if (aSize == nullptr)
        return;
    *aSize = SIZE{0, 0};
    BITMAP bm{};
    if (aBitmap != nullptr && GetObjectA(aBitmap, sizeof(bm), &bm) != 0)
        *aSize = SIZE{bm.bmWidth, bm.bmHeight};
}

// Produces the pair that icons are drawn from: the mask is white and the colour bitmap black where
// a pixel equals aTransparent exactly; elsewhere the mask is black and the colour is kept. Each
// pixel costs several GDI calls, which suits cursor-sized pictures. A result whose pointer is null
// is deleted instead of handed out.
void SplitMaskAndColour(HBITMAP aBitmap, COLORREF aTransparent, HBITMAP* aMask, HBITMAP* aColour)
{
    SIZE size;
    GetBitmapSize(aBitmap, &size);
    HDC screen = GetDC(nullptr);
    HBITMAP mask = CreateCompatibleBitmap(screen, size.cx, size.cy);
    HBITMAP colour = CreateCompatibleBitmap(screen, size.cx, size.cy);
    HDC from = CreateCompatibleDC(screen);
    HDC toMask = CreateCompatibleDC(screen);
    HDC toColour = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    HGDIOBJ o1 = SelectObject(from, aBitmap);
    HGDIOBJ o2 = SelectObject(toMask, mask);
    HGDIOBJ o3 = SelectObject(toColour, colour);
    for (LONG y = 0; y < size.cy; ++y)
        for (LONG x = 0; x < size.cx; ++x) {
            COLORREF c = GetPixel(from, x, y);
            bool clear = c == aTransparent;
            SetPixel(toMask, x, y, clear ? RGB(255, 255, 255) : RGB(0, 0, 0));
            SetPixel(toColour, x, y, clear ? RGB(0, 0, 0) : c);
        }
    SelectObject(from, o1);
    SelectObject(toMask, o2);
    SelectObject(toColour, o3);
    DeleteDC(from);
    DeleteDC(toMask);
    DeleteDC(toColour);
    if (aMask != nullptr)
        *aMask = mask;
    else
        DeleteObject(mask);
    if (aColour != nullptr)
        *aColour = colour;
    else
        DeleteObject(colour);
}

HCURSOR CreateCursorFromBitmap(HBITMAP aBitmap, DWORD aHotX, DWORD aHotY, COLORREF aTransparent)
{
    if (aBitmap == nullptr)
        return nullptr;
    HBITMAP mask = nullptr;
    HBITMAP colour = nullptr;
    SplitMaskAndColour(aBitmap, aTransparent, &mask, &colour);
    HCURSOR cursor = nullptr;
    if (mask != nullptr && colour != nullptr) {
        // FALSE marks a cursor rather than an icon, which is what makes the hot spot count.
        ICONINFO info{FALSE, aHotX, aHotY, mask, colour};
        cursor = CreateIconIndirect(&info);
    }
    // CreateIconIndirect copies both bitmaps, so these go whether or not it succeeded.
    if (mask != nullptr)
        DeleteObject(mask);
    if (colour != nullptr)
        DeleteObject(colour);
    return cursor;
}

// Condenses platform and version into a small code, 0 meaning unrecognised. On the older platform
// 4.0, 4.10 and 4.90 give 3, 4 and 5. On NT anything up to 4 gives 2; 5.0, 5.1 and 5.2 give 6, 7
// and 8; any 6.x gives 9, and higher majors give 0.
int GetOSVersionCode()
{
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    bool extended = GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)) != FALSE;
    if (!extended) {
        // The size field tells GetVersionExA which structure it got, so a system that refuses the
        // extended one is asked again with the basic size.
        ex = OSVERSIONINFOEXA{};
        ex.dwOSVersionInfoSize = sizeof(OSVERSIONINFOA);
        if (!GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&ex)))
            return 0;
    }
    DWORD major = ex.dwMajorVersion;
    DWORD minor = ex.dwMinorVersion;
    if (ex.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS) {
        if (major != 4)
            return 0;
        return minor == 0 ? 3 : minor == 10 ? 4 : minor == 90 ? 5 : 0;
    }
    if (ex.dwPlatformId != VER_PLATFORM_WIN32_NT)
        return 0;
    if (major <= 4)
        return 2;
    // 5.1 is recognised only if the extended query worked; after the fallback it gives 0.
    if (major == 5)
        return minor == 0 ? 6 : minor == 2 ? 8 : (minor == 1 && extended) ? 7 : 0;
    return major == 6 ? 9 : 0;
}

// Right and bottom are exclusive edges, not a width and height: 2, 0, 10, 8 copies 8 x 8 pixels.
// An empty or reversed rectangle gives null. The source must not be selected into another context
// during the call.
HBITMAP CopyBitmapRect(HBITMAP aBitmap, int aLeft, int aTop, int aRight, int aBottom)
{
    if (aBitmap == nullptr || aRight <= aLeft || aBottom <= aTop)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HBITMAP copy = CreateCompatibleBitmap(screen, aRight - aLeft, aBottom - aTop);
    HDC target = CreateCompatibleDC(screen);
    HDC source = CreateCompatibleDC(screen);
    if (copy != nullptr && target != nullptr && source != nullptr) {
        HGDIOBJ oldTarget = SelectObject(target, copy);
        HGDIOBJ oldSource = SelectObject(source, aBitmap);
        BitBlt(target, 0, 0, aRight - aLeft, aBottom - aTop, source, aLeft, aTop, SRCCOPY);
        SelectObject(source, oldSource);
        SelectObject(target, oldTarget);
    }
    DeleteDC(source);
    DeleteDC(target);
    ReleaseDC(nullptr, screen);
    return copy;
}
