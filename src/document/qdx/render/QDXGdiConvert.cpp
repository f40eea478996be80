/*
 * Turns pens, brushes, regions and bitmaps held by drawing records into GDI structures, and scales
 * lengths and points by a DC's window and viewport settings. No GDI object is created here, only
 * memory blocks that describe one. Bitmaps take the longest path: a record's bytes are lent or
 * decompressed as header and bits, then packed into one block, which a pattern brush can carry.
 * Lent and owned parts travel in the same structure, so a successful fetch is paired with one
 * release call either way.
 */
#include "render/QDXGdiConvert.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "KwGdiDc.h"
#include "records/QDXBitmap.h"
#include "records/QDXBrush.h"
#include "records/QDXPen.h"
#include "records/QDXRegion.h"
#include "util/QDXDib.h"
#include "util/QDXUtil.h"

namespace {

// Pictures over this many bytes of bits are refused before anything is allocated.
constexpr uint64_t kMaxDibBits = 200u * 1024u * 1024u;

// Shifts by half a unit away from zero and lets the integer conversion cut the rest: 2.5 gives 3,
// -2.5 gives -3.
int RoundHalfAway(double aValue)
{
    return QDXSaturateInt(aValue > 0 ? aValue + 0.5 : aValue - 0.5);
}

struct Mapping
{
    POINT windowOrg;
    POINT viewportOrg;
    SIZE windowExt;
    SIZE viewportExt;
};

// The functions below divide by the window extents read here, so the DC must be valid and its
// extents nonzero.
Mapping MappingOf(HDC aDc)
{
    Mapping m{};
    GetWindowOrgEx(aDc, &m.windowOrg);
    GetViewportOrgEx(aDc, &m.viewportOrg);
    GetWindowExtEx(aDc, &m.windowExt);
    GetViewportExtEx(aDc, &m.viewportExt);
    return m;
}

template <typename T>
T* AllocZeroed(size_t aBytes)
{
    void* block = QDXAlloc(aBytes);
    if (block != nullptr)
        std::memset(block, 0, aBytes);
    return static_cast<T*>(block);
}

// Colour-table entries a header describes: none above 8 bits, else the used count or the full table.
uint64_t TableEntries(const QDXBitmapInfoHeader& aHeader)
{
    if (aHeader.biBitCount > 8)
        return 0;
    return aHeader.biClrUsed != 0 ? aHeader.biClrUsed : (1u << aHeader.biBitCount);
}

// Rows are padded to 32 bits: 5 pixels of 24 bits are 120 bits, hence 4 words or 16 bytes. A
// negative height (top-down rows) counts by its size, widened first so that the sign flip cannot
// overflow; a negative width counts as 0.
uint64_t BitsBytes(const QDXBitmapInfoHeader& aHeader)
{
    const uint64_t width = uint64_t(std::max<int64_t>(aHeader.biWidth, 0));
    const int64_t h = aHeader.biHeight;
    const uint64_t height = uint64_t(h < 0 ? -h : h);
    return (uint64_t(aHeader.biBitCount) * width + 31) / 32 * height * 4;
}

} // namespace

int QDXLogToDevX(HDC aDc, int aLength)
{
    const Mapping m = MappingOf(aDc);
    return RoundHalfAway(double(aLength) * m.viewportExt.cx / m.windowExt.cx);
}

// Taking the distance between two mapped points cancels the origins and drops the sign of a
// flipped axis. Without a DC, or when the mapping fails, the pixel length comes back unchanged.
int QDXDevToLogLength(HDC aDc, int aLength)
{
    POINT ends[2] = {{0, 0}, {0, aLength}};
    if (aDc == nullptr || !DPtoLP(aDc, ends, 2))
        return aLength;
    return QDXSaturateInt(std::round(std::hypot(double(ends[1].x - ends[0].x), double(ends[1].y - ends[0].y))));
}

// Signs survive: an axis whose extents differ in sign gives a negative size, so callers needing a
// pixel count take the absolute value.
SIZE QDXLogToDevSize(HDC aDc, SIZE aSize)
{
    const Mapping m = MappingOf(aDc);
    return SIZE{RoundHalfAway(double(aSize.cx) * m.viewportExt.cx / m.windowExt.cx),
                RoundHalfAway(double(aSize.cy) * m.viewportExt.cy / m.windowExt.cy)};
}

void QDXLogToDevPoint(HDC aDc, const POINT* aSource, int aCount, POINT* aDest, int aDivisor)
{
    if (aCount < 1)
        return;
    const Mapping m = MappingOf(aDc);
    // A divisor of 0 counts as 1. The division is done in double, so 7 / 2 enters the mapping as
    // 3.5.
    const double divisor = aDivisor != 0 ? aDivisor : 1;
    auto map = [](double aValue, double aWindowOrg, double aViewportOrg, double aViewportExt, double aWindowExt) {
        const double v = (aValue - aWindowOrg) * aViewportExt / aWindowExt;
        return QDXSaturateInt(v + (v > 0 ? 0.5 : -0.5) + aViewportOrg);
    };
    for (int i = 0; i < aCount; ++i) {
        const double x = aSource[i].x / divisor;
        const double y = aSource[i].y / divisor;
        aDest[i].x = map(x, m.windowOrg.x, m.viewportOrg.x, m.viewportExt.cx, m.windowExt.cx);
        aDest[i].y = map(y, m.windowOrg.y, m.viewportOrg.y, m.viewportExt.cy, m.windowExt.cy);
    }
}

// With extents 1440 to 96, a length of 10 covers 0.67 pixel and becomes 15, while 30 covers 2
// pixels and stays 30. A length of 0 also becomes one pixel.
int QDXMinDevLength(const HDC* aTarget, int aLength)
{
    const Mapping m = MappingOf(*aTarget);
    if (double(aLength) * m.viewportExt.cx / m.windowExt.cx < 1)
        return QDXSaturateInt(double(m.windowExt.cx) / m.viewportExt.cx + 0.5);
    return aLength;
}

float QDXTenthDegreeToRadian(short aTenths)
{
    if (aTenths == 0)
        return 0;
    return static_cast<float>(aTenths * 0.00174533);
}

RGNDATA* QDXNewRegionData(const CQDXRegion* aRegion)
{
    if (aRegion == nullptr)
        return nullptr;
    const DWORD length = aRegion->GetRects().m_nLength;
    // A rectangle takes 16 bytes. Both masks keep the same 16 bits of count, so count and size
    // always agree: a length of 40 gives 2 rectangles and 32 bytes, and the 8 left over are
    // ignored.
    const DWORD count = (length >> 4) & 0xFFFFu;
    const DWORD bytes = length & 0xFFFF0u;
    RGNDATA* data = AllocZeroed<RGNDATA>(sizeof(RGNDATAHEADER) + bytes);
    if (data == nullptr)
        return nullptr;
    data->rdh.dwSize = sizeof(RGNDATAHEADER);
    data->rdh.iType = RDH_RECTANGLES;
    data->rdh.nCount = count;
    data->rdh.nRgnSize = bytes;
    // The box contains every rectangle but need not be tight, because the starting values stay
    // where no rectangle passes them. Without rectangles it is stored inverted, as set here.
    RECT bound{10000, 10000, 0, 0};
    RECT* rects = reinterpret_cast<RECT*>(data->Buffer);
    if (bytes != 0)
        std::memcpy(rects, aRegion->GetRects().m_pData, bytes);
    for (DWORD i = 0; i < count; ++i) {
        bound.left = std::min(bound.left, rects[i].left);
        bound.top = std::min(bound.top, rects[i].top);
        bound.right = std::max(bound.right, rects[i].right);
        bound.bottom = std::max(bound.bottom, rects[i].bottom);
    }
    data->rdh.rcBound = bound;
    return data;
}

LOGBRUSH* QDXNewLogBrush(const CQDXBrush* aBrush)
{
    if (aBrush == nullptr)
        return nullptr;
    const QDXBrushHeader& h = aBrush->GetHeader();
    LOGBRUSH* brush = AllocZeroed<LOGBRUSH>(sizeof(LOGBRUSH));
    if (brush == nullptr)
        return nullptr;
    brush->lbColor = RGB(h.red, h.green, h.blue);
    // Style 5 is solid only for a direct caller; QDXGdiDraw.cpp sends it to QDXNewDibPatternBrush
    // instead. BS_NULL doubles as the sign of an unknown style or hatch, which NewBrushOf there
    // tells apart from style 1.
    switch (h.style) {
    case 0:
    case 3:
    case 5:
        brush->lbStyle = BS_SOLID;
        break;
    case 2:
        brush->lbStyle = h.hatch <= HS_DIAGCROSS ? BS_HATCHED : BS_NULL;
        brush->lbHatch = h.hatch <= HS_DIAGCROSS ? h.hatch : 0;
        break;
    default:
        brush->lbStyle = BS_NULL;
        break;
    }
    return brush;
}

LOGPEN* QDXNewLogPen(const CQDXPen* aPen)
{
    if (aPen == nullptr || aPen->GetHeader().style > 7)
        return nullptr;
    const QDXPenHeader& h = aPen->GetHeader();
    LOGPEN* pen = AllocZeroed<LOGPEN>(sizeof(LOGPEN));
    if (pen == nullptr)
        return nullptr;
    // Styles 0 to 5 pass as they are, 6 and 7 become PS_INSIDEFRAME. QDXNewRecordPen never sends 7
    // here, since a LOGPEN cannot carry a user style.
    pen->lopnStyle = h.style >= 6 ? PS_INSIDEFRAME : h.style;
    pen->lopnWidth.x = static_cast<short>(h.width);
    pen->lopnWidth.y = 0;
    pen->lopnColor = h.color & 0xFFFFFFu;
    return pen;
}

EXTLOGPEN* QDXNewExtLogPen(const CQDXPen* aPen)
{
    if (aPen == nullptr)
        return nullptr;
    const QDXPenHeader& h = aPen->GetHeader();
    // The byte above the colour holds two codes: 0x12 in it means join 2 (miter) and cap 1
    // (square). Codes above 2 are refused because they index three-entry tables.
    const DWORD join = (h.color >> 24) & 0xFu;
    const DWORD cap = (h.color >> 28) & 0xFu;
    if (h.style > 7 || join > 2 || cap > 2)
        return nullptr;
    const size_t head = offsetof(EXTLOGPEN, elpStyleEntry);
    EXTLOGPEN* pen = AllocZeroed<EXTLOGPEN>(std::max(sizeof(EXTLOGPEN), head + 4u * h.count));
    if (pen == nullptr)
        return nullptr;
    static const DWORD kCaps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
    static const DWORD kJoins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
    pen->elpPenStyle = PS_GEOMETRIC | kCaps[cap] | kJoins[join] | h.style;
    pen->elpWidth = h.width;
    pen->elpBrushStyle = BS_SOLID;
    pen->elpColor = h.color & 0xFFFFFFu;
    pen->elpNumEntries = h.count;
    if (h.style == PS_USERSTYLE) {
        // Entries the record's buffer lacks stay zero.
        const DWORD have = std::min<DWORD>(aPen->GetStyleData().m_nLength, 4u * h.count);
        if (have != 0)
            std::memcpy(pen->elpStyleEntry, aPen->GetStyleData().m_pData, have);
    }
    return pen;
}

void* QDXNewRecordPen(const CQDXPen* aPen, int* aKind)
{
    if (aPen == nullptr) {
        *aKind = kQDXPenNone;
        return nullptr;
    }
    // The kind is set before the conversion, so a refused pen returns null with a kind other than
    // kQDXPenNone. Test the pointer, not the kind.
    if (aPen->GetHeader().style == 7 || aPen->GetHeader().color > 0xFFFFFFu) {
        *aKind = kQDXPenExtended;
        return QDXNewExtLogPen(aPen);
    }
    *aKind = kQDXPenLogical;
    return QDXNewLogPen(aPen);
}

bool QDXSplitDib(const BYTE* aData, DWORD aLength, WORD aKind, QDXDibParts* aOut)
{
    *aOut = QDXDibParts{};
    BYTE* restored = nullptr;
    DWORD length = 0;
    if (!QDXDecompressDib(aData, aLength, aKind, &restored, &length))
        return false;
    bool ok = false;
    QDXBitmapInfoHeader header{};
    if (length >= sizeof(header)) {
        std::memcpy(&header, restored, sizeof(header));
        // Summed in 64 bits so that a huge colour count cannot wrap past the length check. A
        // 40-byte header with 16 colours splits at 104.
        const uint64_t split = uint64_t(header.biSize) + uint64_t(header.biClrUsed) * 4;
        if (header.biSize >= sizeof(header) && split <= length) {
            // Set before the allocations, so that QDXFreeDibParts also releases a half-finished
            // pair.
            aOut->owned = true;
            aOut->headerLength = DWORD(split);
            aOut->header = static_cast<BYTE*>(QDXAlloc(split));
            if (aOut->header != nullptr)
                std::memcpy(aOut->header, restored, split);
            aOut->bitsLength = DWORD(length - split);
            if (aOut->bitsLength != 0) {
                aOut->bits = static_cast<BYTE*>(QDXAlloc(aOut->bitsLength));
                if (aOut->bits != nullptr)
                    std::memcpy(aOut->bits, restored + split, aOut->bitsLength);
            }
            ok = aOut->header != nullptr && (aOut->bitsLength == 0 || aOut->bits != nullptr);
            if (!ok)
                QDXFreeDibParts(aOut);
        }
    }
    QDXFree(restored);
    return ok;
}

bool QDXGetBitmapBits(const CQDXBitmap* aBitmap, QDXDibParts* aOut)
{
    *aOut = QDXDibParts{};
    if (aBitmap == nullptr)
        return false;
    const WORD kind = aBitmap->GetHeader().compression;
    // These pointers belong to the record: they are valid only while it keeps its buffers, and
    // must not be written through.
    if (kind == kQDXDibUncompressed) {
        aOut->header = aBitmap->GetHeaderBuffer().m_pData;
        aOut->headerLength = aBitmap->GetHeaderBuffer().m_nLength;
        aOut->bits = aBitmap->GetPixels().m_pData;
        aOut->bitsLength = aBitmap->GetPixels().m_nLength;
        return aOut->header != nullptr;
    }
    return QDXSplitDib(aBitmap->GetPixels().m_pData, aBitmap->GetPixels().m_nLength, kind, aOut);
}

void QDXFreeDibParts(QDXDibParts* aParts)
{
    if (aParts->owned) {
        QDXFree(aParts->header);
        QDXFree(aParts->bits);
    }
    *aParts = QDXDibParts{};
}

BYTE* QDXNewPackedDib(const CQDXBitmap* aBitmap, DWORD* aLength)
{
    QDXDibParts parts;
    if (!QDXGetBitmapBits(aBitmap, &parts))
        return nullptr;
    BYTE* packed = nullptr;
    QDXBitmapInfoHeader header{};
    if (parts.headerLength >= sizeof(header)) {
        std::memcpy(&header, parts.header, sizeof(header));
        // Sizes come from the header, not from the bytes present. A 10 x 10 picture of 4 bits
        // without a used count needs 40 + 64 + 80 = 184 bytes.
        const uint64_t table = TableEntries(header) * 4;
        const uint64_t bits = BitsBytes(header);
        const uint64_t total = sizeof(header) + table + bits;
        if (header.biBitCount != 0 && bits <= kMaxDibBits) {
            packed = AllocZeroed<BYTE>(size_t(total));
            if (packed != nullptr) {
                const uint64_t headBytes = std::min<uint64_t>(parts.headerLength, sizeof(header) + table);
                std::memcpy(packed, parts.header, size_t(headBytes));
                QDXBitmapInfoHeader* out = reinterpret_cast<QDXBitmapInfoHeader*>(packed);
                // Readers find the table and bits by this size, so it must match the layout used
                // here.
                out->biSize = sizeof(header);
                if (parts.bits != nullptr)
                    std::memcpy(packed + sizeof(header) + table, parts.bits,
                                size_t(std::min<uint64_t>(parts.bitsLength, bits)));
                if (aLength != nullptr)
                    *aLength = DWORD(total);
            }
        }
    }
    QDXFreeDibParts(&parts);
    return packed;
}

LOGBRUSH* QDXNewDibPatternBrush(const CQDXBrush* aBrush, const CQDXBitmap* aBitmap)
{
    if (aBrush == nullptr)
        return nullptr;
    BYTE* packed = QDXNewPackedDib(aBitmap);
    if (packed == nullptr)
        return nullptr;
    LOGBRUSH* brush = AllocZeroed<LOGBRUSH>(sizeof(LOGBRUSH));
    if (brush == nullptr) {
        QDXFree(packed);
        return nullptr;
    }
    brush->lbStyle = kQDXBrushDibPatternPt;
    brush->lbColor = DIB_RGB_COLORS;
    // The packed block now belongs to the brush description, and freeing the description alone
    // would leak it.
    brush->lbHatch = reinterpret_cast<ULONG_PTR>(packed);
    return brush;
}

// 0x25 unpacks to paint kind 2, fill code 1 and background code 1; QDXFillModeOf and QDXBkModeOf
// turn those last two into WINDING and OPAQUE.
void QDXUnpackPathFlags(BYTE aPacked, int* aPaintKind, int* aFillMode, int* aBkMode)
{
    *aPaintKind = (aPacked >> 4) & 0xF;
    *aFillMode = aPacked & 0x3;
    *aBkMode = (aPacked >> 2) & 0x3;
}
