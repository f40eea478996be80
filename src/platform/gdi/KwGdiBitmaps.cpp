/*
 * Creates, resizes, reads and writes GDI bitmaps held in process memory, and moves pixels between
 * them and DIBs supplied by callers. A bitmap stores raw values, palette indexes up to 8 bits and
 * 0x00RRGGBB above, and a COLORREF is the common form between formats: Read, ValueOf, Set on the
 * way in, and Get, ColorOf, Write on the way out. CKwGdiDibView checks and parses a BITMAPINFO,
 * and its Open must succeed before Read or Write is used. The API functions take one recursive
 * lock first, so they may call one another, and new bitmaps become handles through KwGdiAdd. Pixel
 * stores live on the heap or in a mapping depending on size, and bytes added by a resize start as
 * zero.
 */
#include "KwGdiBitmaps.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

#include "KwGdiObjects.h"
#include "internal/KwGdiDib.h"
#include "internal/KwGdiInternal.h"

namespace {

// The largest store the layer makes: keeps width x height x 4 well inside memory and int arithmetic.
constexpr long long kMaxPixels = 1LL << 28;

// The table a bitmap gets when no other is given. Depths above 8 bits yield an empty vector, which
// CreateCompatibleBitmap takes as having no table to copy.
std::vector<RGBQUAD> DefaultColors(int aBpp)
{
    std::vector<RGBQUAD> colors;
    if (aBpp == 1) {
        colors = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
    } else if (aBpp == 4) {
        static const BYTE kVga[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                         {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                         {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                         {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
        // The rows list red, green, blue while RGBQUAD begins with blue, hence c[2] first: {128,
        // 0, 0} becomes an entry with rgbRed 128.
        for (const auto& c : kVga)
            colors.push_back(RGBQUAD{c[2], c[1], c[0], 0});
    } else if (aBpp == 8) {
        // A grey ramp, so an index equals its own brightness.
        for (int i = 0; i < 256; ++i)
            colors.push_back(RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i), static_cast<BYTE>(i), 0});
    }
    return colors;
}

// A bitmap of the DC's format: the selected bitmap's for a memory DC, 32 bits for a view.
struct CKwFormat
{
    int m_Bpp = 32;
    std::vector<RGBQUAD> m_Colors;
};
// The colours are copied, so a bitmap made from this format does not follow later changes to the
// selected bitmap's table. A null DC, an unknown one or one without a target gives 32 bits and no
// colours.
CKwFormat DcFormat(HDC aDc)
{
    CKwFormat f;
    if (aDc == nullptr)
        return f;
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    if (dc && dc->Target() != nullptr) {
        f.m_Bpp = dc->Target()->m_Bpp;
        f.m_Colors = dc->Target()->m_Colors;
    }
    return f;
}

// Number of table entries behind a DIB header. At 8 bits, biClrUsed 16 gives 16, while 0 or 300
// gives the full 256; above 8 bits there is no table to read.
int CountColors(const BITMAPINFOHEADER& aHeader)
{
    if (aHeader.biBitCount > 8)
        return 0;
    int full = 1 << aHeader.biBitCount;
    return aHeader.biClrUsed != 0 && static_cast<int>(aHeader.biClrUsed) < full ? static_cast<int>(aHeader.biClrUsed)
                                                                                : full;
}

} // namespace

// Returns the stored value, not a colour; ColorOf translates it. Coordinates are not checked here,
// so callers must stay inside the bitmap.
uint32_t CKwGdiBitmap::Get(int aX, int aY) const
{
    const BYTE* row = Row(aY);
    switch (m_Bpp) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 reads byte 1 and shifts it right by 5.
        return (row[aX >> 3] >> (7 - (aX & 7))) & 1u;
    case 4:
        // The even pixel sits in the high half of the byte: x = 4 and x = 5 share byte 2, high
        // half first.
        return (aX & 1) ? (row[aX >> 1] & 0x0Fu) : (row[aX >> 1] >> 4);
    case 8:
        return row[aX];
    case 24: {
        const BYTE* p = row + aX * 3;
        // Memory order is blue, green, red, so this builds 0x00RRGGBB, the same form the 32-bit
        // case returns.
        return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
    }
    default:
        // The fourth byte may hold anything a caller wrote through the bits pointer, so it is
        // masked off.
        return reinterpret_cast<const uint32_t*>(row)[aX] & 0x00FFFFFFu;
    }
}

namespace {

// From this size a store is a mapping of its own (a 1024x768 surface is 3 MiB).
constexpr size_t kMappedStore = size_t(1) << 21;
constexpr size_t kHugePage = size_t(1) << 21;

// Rounds up to whole 2 MiB units, which works by masking because kHugePage is a power of two. A
// 1024x768 store of 3145744 bytes becomes 4194304, and the slack lets it grow later without a
// remap.
size_t MappedSize(size_t aSize)
{
    return (aSize + kHugePage - 1) & ~(kHugePage - 1);
}

// Returns null on failure; resize turns that into std::bad_alloc.
BYTE* MapStore(size_t aMapped)
{
    // Anonymous pages read as zero, so resize need not clear a new mapping.
    void* p = ::mmap(nullptr, aMapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        return nullptr;
    // Advice only: without huge pages the store works the same.
    ::madvise(p, aMapped, MADV_HUGEPAGE);
    return static_cast<BYTE*>(p);
}

// Zeroes [aFrom, aTo) of a mapping: whole pages go back to the kernel, which gives them again zeroed when they are
// next touched, so a large cleared part costs no writes now.
void ZeroMapped(BYTE* aData, size_t aFrom, size_t aTo)
{
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // The start is rounded up and the end down, to touch only pages wholly inside the range. With
    // 4096-byte pages, 5000 to 20000 gives first 8192 and last 16384.
    const size_t first = (aFrom + page - 1) & ~(page - 1);
    const size_t last = aTo & ~(page - 1);
    // Without a whole page in the range, or when the kernel refuses, the range is cleared by
    // writing.
    if (first >= last || ::madvise(aData + first, last - first, MADV_DONTNEED) != 0) {
        std::memset(aData + aFrom, 0, aTo - aFrom);
        return;
    }
    // The partial pages at both ends are written by hand, because the first may also hold bytes
    // before aFrom that must survive.
    std::memset(aData + aFrom, 0, first - aFrom);
    std::memset(aData + last, 0, aTo - last);
}

} // namespace

// m_Mapped is nonzero only for a mapping, and so decides between munmap and free. The cleared
// fields leave an empty store on which another call does nothing.
void CKwGdiPixelMemory::Release()
{
    if (m_Mapped != 0)
        ::munmap(m_Data, m_Mapped);
    else
        std::free(m_Data);
    m_Data = nullptr;
    m_Size = 0;
    m_Mapped = 0;
}

// Keeps the first bytes up to the smaller of both sizes and zeroes what is added. The data may
// move, so pointers taken earlier must be fetched again. A mapping stays one even when shrunk
// below kMappedStore; only size 0 gives it up.
void CKwGdiPixelMemory::resize(size_t aSize)
{
    // After the release, control falls through to the heap path below, which leaves a small
    // allocation and a size of 0.
    if (m_Mapped != 0 && aSize == 0) {
        Release();
    }
    if (m_Mapped != 0) {
        if (aSize > m_Mapped) {
            const size_t mapped = MappedSize(aSize);
            // Moves pages instead of copying bytes. On failure the old mapping and the fields are
            // unchanged, so the store is still usable after the throw.
            void* p = ::mremap(m_Data, m_Mapped, mapped, MREMAP_MAYMOVE);
            if (p == MAP_FAILED)
                throw std::bad_alloc();
            m_Data = static_cast<BYTE*>(p);
            m_Mapped = mapped;
        }
        // Bytes past m_Size may still hold pixels from before a shrink, so growing within the
        // mapping has to clear them too.
        if (aSize > m_Size)
            ZeroMapped(m_Data, m_Size, aSize);
        m_Size = aSize;
        return;
    }
    // Only heap stores get here. Size 0 counts as new, so nothing is copied from it.
    if (m_Size == 0 || aSize >= kMappedStore) {
        // A new store, or one that grows into a mapping: fresh zeroed memory, the old bytes copied.
        BYTE* p = nullptr;
        size_t mapped = 0;
        if (aSize >= kMappedStore) {
            mapped = MappedSize(aSize);
            p = MapStore(mapped);
        } else {
            // At least one byte is asked for, because calloc may return null for zero bytes and
            // that would look like a failed allocation.
            p = static_cast<BYTE*>(std::calloc(aSize == 0 ? 1 : aSize, 1));
        }
        if (p == nullptr)
            throw std::bad_alloc();
        // The copy must come before Release, which frees the source.
        if (m_Size != 0)
            std::memcpy(p, m_Data, std::min(m_Size, aSize));
        Release();
        m_Data = p;
        m_Mapped = mapped;
    } else if (aSize != m_Size) {
        // realloc leaves the old block alone when it fails, so the store survives the throw. One
        // byte stands in for zero, since a zero-size realloc may free the block and return null.
        void* p = std::realloc(m_Data, aSize == 0 ? 1 : aSize);
        if (p == nullptr)
            throw std::bad_alloc();
        m_Data = static_cast<BYTE*>(p);
        if (aSize > m_Size)
            std::memset(m_Data + m_Size, 0, aSize - m_Size);
    }
    m_Size = aSize;
}

// Fills a second store and swaps it in. If the allocation throws, the old contents remain, and the
// source range may even lie inside this store, as it is read before the swap.
void CKwGdiPixelMemory::assign(const BYTE* aBegin, const BYTE* aEnd)
{
    const size_t n = static_cast<size_t>(aEnd - aBegin);
    CKwGdiPixelMemory copy;
    copy.resize(n);
    if (n != 0)
        std::memcpy(copy.m_Data, aBegin, n);
    std::swap(m_Data, copy.m_Data);
    std::swap(m_Size, copy.m_Size);
    std::swap(m_Mapped, copy.m_Mapped);
}

// Takes a raw value as ValueOf returns it and is the counterpart of Get. Bits beyond the depth are
// dropped, pixels sharing the byte are kept, and coordinates are not checked.
void CKwGdiBitmap::Set(int aX, int aY, uint32_t aValue)
{
    BYTE* row = Row(aY);
    switch (m_Bpp) {
    case 1: {
        BYTE bit = static_cast<BYTE>(0x80u >> (aX & 7));
        row[aX >> 3] = (aValue & 1u) ? (row[aX >> 3] | bit) : (row[aX >> 3] & ~bit);
        break;
    }
    case 4: {
        BYTE& b = row[aX >> 1];
        // Only the pixel's own half changes: writing 5 into 0xA3 gives 0xA5 at an odd x and 0x53
        // at an even one.
        b = (aX & 1) ? static_cast<BYTE>((b & 0xF0u) | (aValue & 0x0Fu))
                     : static_cast<BYTE>((b & 0x0Fu) | ((aValue & 0x0Fu) << 4));
        break;
    }
    case 8:
        row[aX] = static_cast<BYTE>(aValue);
        break;
    case 24: {
        BYTE* p = row + aX * 3;
        p[0] = static_cast<BYTE>(aValue);
        p[1] = static_cast<BYTE>(aValue >> 8);
        p[2] = static_cast<BYTE>(aValue >> 16);
        break;
    }
    default:
        // Drawing leaves the fourth byte 0, as the system's drawing does.
        reinterpret_cast<uint32_t*>(row)[aX] = aValue & 0x00FFFFFFu;
    }
}

COLORREF CKwGdiBitmap::ColorOf(uint32_t aValue) const
{
    // An index past the end of the table gives black instead of reading beyond it.
    if (Indexed()) {
        if (aValue >= m_Colors.size())
            return 0;
        const RGBQUAD& q = m_Colors[aValue];
        return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
    }
    // The stored value has red on top while a COLORREF has it in the low byte: 0x00112233 becomes
    // 0x00332211.
    return RGB((aValue >> 16) & 0xFF, (aValue >> 8) & 0xFF, aValue & 0xFF);
}

// The reverse of ColorOf. For indexed bitmaps it is lossy and scans the whole table on each call,
// which matters in the per-pixel loops of SetDIBits and SetDIBitsToDevice.
uint32_t CKwGdiBitmap::ValueOf(COLORREF aColor) const
{
    if (Indexed())
        return KwGdiNearestIndex(m_Colors, aColor);
    return (static_cast<uint32_t>(GetRValue(aColor)) << 16) | (static_cast<uint32_t>(GetGValue(aColor)) << 8) |
           GetBValue(aColor);
}

// Picks the entry with the smallest squared distance over the three channels. Against black and
// white, grey 100 is 30000 from black and 72075 from white, so index 0 wins; grey 128 goes to
// white, 48387 against 49152. An empty table gives 0.
uint32_t KwGdiNearestIndex(const std::vector<RGBQUAD>& aColors, COLORREF aColor)
{
    uint32_t best = 0;
    long bestDistance = std::numeric_limits<long>::max();
    for (size_t i = 0; i < aColors.size(); ++i) {
        long dr = static_cast<long>(aColors[i].rgbRed) - GetRValue(aColor);
        long dg = static_cast<long>(aColors[i].rgbGreen) - GetGValue(aColor);
        long db = static_cast<long>(aColors[i].rgbBlue) - GetBValue(aColor);
        long d = dr * dr + dg * dg + db * db;
        // The strict comparison makes the first of several equal entries win.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<uint32_t>(i);
        }
    }
    return best;
}

// Makes an unregistered bitmap; the caller passes it to KwGdiAdd for a handle. A bad size or depth
// returns null with the last error set. 16 bits is not a store format, so such DIBs can only be
// converted.
std::shared_ptr<CKwGdiBitmap> KwGdiNewBitmap(int aWidth, int aHeight, int aBpp, bool aTopDown)
{
    if (aWidth <= 0 || aHeight <= 0 || static_cast<long long>(aWidth) * aHeight > kMaxPixels ||
        (aBpp != 1 && aBpp != 4 && aBpp != 8 && aBpp != 24 && aBpp != 32)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bmp = std::make_shared<CKwGdiBitmap>();
    bmp->m_Width = aWidth;
    bmp->m_Height = aHeight;
    bmp->m_Bpp = aBpp;
    bmp->m_TopDown = aTopDown;
    // Rows are padded to 32 bits: width 10 at 24 bits is 240 bits, rounded to 8 words or 32 bytes.
    // The product is taken in 64 bits.
    bmp->m_Stride = static_cast<int>(((static_cast<long long>(aWidth) * aBpp + 31) / 32) * 4);
    bmp->m_Store.resize(static_cast<size_t>(bmp->m_Stride) * aHeight + 16); // zeroed by its allocator
    // m_Bits points into m_Store, so it must be set again after a resize of the store.
    bmp->m_Bits = bmp->m_Store.data();
    bmp->m_Colors = DefaultColors(aBpp);
    return bmp;
}

// Copies what it needs from the header, the masks and the colours, so aInfo is not used after the
// call. Refusals are noted but set no last error; callers that want one set it themselves.
bool CKwGdiDibView::Open(const BITMAPINFO* aInfo, UINT aUsage)
{
    if (aInfo == nullptr || aInfo->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || aUsage != DIB_RGB_COLORS) {
        KwGdiNote("a DIB without a usable header or with palette indexes was refused");
        return false;
    }
    const BITMAPINFOHEADER& h = aInfo->bmiHeader;
    m_Bpp = h.biBitCount;
    m_Width = h.biWidth;
    m_TopDown = h.biHeight < 0;
    // Widened before negating, because the lowest 32-bit height has no positive 32-bit
    // counterpart.
    long long height = h.biHeight < 0 ? -static_cast<long long>(h.biHeight) : h.biHeight;
    bool bitfields = h.biCompression == BI_BITFIELDS && (m_Bpp == 16 || m_Bpp == 32);
    if (m_Width <= 0 || height <= 0 || m_Width * height > kMaxPixels || h.biPlanes != 1 ||
        (h.biCompression != BI_RGB && !bitfields) ||
        (m_Bpp != 1 && m_Bpp != 4 && m_Bpp != 8 && m_Bpp != 16 && m_Bpp != 24 && m_Bpp != 32)) {
        KwGdiNote("a DIB of " + std::to_string(m_Width) + "x" + std::to_string(height) + " at " +
                  std::to_string(m_Bpp) + " bits, compression " + std::to_string(h.biCompression) + " was refused");
        return false;
    }
    // Fits an int, because the width is at least 1 and the pixel count is limited.
    m_Height = static_cast<int>(height);
    m_Stride = static_cast<size_t>(((static_cast<long long>(m_Width) * m_Bpp + 31) / 32) * 4);
    // The header's own size is used, so longer header versions are stepped over as well.
    const BYTE* after = reinterpret_cast<const BYTE*>(aInfo) + h.biSize;
    if (bitfields) {
        // From 52 bytes on, the header contains the masks at offset 40. A shorter one is followed
        // by them, and the colour table then starts after the masks.
        std::memcpy(m_Masks, h.biSize >= 52 ? reinterpret_cast<const BYTE*>(aInfo) + 40 : after, sizeof(m_Masks));
        if (h.biSize < 52)
            after += sizeof(m_Masks);
    } else if (m_Bpp == 16) {
        // Without masks of its own, a 16-bit pixel has five bits per channel and an unused top
        // bit.
        m_Masks[0] = 0x7C00;
        m_Masks[1] = 0x03E0;
        m_Masks[2] = 0x001F;
    } else if (m_Bpp == 32) {
        m_Masks[0] = 0x00FF0000;
        m_Masks[1] = 0x0000FF00;
        m_Masks[2] = 0x000000FF;
    }
    // Splits a mask into position and length: 0x03E0 gives shift 5 and width 5. Width 0 marks a
    // missing channel, which Read returns as 0 and Write skips.
    for (int i = 0; i < 3; ++i) {
        DWORD m = m_Masks[i];
        m_Shifts[i] = 0;
        m_Widths[i] = 0;
        if (m == 0)
            continue;
        while (!(m & 1u)) {
            m >>= 1;
            ++m_Shifts[i];
        }
        while (m & 1u) {
            m >>= 1;
            ++m_Widths[i];
        }
    }
    int count = CountColors(h);
    // A table shorter than the depth allows stays short, so Read has to check its indexes. Above 8
    // bits the count is 0 and the table is empty.
    m_Colors.assign(reinterpret_cast<const RGBQUAD*>(after), reinterpret_cast<const RGBQUAD*>(after) + count);
    return true;
}

// aRow is the start of a row the caller found with m_Stride; the order of rows is the caller's
// concern. Values are put together from bytes, so the row needs no alignment.
COLORREF CKwGdiDibView::Read(const BYTE* aRow, int aX) const
{
    uint32_t index = 0;
    switch (m_Bpp) {
    case 1:
        index = (aRow[aX >> 3] >> (7 - (aX & 7))) & 1u;
        break;
    case 4:
        index = (aX & 1) ? (aRow[aX >> 1] & 0x0Fu) : (aRow[aX >> 1] >> 4);
        break;
    case 8:
        index = aRow[aX];
        break;
    case 24: {
        const BYTE* p = aRow + aX * 3;
        return RGB(p[2], p[1], p[0]);
    }
    default: {
        uint32_t v = m_Bpp == 16
                         ? static_cast<uint32_t>(aRow[aX * 2] | (aRow[aX * 2 + 1] << 8))
                         : static_cast<uint32_t>(aRow[aX * 4] | (aRow[aX * 4 + 1] << 8) | (aRow[aX * 4 + 2] << 16) |
                                                 (static_cast<uint32_t>(aRow[aX * 4 + 3]) << 24));
        BYTE c[3];
        for (int i = 0; i < 3; ++i) {
            if (m_Widths[i] == 0) {
                c[i] = 0;
                continue;
            }
            // 64-bit: a mask may be all 32 bits wide.
            const uint64_t part = (v & m_Masks[i]) >> m_Shifts[i];
            const uint64_t top = (uint64_t{1} << m_Widths[i]) - 1u;
            // Scales to 0..255 with rounding: 16 in five bits gives (16 * 255 + 15) / 31 = 132,
            // and the full 31 gives 255.
            c[i] = static_cast<BYTE>((part * 255u + top / 2) / top);
        }
        return RGB(c[0], c[1], c[2]);
    }
    }
    if (index >= m_Colors.size())
        return 0;
    return RGB(m_Colors[index].rgbRed, m_Colors[index].rgbGreen, m_Colors[index].rgbBlue);
}

// The counterpart of Read. It is const because only the caller's row changes, not the view.
void CKwGdiDibView::Write(BYTE* aRow, int aX, COLORREF aColor) const
{
    switch (m_Bpp) {
    case 1:
    case 4:
    case 8: {
        // The index is below the table size, which CountColors limits to the depth, so it fits its
        // bits without masking.
        uint32_t index = KwGdiNearestIndex(m_Colors, aColor);
        if (m_Bpp == 8) {
            aRow[aX] = static_cast<BYTE>(index);
        } else if (m_Bpp == 4) {
            BYTE& b = aRow[aX >> 1];
            b = (aX & 1) ? static_cast<BYTE>((b & 0xF0u) | index) : static_cast<BYTE>((b & 0x0Fu) | (index << 4));
        } else {
            BYTE bit = static_cast<BYTE>(0x80u >> (aX & 7));
            aRow[aX >> 3] = index ? (aRow[aX >> 3] | bit) : (aRow[aX >> 3] & ~bit);
        }
        break;
    }
    case 24:
        aRow[aX * 3] = GetBValue(aColor);
        aRow[aX * 3 + 1] = GetGValue(aColor);
        aRow[aX * 3 + 2] = GetRValue(aColor);
        break;
    default: {
        // Bits outside the three masks stay 0, so a fourth byte no mask covers is written as 0.
        uint32_t v = 0;
        const BYTE c[3] = {GetRValue(aColor), GetGValue(aColor), GetBValue(aColor)};
        for (int i = 0; i < 3; ++i) {
            if (m_Widths[i] == 0)
                continue;
            uint32_t top = (1u << m_Widths[i]) - 1u;
            // Scales down with rounding: 200 in five bits is (200 * 31 + 127) / 255 = 24.
            v |= ((c[i] * top + 127u) / 255u) << m_Shifts[i];
        }
        if (m_Bpp == 16) {
            aRow[aX * 2] = static_cast<BYTE>(v);
            aRow[aX * 2 + 1] = static_cast<BYTE>(v >> 8);
        } else {
            std::memcpy(aRow + aX * 4, &v, 4);
        }
    }
    }
}

// Makes a top-down bitmap and copies the caller's bits, which may be released afterwards. Without
// bits the pixels stay zero.
HBITMAP CreateBitmap(int aWidth, int aHeight, UINT aPlanes, UINT aBitCount, const void* aBits)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    if (aPlanes != 1 || (aBitCount != 1 && aBitCount != 8 && aBitCount != 24 && aBitCount != 32)) {
        KwGdiNote("CreateBitmap of " + std::to_string(aPlanes) + " planes at " + std::to_string(aBitCount) +
                  " bits was refused");
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bmp = KwGdiNewBitmap(aWidth, aHeight, static_cast<int>(aBitCount), true);
    if (!bmp)
        return nullptr;
    if (aBits != nullptr) {
        // Source rows are padded to 16 bits but stored rows to 32, so they are copied one by one:
        // 10 pixels at 1 bit take 2 bytes in the source and 4 in the store.
        size_t rowBytes = static_cast<size_t>(((aWidth * static_cast<long long>(aBitCount) + 15) / 16) * 2);
        for (int y = 0; y < aHeight; ++y)
            std::memcpy(bmp->Row(y), static_cast<const BYTE*>(aBits) + rowBytes * y,
                        std::min(rowBytes, static_cast<size_t>(bmp->m_Stride)));
    }
    return static_cast<HBITMAP>(KwGdiAdd(bmp));
}

HBITMAP CreateCompatibleBitmap(HDC aDc, int aWidth, int aHeight)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    CKwFormat f = DcFormat(aDc);
    auto bmp = KwGdiNewBitmap(aWidth, aHeight, f.m_Bpp, true);
    if (!bmp)
        return nullptr;
    // Replaces the default table, so that an index means the same colour in both bitmaps.
    if (!f.m_Colors.empty())
        bmp->m_Colors = f.m_Colors;
    return static_cast<HBITMAP>(KwGdiAdd(bmp));
}

HBITMAP CreateDIBSection(HDC aDc, const BITMAPINFO* aInfo, UINT aUsage, void** aBits, HANDLE aSection, DWORD aOffset)
{
    (void)aDc;
    (void)aOffset;
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    // Cleared first, so a failure further down leaves the caller with null.
    if (aBits != nullptr)
        *aBits = nullptr;
    CKwGdiDibView view;
    // aInfo is read in the mask test only after Open has accepted it, so the order of these tests
    // matters. File-mapping sections and 16-bit DIBs are refused, as are 32-bit masks with red
    // elsewhere than in bits 16 to 23.
    if (aSection != nullptr || !view.Open(aInfo, aUsage) || view.m_Bpp == 16 ||
        (view.m_Bpp == 32 && aInfo->bmiHeader.biCompression == BI_BITFIELDS && view.m_Masks[0] != 0x00FF0000)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bmp = KwGdiNewBitmap(view.m_Width, view.m_Height, view.m_Bpp, view.m_TopDown);
    if (!bmp)
        return nullptr;
    bmp->m_IsDib = true;
    if (bmp->Indexed()) {
        // The table gets its full length whatever the header gave: with 16 colours at 8 bits,
        // entries 16 to 255 are black and can be set later through SetDIBColorTable.
        bmp->m_Colors.assign(static_cast<size_t>(1) << bmp->m_Bpp, RGBQUAD{0, 0, 0, 0});
        std::copy(view.m_Colors.begin(), view.m_Colors.end(), bmp->m_Colors.begin());
    }
    if (aBits != nullptr)
        *aBits = bmp->m_Bits;
    // With no pointer handed out, the caller cannot have written to the zeroed pixels directly.
    // KwPlatformResizeDib uses the flag to skip keeping them.
    bmp->m_Blank = aBits == nullptr;
    return static_cast<HBITMAP>(KwGdiAdd(bmp));
}

// Resizes in place under the same handle, keeping the top left part both sizes share and zeroing
// the rest. Bits pointers obtained earlier must not be used after success.
BOOL KwPlatformResizeDib(HBITMAP aBitmap, int aWidth, int aHeight)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto bmp = KwGdiFindAs<CKwGdiBitmap>(aBitmap, EKwGdiKind::Bitmap);
    // Rows are moved by plain memory offsets, hence the 32-bit top-down limit. The use count is
    // tested rather than the pointer, because external memory with a null context still has an
    // owner. Selected bitmaps and those awaiting deletion are refused.
    if (!bmp || !bmp->m_IsDib || bmp->m_Bpp != 32 || !bmp->m_TopDown || bmp->m_External.use_count() != 0 ||
        bmp->m_SelectedCount != 0 || bmp->m_SelectedInto != nullptr || bmp->m_DeletePending || aWidth <= 0 ||
        aHeight <= 0 || static_cast<long long>(aWidth) * aHeight > kMaxPixels) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const size_t oldStride = static_cast<size_t>(bmp->m_Stride);
    const size_t newStride = static_cast<size_t>(aWidth) * 4;
    const size_t newSize = newStride * static_cast<size_t>(aHeight) + 16;
    // A blank store has nothing to keep: fresh zeroed memory, none of it touched.
    const size_t rows = bmp->m_Blank ? 0 : static_cast<size_t>(std::min(aHeight, bmp->m_Height));
    if (rows == 0) {
        // Going through size 0 gives up a mapping, so the next call starts with fresh pages and
        // copies nothing.
        bmp->m_Store.resize(0);
        bmp->m_Store.resize(newSize);
    } else if (newStride > oldStride) {
        // Wider rows move down from the last, each followed by its new zero columns.
        bmp->m_Store.resize(std::max(newSize, bmp->m_Store.size()));
        // Read after the resize, which may have moved the store. The old size is kept as a minimum
        // until the rows are moved, since a wider but lower bitmap can need fewer bytes.
        BYTE* base = bmp->m_Store.data();
        // Going from 2 to 3 pixels wide, strides are 8 and 12: row 1 lands on bytes 12 to 19 and
        // would overwrite old row 2 at 16 if that had not moved first.
        for (size_t y = rows; y-- > 0;) {
            std::memmove(base + y * newStride, base + y * oldStride, oldStride);
            std::memset(base + y * newStride + oldStride, 0, newStride - oldStride);
        }
        bmp->m_Store.resize(newSize);
    } else {
        BYTE* base = bmp->m_Store.data();
        // Narrower rows move towards the start, so they go first to last, and row 0 is already in
        // place. The store shrinks only afterwards, or the last rows would be cut off.
        for (size_t y = 1; newStride != oldStride && y < rows; ++y)
            std::memmove(base + y * newStride, base + y * oldStride, newStride);
        bmp->m_Store.resize(newSize);
    }
    // Clears added rows, leftovers of moved rows and the 16 spare bytes. The blank path skips
    // this, so its new pages stay untouched.
    if (rows != 0)
        std::memset(bmp->m_Store.data() + rows * newStride, 0, newSize - rows * newStride);
    bmp->m_Bits = bmp->m_Store.data();
    bmp->m_Width = aWidth;
    bmp->m_Height = aHeight;
    bmp->m_Stride = static_cast<int>(newStride);
    return TRUE;
}

// Makes a bitmap over the caller's memory without copying or clearing it; m_Store stays empty. The
// memory must stay valid until aRelease is called. On failure aRelease is not called and the
// caller keeps ownership.
HBITMAP KwPlatformCreateDibOver(int aWidth, int aHeight, void* aBits, size_t aBytes, void (*aRelease)(void*),
                                void* aContext)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    // The caller must supply the same 16 spare bytes that KwGdiNewBitmap adds: 100x50 needs 20016
    // bytes.
    if (aWidth <= 0 || aHeight <= 0 || static_cast<long long>(aWidth) * aHeight > kMaxPixels || aBits == nullptr ||
        aBytes < static_cast<size_t>(aWidth) * 4 * static_cast<size_t>(aHeight) + 16) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto bmp = std::make_shared<CKwGdiBitmap>();
    bmp->m_Width = aWidth;
    bmp->m_Height = aHeight;
    bmp->m_Bpp = 32;
    bmp->m_TopDown = true;
    bmp->m_Stride = aWidth * 4;
    bmp->m_IsDib = true;
    bmp->m_Bits = static_cast<BYTE*>(aBits);
    // Runs aRelease when the last reference goes, even if aContext is null.
    bmp->m_External = std::shared_ptr<void>(aContext, [aRelease](void* aHeld) {
        if (aRelease != nullptr)
            aRelease(aHeld);
    });
    return static_cast<HBITMAP>(KwGdiAdd(bmp));
}

// The result has the DC's format and the size from aHeader, while aInfo describes the layout of
// aBits.
HBITMAP CreateDIBitmap(HDC aDc, const BITMAPINFOHEADER* aHeader, DWORD aInit, const void* aBits,
                       const BITMAPINFO* aInfo, UINT aUsage)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    if (aHeader == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    LONG height = aHeader->biHeight < 0 ? -aHeader->biHeight : aHeader->biHeight;
    HBITMAP bmp = CreateCompatibleBitmap(aDc, aHeader->biWidth, height);
    if (bmp != nullptr && (aInit & CBM_INIT) && aBits != nullptr) {
        // If no line could be copied, the new bitmap is deleted here, as the caller gets no handle
        // to do it.
        if (SetDIBits(aDc, bmp, 0, static_cast<UINT>(height), aBits, aInfo, aUsage) == 0) {
            DeleteObject(bmp);
            return nullptr;
        }
    }
    return bmp;
}

// Works in three ways: with no bits and a depth of 0 it describes the bitmap, with no bits and a
// depth it fills the colour table, and with bits it also copies rows and returns their number.
int GetDIBits(HDC aDc, HBITMAP aBitmap, UINT aStart, UINT aLines, LPVOID aBits, LPBITMAPINFO aInfo, UINT aUsage)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto bmp = KwGdiFindAs<CKwGdiBitmap>(aBitmap, EKwGdiKind::Bitmap);
    if (!bmp || aInfo == nullptr || aInfo->bmiHeader.biSize < sizeof(BITMAPINFOHEADER) || !KwGdiFindDc(aDc)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER& h = aInfo->bmiHeader;
    if (aBits == nullptr && h.biBitCount == 0) {
        h.biWidth = bmp->m_Width;
        h.biHeight = bmp->m_Height;
        h.biPlanes = 1;
        h.biBitCount = static_cast<WORD>(bmp->m_Bpp);
        h.biCompression = BI_RGB;
        h.biSizeImage = static_cast<DWORD>(bmp->m_Stride) * static_cast<DWORD>(bmp->m_Height);
        h.biClrUsed = 0;
        return 1;
    }
    // The table is written before Open runs, because Open reads it back as the target colours. The
    // caller's structure needs room for the full table, 256 entries at 8 bits.
    if (h.biBitCount <= 8) {
        // The table of the asked depth: the bitmap's own when the depths match, else the default one.
        std::vector<RGBQUAD> table =
            h.biBitCount == bmp->m_Bpp ? bmp->m_Colors : DefaultColors(h.biBitCount == 0 ? 1 : h.biBitCount);
        // 0 makes CountColors take the full table.
        h.biClrUsed = 0;
        std::memcpy(aInfo->bmiColors, table.data(), table.size() * sizeof(RGBQUAD));
    }
    if (aBits == nullptr)
        return 1;
    CKwGdiDibView view;
    if (!view.Open(aInfo, aUsage))
        return 0;
    if (view.m_Width != bmp->m_Width) {
        KwGdiNote("GetDIBits into a DIB of another width was refused");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int copied = 0;
    for (UINT i = 0; i < aLines; ++i) {
        long long line = static_cast<long long>(aStart) + i;
        if (line >= bmp->m_Height || line >= view.m_Height)
            break;
        int row = view.m_TopDown ? static_cast<int>(line) : bmp->m_Height - 1 - static_cast<int>(line);
        // The first requested line goes to the start of aBits, whatever aStart is.
        BYTE* out = static_cast<BYTE*>(aBits) + view.m_Stride * i;
        // With the same layout the rows are copied whole, which keeps a fourth byte that the
        // conversion below would write as 0. The widths were found equal above, so the strides
        // agree.
        if (view.m_Bpp == bmp->m_Bpp && (view.m_Bpp != 32 || view.m_Masks[0] == 0x00FF0000) &&
            (!bmp->Indexed() || view.m_Colors.size() == bmp->m_Colors.size())) {
            std::memcpy(out, bmp->Row(row), view.m_Stride);
        } else {
            for (int x = 0; x < bmp->m_Width; ++x)
                view.Write(out, x, bmp->ColorOf(bmp->Get(x, row)));
        }
        ++copied;
    }
    return copied;
}

// Converts pixel by pixel into the bitmap's format and returns the number of lines stored. Columns
// and rows beyond the smaller of both images are left alone.
int SetDIBits(HDC aDc, HBITMAP aBitmap, UINT aStart, UINT aLines, const void* aBits, const BITMAPINFO* aInfo,
              UINT aUsage)
{
    (void)aDc;
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto bmp = KwGdiFindAs<CKwGdiBitmap>(aBitmap, EKwGdiKind::Bitmap);
    CKwGdiDibView view;
    if (!bmp || aBits == nullptr || !view.Open(aInfo, aUsage)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // From here on the store has contents, so a later KwPlatformResizeDib must keep them.
    bmp->m_Blank = false;
    int copied = 0;
    for (UINT i = 0; i < aLines; ++i) {
        long long line = static_cast<long long>(aStart) + i;
        if (line >= view.m_Height || line >= bmp->m_Height)
            break;
        int row = view.m_TopDown ? static_cast<int>(line) : bmp->m_Height - 1 - static_cast<int>(line);
        const BYTE* in = static_cast<const BYTE*>(aBits) + view.m_Stride * i;
        int w = std::min(view.m_Width, bmp->m_Width);
        for (int x = 0; x < w; ++x)
            bmp->Set(x, row, bmp->ValueOf(view.Read(in, x)));
        ++copied;
    }
    return copied;
}

// Draws without scaling onto the DC's target, limited to its clip rectangles. Once there is a
// target it returns aLines, even if clipping left nothing to draw.
int SetDIBitsToDevice(HDC aDc, int aXDest, int aYDest, DWORD aWidth, DWORD aHeight, int aXSrc, int aYSrc,
                      UINT aStartScan, UINT aLines, const void* aBits, const BITMAPINFO* aInfo, UINT aUsage)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    CKwGdiDibView view;
    if (!dc || aBits == nullptr || !view.Open(aInfo, aUsage) || aWidth > 0x7FFFFFFFu || aHeight > 0x7FFFFFFFu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    CKwGdiBitmap* target = dc->Target();
    if (target == nullptr)
        return 0;
    std::vector<RECT> clip = KwGdiClipRects(*dc);
    POINT origin = KwGdiToDevice(*dc, aXDest, aYDest);
    int w = static_cast<int>(aWidth);
    int h = static_cast<int>(aHeight);
    // For a bottom-up source with h = 10 and aYSrc = 0, dy 0 reads scan 9 and dy 9 reads scan 0,
    // so the picture comes out upright.
    for (int dy = 0; dy < h; ++dy) {
        // The source row counted as the bits are stored: bottom-up images measure ySrc from their bottom.
        long long scan =
            view.m_TopDown ? static_cast<long long>(aYSrc) + dy : static_cast<long long>(aYSrc) + (h - 1 - dy);
        // aBits holds only the scans from aStartScan on, so target rows that need others keep
        // their pixels. This also catches a negative scan.
        if (scan < aStartScan || scan >= static_cast<long long>(aStartScan) + aLines || scan >= view.m_Height)
            continue;
        // Offsets count from aStartScan: with a start of 20, scan 23 is the fourth row in aBits.
        const BYTE* in = static_cast<const BYTE*>(aBits) + view.m_Stride * static_cast<size_t>(scan - aStartScan);
        LONG y = origin.y + dy;
        for (const RECT& r : clip) {
            if (y < r.top || y >= r.bottom)
                continue;
            for (int dx = 0; dx < w; ++dx) {
                LONG x = origin.x + dx;
                long long sx = static_cast<long long>(aXSrc) + dx;
                if (x < r.left || x >= r.right || sx < 0 || sx >= view.m_Width)
                    continue;
                target->Set(x, y, target->ValueOf(view.Read(in, static_cast<int>(sx))));
            }
        }
    }
    return static_cast<int>(aLines);
}

LONG GetBitmapBits(HBITMAP aBitmap, LONG aSize, LPVOID aBits)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    auto bmp = KwGdiFindAs<CKwGdiBitmap>(aBitmap, EKwGdiKind::Bitmap);
    if (!bmp || aSize < 0) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // Rows padded to 16 bits, top row first.
    size_t rowBytes = static_cast<size_t>(((bmp->m_Width * static_cast<long long>(bmp->m_Bpp) + 15) / 16) * 2);
    size_t total = rowBytes * bmp->m_Height;
    // A null buffer asks for the size needed.
    if (aBits == nullptr)
        return static_cast<LONG>(total);
    size_t n = std::min(total, static_cast<size_t>(aSize));
    for (size_t off = 0; off < n; off += rowBytes) {
        size_t y = off / rowBytes;
        // The last piece may be part of a row: with 6-byte rows and room for 15 bytes, it copies
        // 6, 6 and 3.
        std::memcpy(static_cast<BYTE*>(aBits) + off, bmp->Row(static_cast<int>(y)), std::min(rowBytes, n - off));
    }
    return static_cast<LONG>(n);
}

UINT GetDIBColorTable(HDC aDc, UINT aStart, UINT aCount, RGBQUAD* aColors)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    CKwGdiBitmap* bmp = dc ? dc->Target() : nullptr;
    // Only a DIB with a palette, selected into the DC, has a table to read; otherwise the count is
    // 0.
    if (bmp == nullptr || !bmp->m_IsDib || !bmp->Indexed() || aColors == nullptr)
        return 0;
    UINT n = 0;
    // Stops at the end of the table: 10 entries from 250 on in a table of 256 give 6.
    for (; n < aCount && aStart + n < bmp->m_Colors.size(); ++n)
        aColors[n] = bmp->m_Colors[aStart + n];
    return n;
}

// Changes colours without touching pixels: stored indexes stay and take on the new colours.
// Bitmaps created earlier from this one's format keep their own copy of the table.
UINT SetDIBColorTable(HDC aDc, UINT aStart, UINT aCount, const RGBQUAD* aColors)
{
    std::lock_guard<std::recursive_mutex> lock(KwGdiLock());
    std::shared_ptr<CKwGdiDc> dc = KwGdiFindDc(aDc);
    CKwGdiBitmap* bmp = dc ? dc->Target() : nullptr;
    if (bmp == nullptr || !bmp->m_IsDib || !bmp->Indexed() || aColors == nullptr)
        return 0;
    UINT n = 0;
    for (; n < aCount && aStart + n < bmp->m_Colors.size(); ++n)
        bmp->m_Colors[aStart + n] = aColors[n];
    return n;
}
