// The records of Windows metafiles: 16-bit words, many of them in reverse order, objects in the lowest free slot.
#include <cstring>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "internal/KwGdiMetaPlayer.h"

namespace {

// For records of fixed length the high byte is the number of parameter words: 0x0213 takes two,
// 0x061C six, 0x0817 eight. The length checks in PlayWmf follow it. Polygons, text and bitmaps
// vary in length and need checks of their own.
enum : uint16_t
{
    kWmfEof = 0x0000,
    kWmfSaveDc = 0x001E,
    kWmfRealizePalette = 0x0035,
    kWmfCreatePalette = 0x00F7,
    kWmfSetBkMode = 0x0102,
    kWmfSetMapMode = 0x0103,
    kWmfSetRop2 = 0x0104,
    kWmfSetRelAbs = 0x0105,
    kWmfSetPolyFillMode = 0x0106,
    kWmfSetStretchBltMode = 0x0107,
    kWmfSetTextCharExtra = 0x0108,
    kWmfRestoreDc = 0x0127,
    kWmfSelectClipRegion = 0x012C,
    kWmfSelectObject = 0x012D,
    kWmfSetTextAlign = 0x012E,
    kWmfDibCreatePatternBrush = 0x0142,
    kWmfDeleteObject = 0x01F0,
    kWmfSetBkColor = 0x0201,
    kWmfSetTextColor = 0x0209,
    kWmfSetWindowOrg = 0x020B,
    kWmfSetWindowExt = 0x020C,
    kWmfSetViewportOrg = 0x020D,
    kWmfSetViewportExt = 0x020E,
    kWmfOffsetWindowOrg = 0x020F,
    kWmfOffsetViewportOrg = 0x0211,
    kWmfLineTo = 0x0213,
    kWmfMoveTo = 0x0214,
    kWmfOffsetClipRgn = 0x0220,
    kWmfSelectPalette = 0x0234,
    kWmfCreatePenIndirect = 0x02FA,
    kWmfCreateFontIndirect = 0x02FB,
    kWmfCreateBrushIndirect = 0x02FC,
    kWmfPolygon = 0x0324,
    kWmfPolyline = 0x0325,
    kWmfScaleWindowExt = 0x0410,
    kWmfScaleViewportExt = 0x0412,
    kWmfExcludeClipRect = 0x0415,
    kWmfIntersectClipRect = 0x0416,
    kWmfEllipse = 0x0418,
    kWmfRectangle = 0x041B,
    kWmfSetPixel = 0x041F,
    kWmfTextOut = 0x0521,
    kWmfPolyPolygon = 0x0538,
    kWmfEscape = 0x0626,
    kWmfRoundRect = 0x061C,
    kWmfPatBlt = 0x061D,
    kWmfCreateRegion = 0x06FF,
    kWmfArc = 0x0817,
    kWmfPie = 0x081A,
    kWmfChord = 0x0830,
    kWmfDibBitBlt = 0x0940,
    kWmfExtTextOut = 0x0A32,
    kWmfDibStretchBlt = 0x0B41,
    kWmfSetDibToDev = 0x0D33,
    kWmfStretchDib = 0x0F43,
};

// In bytes; the header states the same length as nine words, which Records tests.
constexpr size_t kHeaderSize = 18;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7u;

// The parameter words of a record (after its size and function), read by index.
class CKwWmfParams
{
public:
    // Keeps a reference, so the record must outlive this object.
    explicit CKwWmfParams(const CKwMetaRecord& aRecord) : m_R(aRecord) {}
    // Needs a record of at least six bytes, or the subtraction wraps round to a huge count. The
    // playing loop refuses shorter ones before they get here.
    size_t Count() const { return (m_R.Size() - 6) / 2; }
    int16_t S(size_t aIndex) const { return m_R.I16(6 + aIndex * 2); }
    uint16_t W(size_t aIndex) const { return m_R.U16(6 + aIndex * 2); }
    // Two words, the low one first: 0x0020 followed by 0x00CC reads as 0x00CC0020, which is
    // SRCCOPY. The value takes up indices aIndex and aIndex + 1.
    uint32_t D(size_t aIndex) const { return m_R.U32(6 + aIndex * 2); }
    bool Has(size_t aWords) const { return Count() >= aWords; }
    size_t Offset(size_t aIndex) const { return 6 + aIndex * 2; }
    const CKwMetaRecord& Record() const { return m_R; }

private:
    const CKwMetaRecord& m_R;
};

// Counted x, y pairs from word aFirst on.
bool WmfPoints(const CKwWmfParams& aP, size_t aFirst, size_t aCount, std::vector<POINT>& aOut)
{
    // Tested before the resize, so a count the record cannot hold allocates nothing. Three points
    // from word 1 on need seven words.
    if (!aP.Has(aFirst + aCount * 2))
        return false;
    aOut.resize(aCount);
    for (size_t i = 0; i < aCount; ++i)
        aOut[i] = POINT{aP.S(aFirst + i * 2), aP.S(aFirst + i * 2 + 1)};
    return true;
}

void Adopt(CKwMetaPlayer& aPlayer, HGDIOBJ aObject)
{
    if (aObject == nullptr) // a slot is taken even by what we do not make, so that later indices stay right
        aObject = CreateRectRgn(0, 0, 0, 0);
    // Creation records carry no index, so the slot depends on how many objects came before. Every
    // creation record that succeeds must therefore come through here exactly once.
    aPlayer.Store(aPlayer.FreeSlot(), aObject);
}

// A packed bitmap from word aFirst to the end of the record, drawn into the destination.
bool WmfDib(CKwMetaPlayer& aPlayer, const CKwWmfParams& aP, size_t aFirst, LONG aX, LONG aY, LONG aW, LONG aH, LONG aSx,
            LONG aSy, LONG aSw, LONG aSh, UINT aUsage, DWORD aRop)
{
    const CKwMetaRecord& r = aP.Record();
    size_t at = aP.Offset(aFirst);
    // The fields read below lie within the first 40 bytes, the smallest header accepted.
    if (!r.Fits(at, 40))
        return false;
    // A view that starts at the bitmap's header, so the offsets below are those of
    // BITMAPINFOHEADER.
    CKwMetaRecord dib(r.At(at), r.Size() - at);
    uint32_t headerSize = dib.U32(0);
    uint16_t bpp = dib.U16(14);
    uint32_t used = dib.U32(32);
    // A count of 0, or one larger than the depth allows, means the full table: 8 bits with 0 gives
    // 256 entries, 4 bits with 300 gives 16.
    size_t colours = bpp <= 8 ? (used == 0 || used > (1u << bpp) ? (1u << bpp) : used) : 0;
    // Bytes before the pixels. Three masks follow a 40-byte header with BI_BITFIELDS, while longer
    // headers contain them. Table entries are 2-byte palette indices or 4-byte colours: 8 bits
    // with a full colour table gives 40 + 256 * 4 = 1064.
    size_t info = static_cast<size_t>(headerSize) + (dib.U32(16) == BI_BITFIELDS && headerSize == 40 ? 12 : 0) +
                  colours * (aUsage == DIB_PAL_COLORS ? 2 : 4);
    CKwMetaDib out;
    // The test against the size must come before the call, since dib.Size() - info would wrap
    // round otherwise.
    if (headerSize < 40 || info > dib.Size() || !KwGdiMetaDib(dib, 0, info, info, dib.Size() - info, out))
        return false;
    // The result is not looked at: true from this function means that the record was well formed,
    // not that pixels changed.
    StretchDIBits(aPlayer.Dc(), aX, aY, aW, aH, aSx, aSy, aSw, aSh, out.m_Bits, out.Info(), DIB_RGB_COLORS, aRop);
    return true;
}

// Carries out one record. False means it is too short or its bitmap is unusable, and ends the
// whole picture; records that are deliberately ignored answer true. Parameters mostly stand in
// reverse order of the call's arguments, so LineTo finds y in word 0 and x in word 1.
bool PlayWmf(CKwMetaPlayer& aPlayer, const CKwMetaRecord& aR, uint16_t aFunction)
{
    CKwWmfParams p(aR);
    HDC dc = aPlayer.Dc();
    switch (aFunction) {
    case kWmfSaveDc:
        aPlayer.Save();
        return true;
    case kWmfRestoreDc:
        // Read as signed, so 0xFFFF arrives as -1, a level counted back from the latest save.
        aPlayer.Restore(p.S(0));
        return p.Has(1);
    case kWmfSetBkMode:
        SetBkMode(dc, p.S(0));
        return p.Has(1);
    case kWmfSetMapMode:
        // A picture taken in keeps the mapping onto its frame; only the isotropic choice counts.
        if (p.S(0) == MM_ISOTROPIC || p.S(0) == MM_ANISOTROPIC)
            aPlayer.SetMapMode(p.S(0));
        return p.Has(1);
    case kWmfSetRop2:
        SetROP2(dc, p.S(0));
        return p.Has(1);
    case kWmfSetPolyFillMode:
        SetPolyFillMode(dc, p.S(0));
        return p.Has(1);
    case kWmfSetStretchBltMode:
        SetStretchBltMode(dc, p.S(0));
        return p.Has(1);
    case kWmfSetTextCharExtra:
        SetTextCharacterExtra(dc, p.S(0));
        return p.Has(1);
    case kWmfSetTextAlign:
        SetTextAlign(dc, p.W(0));
        return p.Has(1);
    case kWmfSetBkColor:
        SetBkColor(dc, p.D(0));
        return p.Has(2);
    case kWmfSetTextColor:
        SetTextColor(dc, p.D(0));
        return p.Has(2);
    case kWmfSetWindowOrg:
        aPlayer.SetWindowOrg(p.S(1), p.S(0));
        return p.Has(2);
    case kWmfSetWindowExt:
        aPlayer.SetWindowExt(p.S(1), p.S(0));
        return p.Has(2);
    case kWmfOffsetWindowOrg:
        aPlayer.OffsetWindowOrg(p.S(1), p.S(0));
        return p.Has(2);
    case kWmfScaleWindowExt:
        aPlayer.ScaleWindowExt(p.S(3), p.S(2), p.S(1), p.S(0));
        return p.Has(4);
    case kWmfSetViewportOrg:
    case kWmfSetViewportExt:
    case kWmfOffsetViewportOrg:
    case kWmfScaleViewportExt:
        return true; // the viewport is the picture's frame
    case kWmfLineTo:
        LineTo(dc, p.S(1), p.S(0));
        return p.Has(2);
    case kWmfMoveTo:
        MoveToEx(dc, p.S(1), p.S(0), nullptr);
        return p.Has(2);
    case kWmfOffsetClipRgn:
        OffsetClipRgn(dc, p.S(1), p.S(0));
        return p.Has(2);
    case kWmfExcludeClipRect:
        ExcludeClipRect(dc, p.S(3), p.S(2), p.S(1), p.S(0));
        return p.Has(4);
    case kWmfIntersectClipRect:
        IntersectClipRect(dc, p.S(3), p.S(2), p.S(1), p.S(0));
        return p.Has(4);
    case kWmfEllipse:
        Ellipse(dc, p.S(3), p.S(2), p.S(1), p.S(0));
        return p.Has(4);
    case kWmfRectangle:
        Rectangle(dc, p.S(3), p.S(2), p.S(1), p.S(0));
        return p.Has(4);
    case kWmfRoundRect:
        RoundRect(dc, p.S(5), p.S(4), p.S(3), p.S(2), p.S(1), p.S(0));
        return p.Has(6);
    case kWmfArc:
    case kWmfPie:
    case kWmfChord: {
        // The three calls share one signature. Words 7 to 4 are the bounding box, words 3 to 0 the
        // two points that set where the curve starts and ends.
        auto shape = aFunction == kWmfArc ? Arc : aFunction == kWmfPie ? Pie : Chord;
        shape(dc, p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.S(2), p.S(1), p.S(0));
        return p.Has(8);
    }
    case kWmfSetPixel:
        // The colour fills words 0 and 1, which puts y in word 2 and x in word 3.
        SetPixel(dc, p.S(3), p.S(2), p.D(0));
        return p.Has(4);
    case kWmfPatBlt:
        PatBlt(dc, p.S(5), p.S(4), p.S(3), p.S(2), p.D(0));
        return p.Has(6);
    case kWmfPolygon:
    case kWmfPolyline: {
        std::vector<POINT> points;
        if (!p.Has(1) || !WmfPoints(p, 1, p.W(0), points))
            return false;
        if (aFunction == kWmfPolygon)
            Polygon(dc, points.data(), static_cast<int>(points.size()));
        else
            Polyline(dc, points.data(), static_cast<int>(points.size()));
        return true;
    }
    case kWmfPolyPolygon: {
        size_t polys = p.W(0);
        // The counts must be present before they are read; WmfPoints then checks the points
        // against their sum. Polygons of 3 and 4 points need 1 + 2 + 14 = 17 words.
        if (!p.Has(1 + polys))
            return false;
        std::vector<INT> counts(polys);
        size_t total = 0;
        for (size_t i = 0; i < polys; ++i) {
            counts[i] = p.W(1 + i);
            total += static_cast<size_t>(counts[i]);
        }
        std::vector<POINT> points;
        if (!WmfPoints(p, 1 + polys, total, points))
            return false;
        PolyPolygon(dc, points.data(), counts.data(), static_cast<int>(polys));
        return true;
    }
    case kWmfTextOut: {
        size_t n = p.W(0);
        // The string is padded to whole words and the position follows it: 5 characters take words
        // 1 to 3, so y is word 4 and x word 5.
        size_t words = (n + 1) / 2;
        if (!p.Has(1 + words + 2))
            return false;
        ExtTextOutA(dc, p.S(1 + words + 1), p.S(1 + words), 0, nullptr,
                    reinterpret_cast<const char*>(aR.At(p.Offset(1))), static_cast<UINT>(n), nullptr);
        return true;
    }
    case kWmfExtTextOut: {
        // y, x, count, options, [rectangle], string, [advances].
        size_t n = p.W(2);
        UINT options = p.W(3);
        size_t at = 4;
        RECT rect{0, 0, 0, 0};
        // The rectangle is in the record only when one of these options is set; it then pushes the
        // string from word 4 to word 8. Its sides stand in normal order, left first.
        bool withRect = (options & (ETO_OPAQUE | ETO_CLIPPED)) != 0;
        if (withRect) {
            rect = RECT{p.S(4), p.S(5), p.S(6), p.S(7)};
            at = 8;
        }
        size_t words = (n + 1) / 2;
        if (!p.Has(at + words))
            return false;
        std::vector<INT> dx;
        // Advances are optional and used only when all n are there; otherwise the font's own
        // widths apply. Five characters without a rectangle fill words 4 to 6, their advances
        // words 7 to 11.
        if (p.Has(at + words + n) && n > 0) {
            dx.resize(n);
            for (size_t i = 0; i < n; ++i)
                dx[i] = p.S(at + words + i);
        }
        ExtTextOutA(dc, p.S(1), p.S(0), options & (ETO_OPAQUE | ETO_CLIPPED), withRect ? &rect : nullptr,
                    reinterpret_cast<const char*>(aR.At(p.Offset(at))), static_cast<UINT>(n),
                    dx.empty() ? nullptr : dx.data());
        return true;
    }
    case kWmfSelectObject:
        // The file counts objects from 0 and the player's slots are one higher; deleting applies
        // the same shift.
        aPlayer.Select(static_cast<size_t>(p.W(0)) + 1);
        return p.Has(1);
    case kWmfDeleteObject:
        aPlayer.Delete(static_cast<size_t>(p.W(0)) + 1);
        return p.Has(1);
    case kWmfSelectClipRegion:
        return p.Has(1); // regions are kept as empty stand-ins: the clip stays as it is
    case kWmfCreatePenIndirect:
        if (!p.Has(5))
            return false;
        // Word 2 is the y part of the width, which a pen does not use, so the colour starts at
        // word 3.
        Adopt(aPlayer, CreatePen(p.W(0), p.S(1), p.D(3)));
        return true;
    case kWmfCreateBrushIndirect: {
        if (!p.Has(4))
            return false;
        LOGBRUSH brush{p.W(0), p.D(1), p.W(3)};
        // Pattern styles would need a handle in lbHatch, which a word from a file cannot supply,
        // so they become a solid brush of the record's colour.
        if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL && brush.lbStyle != BS_HATCHED)
            brush.lbStyle = BS_SOLID;
        Adopt(aPlayer, CreateBrushIndirect(&brush));
        return true;
    }
    case kWmfCreateFontIndirect: {
        if (!p.Has(9))
            return false;
        LOGFONTA font{};
        font.lfHeight = p.S(0);
        font.lfWidth = p.S(1);
        font.lfEscapement = p.S(2);
        font.lfOrientation = p.S(3);
        font.lfWeight = p.S(4);
        size_t bytes = aR.Size() - p.Offset(5);
        // Fills the eight one-byte fields from lfItalic to lfPitchAndFamily in one copy, relying
        // on their being adjacent in LOGFONTA. The nine words checked above guarantee these bytes.
        std::memcpy(&font.lfItalic, aR.At(p.Offset(5)), std::min<size_t>(bytes, 8));
        // The name is whatever remains of the record, cut to leave room for the terminating 0. A
        // record without a name gives an empty one.
        size_t face = bytes > 8 ? std::min<size_t>(bytes - 8, LF_FACESIZE - 1) : 0;
        std::memcpy(font.lfFaceName, aR.At(p.Offset(5) + 8), face);
        font.lfFaceName[face] = 0;
        Adopt(aPlayer, CreateFontIndirectA(&font));
        return true;
    }
    case kWmfDibCreatePatternBrush: {
        if (!p.Has(2))
            return false;
        HBRUSH brush = KwGdiMetaPatternBrush(aR, p.Offset(2), aR.Size() - p.Offset(2));
        // A bitmap that gives no brush is replaced by mid grey, so shapes filled with it still
        // show and the slot holds a brush.
        Adopt(aPlayer, brush != nullptr ? brush : CreateSolidBrush(RGB(128, 128, 128)));
        return true;
    }
    case kWmfCreatePalette:
    case kWmfCreateRegion:
        Adopt(aPlayer, nullptr);
        return true;
    case kWmfDibBitBlt: {
        // Without a bitmap (9 words) a reserved word stands where the bitmap would follow the rest.
        if (aR.Size() == 24) {
            PatBlt(dc, p.S(7), p.S(6), p.S(5), p.S(4), p.D(0));
            return true;
        }
        if (!p.Has(8))
            return false;
        // This operation does not scale, so the destination's width and height serve as the
        // source's too.
        return WmfDib(aPlayer, p, 8, p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.S(2), p.S(5), p.S(4), DIB_RGB_COLORS,
                      p.D(0));
    }
    case kWmfDibStretchBlt: {
        if (aR.Size() == 28) {
            PatBlt(dc, p.S(9), p.S(8), p.S(7), p.S(6), p.D(0));
            return true;
        }
        if (!p.Has(10))
            return false;
        return WmfDib(aPlayer, p, 10, p.S(9), p.S(8), p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.S(2), DIB_RGB_COLORS,
                      p.D(0));
    }
    case kWmfStretchDib:
        if (!p.Has(11))
            return false;
        // The colour usage in word 2 shifts the sizes and positions one word up compared with
        // kWmfDibStretchBlt.
        return WmfDib(aPlayer, p, 11, p.S(10), p.S(9), p.S(8), p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.W(2), p.D(0));
    case kWmfSetDibToDev:
        if (!p.Has(9))
            return false;
        // The record has no raster operation, hence SRCCOPY, and a single size, used for both
        // source and destination.
        return WmfDib(aPlayer, p, 9, p.S(8), p.S(7), p.S(6), p.S(5), p.S(4), p.S(3), p.S(6), p.S(5), p.W(0), SRCCOPY);
    case kWmfSetRelAbs:
    case kWmfSelectPalette:
    case kWmfRealizePalette:
    case kWmfEscape:
        return true;
    default:
        // Reported but not fatal: the record's own size lets the caller step over it.
        aPlayer.Unknown("WMF record", aFunction);
        return true;
    }
}

// The records after the header, or none when the header is not one.
bool Records(const BYTE* aBytes, size_t aSize, size_t& aFirst)
{
    CKwMetaRecord all(aBytes, aSize);
    // A placeable file has 22 bytes ahead of the standard header, so its records start at byte 40
    // instead of 18.
    size_t at = all.U32(0) == kPlaceableKey ? 22 : 0;
    if (!all.Fits(at, kHeaderSize) || (all.U16(at) != 1 && all.U16(at) != 2) || all.U16(at + 2) != 9)
        return false;
    aFirst = at + kHeaderSize;
    return true;
}

} // namespace

bool KwGdiWmfHeader(const BYTE* aBytes, size_t aSize, size_t& aObjects)
{
    size_t first = 0;
    if (aBytes == nullptr || !Records(aBytes, aSize, first))
        return false;
    // Steps back from the first record to the header, whose object count is at offset 10: byte 10
    // of a plain file, 32 of a placeable one. aObjects is untouched on failure.
    aObjects = CKwMetaRecord(aBytes, aSize).U16(first - kHeaderSize + 10);
    return true;
}

// Finds the picture's extent without playing it. Only the first extent record counts; if either
// side is 0 the answer is false, although aExt has been written by then. Negative extents pass.
bool KwGdiWmfWindowExt(const BYTE* aBytes, size_t aSize, SIZE& aExt)
{
    size_t at = 0;
    if (!Records(aBytes, aSize, at))
        return false;
    while (at + 6 <= aSize) {
        CKwMetaRecord r(aBytes + at, aSize - at);
        // Doubled in 64 bits, because 0x80000003 words would wrap to 6 bytes in 32 and pass as a
        // valid record.
        uint64_t size = static_cast<uint64_t>(r.U32(0)) * 2;
        // A size of 0 would keep the loop on the same record for ever, and one beyond the
        // remaining bytes would run past the end.
        if (size < 6 || size > aSize - at)
            return false;
        // The view reaches to the end of the file, so the record's own size must show that both
        // words belong to it. The height comes first, at offset 6.
        if (r.U16(4) == kWmfSetWindowExt && size >= 10) {
            aExt = SIZE{r.I16(8), r.I16(6)};
            return aExt.cx != 0 && aExt.cy != 0;
        }
        if (r.U16(4) == kWmfEof)
            return false;
        at += static_cast<size_t>(size);
    }
    return false;
}

// Plays records in file order until the end record, a bad size or a record PlayWmf refuses. What
// was drawn before a failure stays drawn.
bool KwGdiPlayWmfRecords(CKwMetaPlayer& aPlayer, const BYTE* aBytes, size_t aSize)
{
    size_t at = 0;
    if (!Records(aBytes, aSize, at))
        return false;
    while (at + 6 <= aSize) {
        CKwMetaRecord head(aBytes + at, aSize - at);
        uint64_t size = static_cast<uint64_t>(head.U32(0)) * 2;
        uint16_t function = head.U16(4);
        if (size < 6 || size > aSize - at)
            return false;
        if (function == kWmfEof)
            return true;
        // The view is cut to the record's size, so Count() is right and a string or bitmap cannot
        // take in bytes of the next record.
        if (!PlayWmf(aPlayer, CKwMetaRecord(aBytes + at, static_cast<size_t>(size)), function))
            return false;
        at += static_cast<size_t>(size);
    }
    // Running out of records without an end record still counts as success.
    return true;
}
