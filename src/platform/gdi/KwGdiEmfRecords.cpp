// The records of enhanced metafiles, each checked against its own size before it draws.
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

// Replays the records of an enhanced metafile on the DC of a CKwMetaPlayer. KwGdiPlayEmfRecords
// cuts the buffer into records and gives them to Play, which switches on these type numbers and
// reads parameters at byte offsets counted from the record's start, the first at byte 8 after type
// and size. Larger families go on to helpers such as Poly, Bitmap and TextRecord. Records must run
// in file order, since they build on the DC state and numbered objects that earlier ones left in
// the player. False means a malformed record and ends playback; results of the GDI drawing calls
// are not looked at.
enum : uint32_t
{
    kEmrPolyBezier = 2,
    kEmrPolygon = 3,
    kEmrPolyline = 4,
    kEmrPolyBezierTo = 5,
    kEmrPolylineTo = 6,
    kEmrPolyPolyline = 7,
    kEmrPolyPolygon = 8,
    kEmrSetWindowExtEx = 9,
    kEmrSetWindowOrgEx = 10,
    kEmrSetViewportExtEx = 11,
    kEmrSetViewportOrgEx = 12,
    kEmrSetBrushOrgEx = 13,
    kEmrSetPixelV = 15,
    kEmrSetMapperFlags = 16,
    kEmrSetMapMode = 17,
    kEmrSetBkMode = 18,
    kEmrSetPolyFillMode = 19,
    kEmrSetRop2 = 20,
    kEmrSetStretchBltMode = 21,
    kEmrSetTextAlign = 22,
    kEmrSetTextColor = 24,
    kEmrSetBkColor = 25,
    kEmrOffsetClipRgn = 26,
    kEmrMoveToEx = 27,
    kEmrSetMetaRgn = 28,
    kEmrExcludeClipRect = 29,
    kEmrIntersectClipRect = 30,
    kEmrScaleViewportExtEx = 31,
    kEmrScaleWindowExtEx = 32,
    kEmrSaveDc = 33,
    kEmrRestoreDc = 34,
    kEmrSetWorldTransform = 35,
    kEmrModifyWorldTransform = 36,
    kEmrSelectObject = 37,
    kEmrCreatePen = 38,
    kEmrCreateBrushIndirect = 39,
    kEmrDeleteObject = 40,
    kEmrAngleArc = 41,
    kEmrEllipse = 42,
    kEmrRectangle = 43,
    kEmrRoundRect = 44,
    kEmrArc = 45,
    kEmrChord = 46,
    kEmrPie = 47,
    kEmrSelectPalette = 48,
    kEmrCreatePalette = 49,
    kEmrRealizePalette = 52,
    kEmrLineTo = 54,
    kEmrArcTo = 55,
    kEmrPolyDraw = 56,
    kEmrSetArcDirection = 57,
    kEmrSetMiterLimit = 58,
    kEmrBeginPath = 59,
    kEmrEndPath = 60,
    kEmrCloseFigure = 61,
    kEmrFillPath = 62,
    kEmrStrokeAndFillPath = 63,
    kEmrStrokePath = 64,
    kEmrFlattenPath = 65,
    kEmrSelectClipPath = 67,
    kEmrAbortPath = 68,
    kEmrGdiComment = 70,
    kEmrFillRgn = 71,
    kEmrFrameRgn = 72,
    kEmrPaintRgn = 74,
    kEmrExtSelectClipRgn = 75,
    kEmrBitBlt = 76,
    kEmrStretchBlt = 77,
    kEmrSetDiBitsToDevice = 80,
    kEmrStretchDiBits = 81,
    kEmrExtCreateFontIndirectW = 82,
    kEmrExtTextOutA = 83,
    kEmrExtTextOutW = 84,
    kEmrPolyBezier16 = 85,
    kEmrPolygon16 = 86,
    kEmrPolyline16 = 87,
    kEmrPolyBezierTo16 = 88,
    kEmrPolylineTo16 = 89,
    kEmrPolyPolyline16 = 90,
    kEmrPolyPolygon16 = 91,
    kEmrPolyDraw16 = 92,
    kEmrCreateDibPatternBrushPt = 94,
    kEmrExtCreatePen = 95,
    kEmrSetIcmMode = 98,
    kEmrSetLayout = 115,
};

// Bounds the point count and the polygon count before they are multiplied or used to size a
// vector. At 16777216 points of 8 bytes the product is 134217728, so it cannot wrap even where
// size_t has 32 bits.
constexpr uint32_t kMaxPoints = 1u << 24;
constexpr uint32_t kMaxChars = 1u << 20;

// Reads six consecutive floats, 24 bytes, in the member order of XFORM: the 2 x 2 matrix, then the
// two offsets. It does no size check itself; the callers in Play test the range with Fits.
XFORM XformAt(const CKwMetaRecord& aR, size_t aOffset)
{
    return XFORM{aR.F32(aOffset),      aR.F32(aOffset + 4),  aR.F32(aOffset + 8),
                 aR.F32(aOffset + 12), aR.F32(aOffset + 16), aR.F32(aOffset + 20)};
}

// Points from aOffset on, 32-bit or 16-bit pairs; false when they do not fit.
bool PointsAt(const CKwMetaRecord& aR, size_t aOffset, uint32_t aCount, bool aShort, std::vector<POINT>& aOut)
{
    // A point takes two 16-bit values (4 bytes) or two 32-bit values (8 bytes). The count is
    // tested first, then the whole span, so the vector is not resized for a count that the record
    // cannot hold.
    size_t each = aShort ? 4 : 8;
    if (aCount > kMaxPoints || !aR.Fits(aOffset, static_cast<size_t>(aCount) * each))
        return false;
    aOut.resize(aCount);
    for (uint32_t i = 0; i < aCount; ++i) {
        size_t at = aOffset + i * each;
        aOut[i] = aShort ? POINT{aR.I16(at), aR.I16(at + 2)} : POINT{aR.I32(at), aR.I32(at + 4)};
    }
    return true;
}

// Bounds, count, points: the poly records.
bool Poly(CKwMetaPlayer& aP, const CKwMetaRecord& aR, uint32_t aType, bool aShort)
{
    std::vector<POINT> points;
    if (!PointsAt(aR, 28, aR.U32(24), aShort, points))
        return false;
    HDC dc = aP.Dc();
    int n = static_cast<int>(points.size());
    // Folds the 16-bit types onto their 32-bit twins so that one switch serves both. The two runs
    // are in the same order 83 apart: kEmrPolygon16 is 86, and 86 - 83 gives 3, kEmrPolygon. A
    // type added to Poly has to keep that distance.
    switch (aShort ? aType - (kEmrPolyBezier16 - kEmrPolyBezier) : aType) {
    case kEmrPolyBezier:
        PolyBezier(dc, points.data(), static_cast<DWORD>(n));
        break;
    case kEmrPolygon:
        Polygon(dc, points.data(), n);
        break;
    case kEmrPolyline:
        Polyline(dc, points.data(), n);
        break;
    case kEmrPolyBezierTo:
        PolyBezierTo(dc, points.data(), static_cast<DWORD>(n));
        break;
    case kEmrPolylineTo:
        PolylineTo(dc, points.data(), static_cast<DWORD>(n));
        break;
    default:
        break;
    }
    // True says that the record was well formed, not that something was drawn: a count the drawing
    // function refuses, say for a Bézier curve, does not stop the metafile.
    return true;
}

// Bounds, polygon count, point count, the counts, the points.
bool PolyPoly(CKwMetaPlayer& aP, const CKwMetaRecord& aR, bool aPolygon, bool aShort)
{
    uint32_t polys = aR.U32(24);
    uint32_t total = aR.U32(28);
    if (polys > kMaxPoints || !aR.Fits(32, static_cast<size_t>(polys) * 4))
        return false;
    std::vector<INT> counts(polys);
    uint64_t sum = 0;
    for (uint32_t i = 0; i < polys; ++i) {
        counts[i] = aR.I32(32 + i * 4);
        // A negative count would turn into a huge value in the cast below and would move the start
        // of the following polylines backwards. The 64-bit sum cannot overflow, as there are at
        // most 2^24 counts below 2^31.
        if (counts[i] < 0)
            return false;
        sum += static_cast<uint64_t>(counts[i]);
    }
    std::vector<POINT> points;
    // The stated total must equal the sum of the counts, which keeps each polygon's slice inside
    // points. With two polygons of 3 and 4 points the total has to be 7, and the points begin at
    // 32 + 2 * 4 = 40, right after the counts.
    if (sum != total || !PointsAt(aR, 32 + static_cast<size_t>(polys) * 4, total, aShort, points))
        return false;
    if (aPolygon) {
        PolyPolygon(aP.Dc(), points.data(), counts.data(), static_cast<int>(polys));
    } else {
        // Polylines are drawn one by one, with at as the index of the current one's first point:
        // for counts 3 and 4 the calls start at points 0 and 3.
        size_t at = 0;
        for (INT c : counts) {
            Polyline(aP.Dc(), points.data() + at, c);
            at += static_cast<size_t>(c);
        }
    }
    return true;
}

// The layout is that of Poly with one type byte per point appended after the last point. Three
// 16-bit points end at 28 + 3 * 4 = 40, so their types are bytes 40 to 42. That second span needs
// its own check, because PointsAt covers just the points.
bool PolyDrawRecord(CKwMetaPlayer& aP, const CKwMetaRecord& aR, bool aShort)
{
    uint32_t n = aR.U32(24);
    std::vector<POINT> points;
    if (!PointsAt(aR, 28, n, aShort, points))
        return false;
    size_t typesAt = 28 + static_cast<size_t>(n) * (aShort ? 4 : 8);
    if (!aR.Fits(typesAt, n))
        return false;
    PolyDraw(aP.Dc(), points.data(), aR.At(typesAt), static_cast<int>(n));
    return true;
}

// Draws one text record in ANSI or wide form. String and advances lie at offsets that the record
// itself names, counted from its start, so both spans are checked before use.
bool TextRecord(CKwMetaPlayer& aP, const CKwMetaRecord& aR, bool aWide)
{
    // Bounds, graphics mode, scales, then the text: reference point, count, string offset, options, rectangle,
    // offset of the advances.
    LONG x = aR.I32(36);
    LONG y = aR.I32(40);
    uint32_t n = aR.U32(44);
    uint32_t at = aR.U32(48);
    uint32_t options = aR.U32(52);
    RECT rect = aR.Rect32(56);
    uint32_t dxAt = aR.U32(72);
    // The fixed part ends at byte 76, after the offset of the advances. The count is capped before
    // it is doubled for wide text, and the string must lie wholly within the record.
    if (!aR.Fits(76, 0) || n > kMaxChars || !aR.Fits(at, static_cast<size_t>(n) * (aWide ? 2 : 1)))
        return false;
    std::vector<INT> dx;
    // An offset of zero means that the record brings no advances; dx then stays empty and null is
    // passed, which leaves the spacing to the font.
    if (dxAt != 0 && n > 0) {
        if (!aR.Fits(dxAt, static_cast<size_t>(n) * 4))
            return false;
        dx.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            dx[i] = aR.I32(dxAt + i * 4);
    }
    // Just the two options that use the rectangle are passed on, and without them the rectangle is
    // null. The mask also drops ETO_PDY, under which ExtTextOut would read two values per
    // character while dx holds one.
    UINT shown = options & (ETO_OPAQUE | ETO_CLIPPED);
    const RECT* r = shown != 0 ? &rect : nullptr;
    if (aWide) {
        // The string offset comes from the file and may be odd, so the wide text is copied into
        // aligned storage. Bytes have no alignment to keep, and the ANSI branch passes the
        // record's own memory.
        std::vector<WCHAR> text(n);
        if (n > 0)
            std::memcpy(text.data(), aR.At(at), static_cast<size_t>(n) * 2);
        ExtTextOutW(aP.Dc(), x, y, shown, r, text.data(), n, dx.empty() ? nullptr : dx.data());
    } else {
        ExtTextOutA(aP.Dc(), x, y, shown, r, reinterpret_cast<const char*>(aR.At(at)), n,
                    dx.empty() ? nullptr : dx.data());
    }
    return true;
}

// Draws the four bitmap records, all through StretchDIBits except where no bitmap is attached. The
// two DIB records share their layout up to the usage at byte 64; BitBlt and StretchBlt share
// theirs up to byte 100.
bool Bitmap(CKwMetaPlayer& aP, const CKwMetaRecord& aR, uint32_t aType)
{
    HDC dc = aP.Dc();
    if (aType == kEmrStretchDiBits || aType == kEmrSetDiBitsToDevice) {
        LONG x = aR.I32(24);
        LONG y = aR.I32(28);
        LONG sx = aR.I32(32);
        LONG sy = aR.I32(36);
        LONG sw = aR.I32(40);
        LONG sh = aR.I32(44);
        CKwMetaDib dib;
        // The stretching form has its operation at 68 and its destination size at 72 and 76, so
        // its fixed part must reach byte 80. The other form is shorter and does not read those
        // fields.
        if (!aR.Fits(80, 0) && aType == kEmrStretchDiBits)
            return false;
        if (!KwGdiMetaDib(aR, aR.U32(48), aR.U32(52), aR.U32(56), aR.U32(60), dib))
            return aR.U32(52) == 0; // no bitmap: nothing to draw
        UINT usage = aR.U32(64);
        if (aType == kEmrStretchDiBits)
            StretchDIBits(dc, x, y, aR.I32(72), aR.I32(76), sx, sy, sw, sh, dib.m_Bits, dib.Info(), usage, aR.U32(68));
        else
            StretchDIBits(dc, x, y, sw, sh, sx, sy, sw, sh, dib.m_Bits, dib.Info(), usage, SRCCOPY);
        return true;
    }
    // BitBlt and StretchBlt: destination, operation, source point, its transform and colour, then the bitmap.
    LONG x = aR.I32(24);
    LONG y = aR.I32(28);
    LONG w = aR.I32(32);
    LONG h = aR.I32(36);
    DWORD rop = aR.U32(40);
    LONG sx = aR.I32(44);
    LONG sy = aR.I32(48);
    if (!aR.Fits(100, 0))
        return false;
    // A bitmap header size of zero marks an operation without a source, such as PATCOPY, which is
    // how plain fills are recorded. It has to be caught before KwGdiMetaDib, whose failure below
    // counts as a broken record.
    if (aR.U32(88) == 0) {
        PatBlt(dc, x, y, w, h, rop);
        return true;
    }
    // StretchBlt appends its source size at 100 and 104; BitBlt has no such fields and takes the
    // destination size, which means no scaling.
    LONG sw = aType == kEmrStretchBlt ? aR.I32(100) : w;
    LONG sh = aType == kEmrStretchBlt ? aR.I32(104) : h;
    CKwMetaDib dib;
    if (!KwGdiMetaDib(aR, aR.U32(84), aR.U32(88), aR.U32(92), aR.U32(96), dib))
        return false;
    StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, dib.m_Bits, dib.Info(), aR.U32(80), rop);
    return true;
}

// Paints the rectangles of a region record one at a time: filled for FillRgn and PaintRgn, framed
// for FrameRgn. PaintRgn uses the brush currently selected in the DC, the other two the stored
// object whose index is at byte 28.
bool FillRegion(CKwMetaPlayer& aP, const CKwMetaRecord& aR, uint32_t aType)
{
    // The region's rectangles are logical units here: filled through the DC's transform.
    size_t size = aR.U32(24);
    // The region data follows what the type puts before it: nothing for PaintRgn (28), the brush
    // index for FillRgn (32), the brush index and two frame sizes for FrameRgn (40).
    size_t at = aType == kEmrPaintRgn ? 28 : aType == kEmrFrameRgn ? 40 : 32;
    if (!aR.Fits(at, size) || size < sizeof(RGNDATAHEADER))
        return false;
    RGNDATAHEADER head;
    std::memcpy(&head, aR.At(at), sizeof(head));
    // The count is compared by division, so a huge nCount cannot wrap a product. With size 64 and
    // a 32-byte header, (64 - 32) / 16 allows two rectangles. They start at dwSize, which may be
    // larger than the structure known here.
    if (head.dwSize < sizeof(head) || head.dwSize > size || head.nCount > (size - head.dwSize) / sizeof(RECT))
        return false;
    HBRUSH brush = aType == kEmrPaintRgn ? static_cast<HBRUSH>(GetCurrentObject(aP.Dc(), OBJ_BRUSH))
                                         : static_cast<HBRUSH>(aP.Object(aR.U32(28)));
    // A slot without a brush skips this record and lets the metafile go on.
    if (brush == nullptr)
        return true;
    for (DWORD i = 0; i < head.nCount; ++i) {
        RECT r;
        std::memcpy(&r, aR.At(at + head.dwSize + i * sizeof(RECT)), sizeof(r));
        if (aType == kEmrFrameRgn)
            FrameRect(aP.Dc(), &r, brush);
        else
            FillRect(aP.Dc(), &r, brush);
    }
    return true;
}

// One record; false when it was cut short.
bool Play(CKwMetaPlayer& aP, const CKwMetaRecord& aR, uint32_t aType)
{
    HDC dc = aP.Dc();
    switch (aType) {
    case kEmrPolyBezier:
    case kEmrPolygon:
    case kEmrPolyline:
    case kEmrPolyBezierTo:
    case kEmrPolylineTo:
        return Poly(aP, aR, aType, false);
    case kEmrPolyBezier16:
    case kEmrPolygon16:
    case kEmrPolyline16:
    case kEmrPolyBezierTo16:
    case kEmrPolylineTo16:
        return Poly(aP, aR, aType, true);
    case kEmrPolyPolyline:
    case kEmrPolyPolygon:
        return PolyPoly(aP, aR, aType == kEmrPolyPolygon, false);
    case kEmrPolyPolyline16:
    case kEmrPolyPolygon16:
        return PolyPoly(aP, aR, aType == kEmrPolyPolygon16, true);
    case kEmrPolyDraw:
    case kEmrPolyDraw16:
        return PolyDrawRecord(aP, aR, aType == kEmrPolyDraw16);
    case kEmrSetWindowExtEx:
        aP.SetWindowExt(aR.I32(8), aR.I32(12));
        // Two 32-bit parameters fill bytes 8 to 15. The same test after the call recurs in the
        // cases below with the length of their parameters; a false result reaches
        // KwGdiPlayEmfRecords and ends playback.
        return aR.Fits(8, 8);
    case kEmrSetWindowOrgEx:
        aP.SetWindowOrg(aR.I32(8), aR.I32(12));
        return aR.Fits(8, 8);
    case kEmrSetViewportExtEx:
        aP.SetViewportExt(aR.I32(8), aR.I32(12));
        return aR.Fits(8, 8);
    case kEmrSetViewportOrgEx:
        aP.SetViewportOrg(aR.I32(8), aR.I32(12));
        return aR.Fits(8, 8);
    case kEmrScaleViewportExtEx:
        aP.ScaleViewportExt(aR.I32(8), aR.I32(12), aR.I32(16), aR.I32(20));
        return aR.Fits(8, 16);
    case kEmrScaleWindowExtEx:
        aP.ScaleWindowExt(aR.I32(8), aR.I32(12), aR.I32(16), aR.I32(20));
        return aR.Fits(8, 16);
    case kEmrSetBrushOrgEx:
        SetBrushOrgEx(dc, aR.I32(8), aR.I32(12), nullptr);
        return true;
    case kEmrSetPixelV:
        SetPixel(dc, aR.I32(8), aR.I32(12), aR.U32(16));
        return aR.Fits(8, 12);
    case kEmrSetMapMode:
        aP.SetMapMode(aR.I32(8));
        return true;
    case kEmrSetBkMode:
        SetBkMode(dc, aR.I32(8));
        return true;
    case kEmrSetPolyFillMode:
        SetPolyFillMode(dc, aR.I32(8));
        return true;
    case kEmrSetRop2:
        SetROP2(dc, aR.I32(8));
        return true;
    case kEmrSetStretchBltMode:
        SetStretchBltMode(dc, aR.I32(8));
        return true;
    case kEmrSetTextAlign:
        SetTextAlign(dc, aR.U32(8));
        return true;
    case kEmrSetTextColor:
        SetTextColor(dc, aR.U32(8));
        return true;
    case kEmrSetBkColor:
        SetBkColor(dc, aR.U32(8));
        return true;
    case kEmrOffsetClipRgn:
        OffsetClipRgn(dc, aR.I32(8), aR.I32(12));
        return true;
    case kEmrMoveToEx:
        MoveToEx(dc, aR.I32(8), aR.I32(12), nullptr);
        return aR.Fits(8, 8);
    case kEmrLineTo:
        LineTo(dc, aR.I32(8), aR.I32(12));
        return aR.Fits(8, 8);
    case kEmrExcludeClipRect:
    case kEmrIntersectClipRect: {
        RECT r = aR.Rect32(8);
        if (aType == kEmrExcludeClipRect)
            ExcludeClipRect(dc, r.left, r.top, r.right, r.bottom);
        else
            IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        return aR.Fits(8, 16);
    }
    case kEmrSaveDc:
        aP.Save();
        return true;
    case kEmrRestoreDc:
        aP.Restore(aR.I32(8));
        return true;
    case kEmrSetWorldTransform:
        aP.SetWorld(XformAt(aR, 8));
        return aR.Fits(8, 24);
    case kEmrModifyWorldTransform:
        aP.ModifyWorld(XformAt(aR, 8), aR.U32(32));
        return aR.Fits(8, 28);
    case kEmrSelectObject: {
        uint32_t index = aR.U32(8);
        // The top bit tells stock objects from the metafile's own numbered ones: 0x80000007
        // selects stock object 7, BLACK_PEN, while 7 selects what a create record stored in slot
        // 7.
        if (index & 0x80000000u)
            aP.SelectStock(static_cast<int>(index & 0x7FFFFFFFu));
        else
            aP.Select(index);
        return true;
    }
    case kEmrDeleteObject:
        aP.Delete(aR.U32(8));
        return true;
    case kEmrCreatePen:
        // The width is stored as a point. Its x at 16 is the pen width; the y at 20 is passed
        // over, which puts the colour at 24.
        aP.Store(aR.U32(8), CreatePen(aR.I32(12), aR.I32(16), aR.U32(24)));
        return aR.Fits(8, 20);
    case kEmrExtCreatePen: {
        // The pen's own record from byte 28: style, width, brush style, colour, hatch, style entries.
        uint32_t entries = aR.U32(48);
        // At most 16 style entries are accepted. The minimum keeps the product small for any count
        // in the file, and the second test then refuses the larger counts before the vector is
        // made.
        if (!aR.Fits(52, static_cast<size_t>(std::min<uint32_t>(entries, 16)) * 4) || entries > 16)
            return false;
        std::vector<DWORD> styles(entries);
        for (uint32_t i = 0; i < entries; ++i)
            styles[i] = aR.U32(52 + i * 4);
        DWORD style = aR.U32(28);
        UINT brushStyle = aR.U32(36);
        // The pen's brush is reduced to null or solid in the record's colour; a hatched or
        // patterned pen comes out solid.
        LOGBRUSH brush{brushStyle == BS_NULL ? UINT{BS_NULL} : UINT{BS_SOLID}, aR.U32(40), 0};
        bool user = (style & PS_STYLE_MASK) == PS_USERSTYLE;
        // ExtCreatePen takes style entries just with PS_USERSTYLE and wants a count of 0 and a
        // null pointer otherwise, even if the record lists some.
        aP.Store(aR.U32(8), ExtCreatePen(style, aR.U32(32), &brush, user ? entries : 0,
                                         user && entries > 0 ? styles.data() : nullptr));
        return true;
    }
    case kEmrCreateBrushIndirect: {
        LOGBRUSH brush{aR.U32(12), aR.U32(16), aR.U32(20)};
        // Pattern styles would make CreateBrushIndirect take lbHatch for a handle or pointer,
        // which a number from a file is not. Such a brush becomes solid in its colour.
        if (brush.lbStyle != BS_SOLID && brush.lbStyle != BS_NULL && brush.lbStyle != BS_HATCHED)
            brush.lbStyle = BS_SOLID;
        aP.Store(aR.U32(8), CreateBrushIndirect(&brush));
        return aR.Fits(8, 16);
    }
    case kEmrCreateDibPatternBrushPt: {
        CKwMetaDib dib;
        if (!KwGdiMetaDib(aR, aR.U32(16), aR.U32(20), aR.U32(24), aR.U32(28), dib))
            return false;
        // Header and bits may lie apart in the record, while the brush is made from one packed
        // block: header, masks or colour table, then the pixel rows. They are joined in packed; h
        // refers to dib, so resizing packed does not disturb it.
        std::vector<BYTE> packed(dib.m_Info);
        const BITMAPINFOHEADER& h = dib.Info()->bmiHeader;
        // Rows are padded to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) /
        // 32 = 8 units, 32 bytes. The height is taken without its sign below, as a top-down bitmap
        // has a negative one.
        size_t stride = ((static_cast<size_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
        // The 40-byte header is followed by three 4-byte masks for BI_BITFIELDS and 4 bytes per
        // colour used: 16 colours without masks give 104. The bits must start exactly there.
        size_t tableSize = 40 + (h.biCompression == BI_BITFIELDS ? 12 : 0) + h.biClrUsed * 4;
        packed.resize(tableSize);
        packed.insert(packed.end(), dib.m_Bits, dib.m_Bits + stride * static_cast<size_t>(std::abs(h.biHeight)));
        CKwMetaRecord whole(packed.data(), packed.size());
        aP.Store(aR.U32(8), KwGdiMetaPatternBrush(whole, 0, packed.size()));
        return true;
    }
    case kEmrExtCreateFontIndirectW: {
        if (!aR.Fits(12, sizeof(LOGFONTW)))
            return false;
        LOGFONTW font;
        std::memcpy(&font, aR.At(12), sizeof(font));
        // A name that fills the whole array has no terminator in the file; ending it here keeps
        // readers of the string inside the structure.
        font.lfFaceName[LF_FACESIZE - 1] = 0;
        aP.Store(aR.U32(8), CreateFontIndirectW(&font));
        return true;
    }
    case kEmrAngleArc:
        AngleArc(dc, aR.I32(8), aR.I32(12), aR.U32(16), aR.F32(20), aR.F32(24));
        return aR.Fits(8, 20);
    case kEmrEllipse:
    case kEmrRectangle: {
        RECT r = aR.Rect32(8);
        if (aType == kEmrEllipse)
            Ellipse(dc, r.left, r.top, r.right, r.bottom);
        else
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
        return aR.Fits(8, 16);
    }
    case kEmrRoundRect: {
        RECT r = aR.Rect32(8);
        RoundRect(dc, r.left, r.top, r.right, r.bottom, aR.I32(24), aR.I32(28));
        return aR.Fits(8, 24);
    }
    case kEmrArc:
    case kEmrChord:
    case kEmrPie:
    case kEmrArcTo: {
        RECT r = aR.Rect32(8);
        LONG x1 = aR.I32(24);
        LONG y1 = aR.I32(28);
        LONG x2 = aR.I32(32);
        LONG y2 = aR.I32(36);
        if (aType == kEmrArc)
            Arc(dc, r.left, r.top, r.right, r.bottom, x1, y1, x2, y2);
        else if (aType == kEmrChord)
            Chord(dc, r.left, r.top, r.right, r.bottom, x1, y1, x2, y2);
        else if (aType == kEmrPie)
            Pie(dc, r.left, r.top, r.right, r.bottom, x1, y1, x2, y2);
        else
            ArcTo(dc, r.left, r.top, r.right, r.bottom, x1, y1, x2, y2);
        return aR.Fits(8, 32);
    }
    case kEmrSetArcDirection:
        SetArcDirection(dc, aR.I32(8));
        return true;
    case kEmrBeginPath:
        BeginPath(dc);
        return true;
    case kEmrEndPath:
        EndPath(dc);
        return true;
    case kEmrCloseFigure:
        CloseFigure(dc);
        return true;
    case kEmrFillPath:
        FillPath(dc);
        return true;
    case kEmrStrokeAndFillPath:
        StrokeAndFillPath(dc);
        return true;
    case kEmrStrokePath:
        StrokePath(dc);
        return true;
    case kEmrFlattenPath:
        FlattenPath(dc);
        return true;
    case kEmrAbortPath:
        AbortPath(dc);
        return true;
    case kEmrSelectClipPath:
        aP.ClipPath(aR.I32(8));
        return true;
    case kEmrExtSelectClipRgn: {
        size_t size = aR.U32(8);
        int mode = aR.I32(12);
        // A size of zero is a valid record without a region, so it is passed on as null together
        // with its mode and is not treated as cut short.
        if (size == 0) {
            aP.ClipRegion(nullptr, 0, mode);
            return true;
        }
        if (!aR.Fits(16, size))
            return false;
        aP.ClipRegion(reinterpret_cast<const RGNDATA*>(aR.At(16)), size, mode);
        return true;
    }
    case kEmrFillRgn:
    case kEmrFrameRgn:
    case kEmrPaintRgn:
        return FillRegion(aP, aR, aType);
    case kEmrBitBlt:
    case kEmrStretchBlt:
    case kEmrStretchDiBits:
    case kEmrSetDiBitsToDevice:
        return Bitmap(aP, aR, aType);
    case kEmrExtTextOutA:
    case kEmrExtTextOutW:
        return TextRecord(aP, aR, aType == kEmrExtTextOutW);
    case kEmrSetMiterLimit:
    case kEmrSetMapperFlags:
    case kEmrSetMetaRgn:
    case kEmrSelectPalette:
    case kEmrCreatePalette:
    case kEmrRealizePalette:
    case kEmrGdiComment:
    case kEmrSetIcmMode:
    case kEmrSetLayout:
        return true; // nothing a picture of ours shows
    default:
        // An unlisted type is reported to the player and skipped; its size is already known to the
        // caller, so the next record can still be found.
        aP.Unknown("EMF record", aType);
        return true;
    }
}

} // namespace

// Walks the buffer record by record. It returns true at EMR_EOF or when fewer than 8 bytes remain,
// so a missing end record is accepted, and false at the first malformed record. What was drawn
// until then stays.
bool KwGdiPlayEmfRecords(CKwMetaPlayer& aPlayer, const BYTE* aBytes, size_t aSize)
{
    size_t at = 0;
    while (at + 8 <= aSize) {
        CKwMetaRecord head(aBytes + at, aSize - at);
        uint32_t type = head.U32(0);
        uint32_t size = head.U32(4);
        // A size below 8 could not hold type and size, and zero would keep the loop in place for
        // ever. The subtraction cannot wrap, because the loop condition keeps at below aSize.
        if (size < 8 || size % 4 != 0 || size > aSize - at)
            return false;
        if (type == EMR_EOF)
            return true;
        // Play gets a view of exactly this record, unlike head, which spans the rest of the
        // buffer. Its Fits checks therefore stop at the record's end and not somewhere in the next
        // one. The header record draws nothing and is stepped over.
        if (type != EMR_HEADER && !Play(aPlayer, CKwMetaRecord(aBytes + at, size), type))
            return false;
        at += size;
    }
    return true;
}
