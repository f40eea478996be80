/*
 * Replays drawing records on a DC. The functions taking record objects convert them with the
 * QDXGdiConvert helpers, pass the temporary blocks to a matching lower function that creates and
 * selects the GDI objects, and free the blocks afterwards. The lower functions put back the pens
 * and brushes they select, but colours, background mode and mix mode stay on the DC, except for
 * text, which saves and restores the whole DC. Text runs also share one remembered origin across
 * calls, so their order matters. Several functions return 1 even when nothing could be drawn.
 */
#include "render/QDXGdiDraw.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "KwGdiBitmaps.h"
#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "KwGdiText.h"
#include "KwPlatformCodePages.h"
#include "records/QDXBitmap.h"
#include "records/QDXBrush.h"
#include "records/QDXFontDescriptor.h"
#include "records/QDXPen.h"
#include "records/QDXRecordRefs.h"
#include "records/QDXRegion.h"
#include "records/QDXShape.h"
#include "records/QDXStringObject.h"
#include "records/QDXText.h"
#include "render/QDXGdiConvert.h"
#include "util/QDXDib.h"
#include "util/QDXUtil.h"

// AsPoints casts whole arrays, so a size difference would misplace every point after the first.
// Only the size is checked here; x must also stay before y.
static_assert(sizeof(QDXPoint) == sizeof(POINT), "record points are drawing-layer points");

namespace {

// Origin of the last text run that carried alignment bit 0x80 and did not continue another. It is
// shared by all DCs and documents, and (-1, -1) stands for none yet.
POINT g_lastTextPoint{-1, -1};

const POINT* AsPoints(const QDXPoint* aPoints)
{
    return reinterpret_cast<const POINT*>(aPoints);
}

// Brushes made for one call and put back after it.
class CBrushScope
{
public:
    CBrushScope(HDC aDc, const LOGBRUSH* aBrush) : m_dc(aDc), m_brush(QDXCreateRecordBrush(aBrush))
    {
        // Without a brush the stock null brush is selected, so interiors stay unpainted instead of
        // taking whatever brush the DC held before.
        m_old = SelectObject(aDc, m_brush != nullptr ? m_brush : GetStockObject(NULL_BRUSH));
    }
    ~CBrushScope()
    {
        // The old brush goes back first, because a brush must not be deleted while a DC still has
        // it selected.
        SelectObject(m_dc, m_old);
        if (m_brush != nullptr)
            DeleteObject(m_brush);
    }
    // A copy would restore the DC and delete the brush a second time.
    CBrushScope(const CBrushScope&) = delete;
    CBrushScope& operator=(const CBrushScope&) = delete;

private:
    HDC m_dc;
    HBRUSH m_brush;
    HGDIOBJ m_old;
};

// The brush a record names: a bitmap pattern through its bitmap record, any other through its style. *aFailed is
// set when a record was there but gave nothing.
LOGBRUSH* NewBrushOf(const CQDXBrush* aBrush, CQDXDocument* aDocument, bool* aFailed)
{
    *aFailed = false;
    // Null with *aFailed false means the record has no brush. QDXDrawPattern and QDXDrawBitBlt
    // give up on a failure, while QDXDrawPath and QDXDrawRegion ignore it and go on with the null
    // brush, so a shape keeps its outline.
    if (aBrush == nullptr)
        return nullptr;
    LOGBRUSH* brush = nullptr;
    if (aBrush->GetHeader().style == 5) {
        const auto* bitmap = static_cast<const CQDXBitmap*>(QDXFindRecord(aDocument, aBrush->GetHeader().bitmapId, 34));
        brush = QDXNewDibPatternBrush(aBrush, bitmap);
    } else {
        brush = QDXNewLogBrush(aBrush);
        // A style or hatch the conversion does not know counts as a failure, as a null brush would.
        if (brush != nullptr && brush->lbStyle == BS_NULL && aBrush->GetHeader().style != 1) {
            QDXFree(brush);
            brush = nullptr;
        }
    }
    *aFailed = brush == nullptr;
    return brush;
}

void FreeBrush(LOGBRUSH* aBrush)
{
    if (aBrush == nullptr)
        return;
    // lbHatch is an owned pointer for this style only. For a hatched brush it is a small index and
    // must not be freed.
    if (aBrush->lbStyle == kQDXBrushDibPatternPt)
        QDXFree(reinterpret_cast<void*>(aBrush->lbHatch));
    QDXFree(aBrush);
}

// Region data as a drawing-layer region.
HRGN RegionOf(const RGNDATA* aData)
{
    // 16 bytes per rectangle, the layout QDXNewRegionData builds; nCount must not exceed what the
    // buffer holds.
    return ExtCreateRegion(nullptr, sizeof(RGNDATAHEADER) + 16u * aData->rdh.nCount, aData);
}

} // namespace

// Convert a code once only: 0 gives TRANSPARENT, whose own value is 1, and a second pass would
// turn that into OPAQUE. Codes above 1 pass unchanged. QDXFillModeOf has the same trap with
// ALTERNATE and WINDING.
int QDXBkModeOf(int aCode)
{
    return aCode == 0 ? TRANSPARENT : aCode == 1 ? OPAQUE : aCode;
}

int QDXFillModeOf(int aCode)
{
    return aCode == 0 ? ALTERNATE : aCode == 1 ? WINDING : aCode;
}

HPEN QDXCreateRecordPen(int aKind, const void* aPen)
{
    if (aPen == nullptr)
        return nullptr;
    // The kind alone decides how the untyped block is read, so it must be the one QDXNewRecordPen
    // returned with that block.
    if (aKind == kQDXPenLogical)
        return CreatePenIndirect(static_cast<const LOGPEN*>(aPen));
    if (aKind != kQDXPenExtended)
        return nullptr;
    const auto* pen = static_cast<const EXTLOGPEN*>(aPen);
    LOGBRUSH brush{pen->elpBrushStyle, pen->elpColor, pen->elpHatch};
    // ExtCreatePen accepts a dash array for PS_USERSTYLE only. A record may hold a count for
    // another style, so elpNumEntries is not passed on here.
    if ((pen->elpPenStyle & PS_STYLE_MASK) != PS_USERSTYLE)
        return ExtCreatePen(pen->elpPenStyle, pen->elpWidth, &brush, 0, nullptr);
    std::vector<DWORD> entries(pen->elpStyleEntry, pen->elpStyleEntry + pen->elpNumEntries);
    return ExtCreatePen(pen->elpPenStyle, pen->elpWidth, &brush, DWORD(entries.size()), entries.data());
}

HBRUSH QDXCreateRecordBrush(const LOGBRUSH* aBrush)
{
    if (aBrush == nullptr)
        return nullptr;
    if (aBrush->lbStyle != kQDXBrushDibPatternPt)
        return CreateBrushIndirect(aBrush);
    // The packed bitmap becomes a picture the pattern brush copies.
    const auto* info = reinterpret_cast<const BITMAPINFO*>(aBrush->lbHatch);
    if (info == nullptr)
        return nullptr;
    const QDXBitmapInfoHeader& h = *reinterpret_cast<const QDXBitmapInfoHeader*>(info);
    // Repeats the layout of QDXNewPackedDib and must change with it. A 4-bit picture without a
    // used count has 16 colours, so its bits start 40 + 64 bytes in.
    const DWORD table = h.biBitCount > 8 ? 0 : (h.biClrUsed != 0 ? h.biClrUsed : (1u << h.biBitCount)) * 4;
    const BYTE* bits = reinterpret_cast<const BYTE*>(info) + h.biSize + table;
    HDC dc = CreateCompatibleDC(nullptr);
    void* pixels = nullptr;
    BITMAPINFO dib{};
    // The copy keeps the sign of the source height, and so its row order, but always has 32 bits a
    // pixel; StretchDIBits does the colour conversion.
    dib.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), h.biWidth, h.biHeight, 1, 32, 0, 0, 0, 0, 0, 0};
    HBITMAP bitmap = CreateDIBSection(dc, &dib, DIB_RGB_COLORS, &pixels, nullptr, 0);
    HBRUSH brush = nullptr;
    if (bitmap != nullptr) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        const int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
        StretchDIBits(dc, 0, 0, h.biWidth, height, 0, 0, h.biWidth, height, bits, info, DIB_RGB_COLORS, SRCCOPY);
        // The bitmap leaves the DC before the brush is made from it and before it is deleted. The
        // brush keeps its own copy, so the bitmap is not needed afterwards.
        SelectObject(dc, old);
        brush = CreatePatternBrush(bitmap);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    return brush;
}

// The pattern is monochrome, so its colours are not fixed here: on drawing, 0 bits take the DC's
// text colour and 1 bits its background colour. Set both before painting. The caller deletes the
// brush.
HBRUSH QDXCreatePatternBrush(int aPattern)
{
    static const BYTE kPatterns[48][8] = {
        {0x7F, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF}, {0x7F, 0xFF, 0xF7, 0xFF, 0x7F, 0xFF, 0xF7, 0xFF},
        {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF}, {0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77},
        {0x55, 0xBB, 0x55, 0xEE, 0x55, 0xBB, 0x55, 0xEE}, {0x55, 0xEA, 0x55, 0xAA, 0x55, 0xAA, 0x57, 0xAA},
        {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}, {0x22, 0x55, 0x88, 0x55, 0x22, 0x55, 0x88, 0x55},
        {0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88}, {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
        {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00}, {0x80, 0x00, 0x00, 0x00, 0x08, 0x00, 0x00, 0x00},
        {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF}, {0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33},
        {0x33, 0x99, 0xCC, 0x66, 0x33, 0x99, 0xCC, 0x6E}, {0xCC, 0x99, 0x33, 0x66, 0xCC, 0x99, 0x33, 0x66},
        {0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC}, {0x7D, 0xBB, 0xD5, 0xEE, 0x75, 0xBB, 0x57, 0xEF},
        {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0xFF}, {0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77},
        {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE}, {0x77, 0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB},
        {0x00, 0x77, 0x77, 0x77, 0x00, 0x77, 0x77, 0x77}, {0x77, 0xFF, 0xDD, 0xFF, 0x77, 0xFF, 0xDD, 0xFF},
        {0x1F, 0x8F, 0xC7, 0xE3, 0xF1, 0xF8, 0x7C, 0x3E}, {0xF8, 0xF1, 0xE3, 0xC7, 0x8F, 0x1F, 0x3E, 0x7C},
        {0xEE, 0xDD, 0xBB, 0x77, 0xFF, 0xFF, 0xFF, 0xFF}, {0x77, 0xBB, 0xDD, 0xEE, 0xFF, 0xFF, 0xFF, 0xFF},
        {0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}, {0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF},
        {0xF7, 0xF7, 0xF7, 0xF7, 0x7F, 0x7F, 0x7F, 0x7F}, {0xF0, 0xFF, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF},
        {0x3F, 0x39, 0xC9, 0xCF, 0xFC, 0x9C, 0x93, 0xF3}, {0x00, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F, 0x7F},
        {0x00, 0xFE, 0xFE, 0xFE, 0x00, 0xEF, 0xEF, 0xEF}, {0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0},
        {0x7F, 0xFB, 0xBF, 0xF7, 0xFE, 0xDF, 0xFD, 0xEF}, {0xCF, 0xB7, 0x7B, 0xFC, 0xCF, 0xB7, 0x7B, 0xFC},
        {0xEF, 0xC7, 0x83, 0x01, 0x83, 0xC7, 0xEF, 0xFF}, {0xDF, 0xBF, 0x7F, 0xFE, 0xFC, 0x7B, 0xB7, 0xCF},
        {0x7F, 0xBE, 0xDD, 0xEB, 0xF7, 0xEB, 0xDD, 0xBE}, {0x55, 0xAA, 0x55, 0xAA, 0xF0, 0xF0, 0xF0, 0xF0},
        {0x88, 0x76, 0x70, 0x70, 0x88, 0x67, 0x07, 0x07}, {0x7D, 0xBB, 0xD5, 0xEE, 0x75, 0xBB, 0x57, 0xEF},
        {0x55, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF, 0x7F, 0xFF}, {0xDF, 0xBF, 0xDF, 0xFF, 0xFB, 0xFD, 0xFB, 0xFF},
        {0x3F, 0xDE, 0xED, 0xF3, 0xFC, 0x7F, 0xBF, 0xBF}, {0xF3, 0x6D, 0x9F, 0xFF, 0xF3, 0x6D, 0x9F, 0xFF},
    };
    if (aPattern < 1 || aPattern > 48)
        return nullptr;
    // Monochrome rows are padded to 16 bits.
    BYTE rows[16] = {};
    // Pattern row r goes to byte 2r and the byte after it stays zero as padding: row 3 fills byte
    // 6, and byte 7 is unused.
    for (int r = 0; r < 8; ++r)
        rows[2 * r] = kPatterns[aPattern - 1][r];
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 1, rows);
    if (bitmap == nullptr)
        return nullptr;
    HBRUSH brush = CreatePatternBrush(bitmap);
    DeleteObject(bitmap);
    return brush;
}

// Sends the points to the DC one segment at a time, normally between BeginPath and EndPath. aTypes
// must hold one type for each point. Types other than move, line and curve are skipped.
int QDXDrawPathPoints(HDC aDc, const QDXPoint* aPoints, const BYTE* aTypes, WORD aCount, bool aWiden)
{
    if (aPoints == nullptr || aTypes == nullptr)
        return 1;
    std::vector<QDXPoint> widened;
    const QDXPoint* points = aPoints;
    if (aWiden && aCount > 0) {
        QDXPoint lo{INT_MAX, INT_MAX}, hi{INT_MIN, INT_MIN};
        for (int i = 0; i < aCount; ++i) {
            lo.x = std::min(lo.x, aPoints[i].x);
            lo.y = std::min(lo.y, aPoints[i].y);
            hi.x = std::max(hi.x, aPoints[i].x);
            hi.y = std::max(hi.y, aPoints[i].y);
        }
        // The bounds are scaled as sizes, without origins, so equal results mean that the points
        // fall within one pixel on that axis. With extents 1440 to 96, x values 100 and 104 both
        // give 7.
        const SIZE a = QDXLogToDevSize(aDc, SIZE{lo.x, lo.y});
        const SIZE b = QDXLogToDevSize(aDc, SIZE{hi.x, hi.y});
        if (a.cx == b.cx || a.cy == b.cy) {
            // The points belong to the record, so the change is made on a copy.
            widened.assign(aPoints, aPoints + aCount);
            const int one = QDXMinDevLength(&aDc, 1);
            // An axis whose points all share one value has nothing to widen: moving them would only shift the line.
            for (QDXPoint& p : widened) {
                // Only points on the far edge move. In the example, one pixel is 15 units, so 104
                // becomes 115, which scales to 8 and no longer meets the 7 of the near edge.
                if (a.cx == b.cx && lo.x != hi.x && p.x == hi.x)
                    p.x = lo.x + one;
                if (a.cy == b.cy && lo.y != hi.y && p.y == hi.y)
                    p.y = lo.y + one;
            }
            points = widened.data();
        }
    }
    for (int i = 0; i < aCount; ++i) {
        // The close flag is a bit added to the type, so it is removed for the comparison and
        // tested separately once the segment is drawn.
        const BYTE type = aTypes[i] & ~PT_CLOSEFIGURE;
        if (type == PT_MOVETO || type == PT_LINETO) {
            if (type == PT_MOVETO)
                MoveToEx(aDc, points[i].x, points[i].y, nullptr);
            else
                LineTo(aDc, points[i].x, points[i].y);
            if ((aTypes[i] & PT_CLOSEFIGURE) != 0)
                CloseFigure(aDc);
        } else if (type == PT_BEZIERTO) {
            if (i + 2 >= aCount)
                break; // a curve without its three points ends the replay
            PolyBezierTo(aDc, AsPoints(points + i), 3);
            // The flag counts on the second or third point of a curve; on the first it is ignored.
            if (((aTypes[i + 1] | aTypes[i + 2]) & PT_CLOSEFIGURE) != 0)
                CloseFigure(aDc);
            // Together with the loop's own step this passes all three points of the curve.
            i += 2;
        }
    }
    return 1;
}

// Changes the pen block it is given: the width in aPen may be raised. Pass a temporary block, as
// QDXDrawPath does, and the record itself stays as it was.
int QDXDrawShapeRecord(HDC* aTarget, int aShape, WORD aCount, const BYTE* aTypes, const QDXPoint* aPoints,
                       int aPaintKind, int aFillMode, int aBkMode, COLORREF aBkColor, COLORREF aTextColor, int aMix,
                       int aPenKind, void* aPen, const LOGBRUSH* aBrush)
{
    HDC dc = *aTarget;
    // The top byte of a COLORREF selects palette lookups, so only the 24 colour bits are let
    // through.
    SetBkColor(dc, aBkColor & 0xFFFFFFu);
    SetTextColor(dc, aTextColor & 0xFFFFFFu);
    SetBkMode(dc, aBkMode);
    if (aShape == kQDXShapePolygon || aShape == 12)
        SetPolyFillMode(dc, aFillMode);
    SetROP2(dc, aMix & 0xFF);
    HPEN pen = nullptr;
    if (aPen != nullptr) {
        if (aPenKind == kQDXPenLogical) {
            auto* logical = static_cast<LOGPEN*>(aPen);
            // A width below one pixel is raised to one, in logical units. This must come before
            // the pen is created, since the pen takes its width from this block.
            logical->lopnWidth.x = QDXMinDevLength(aTarget, logical->lopnWidth.x);
        } else if (aPenKind == kQDXPenExtended) {
            auto* extended = static_cast<EXTLOGPEN*>(aPen);
            extended->elpWidth = DWORD(QDXMinDevLength(aTarget, int(extended->elpWidth)));
        }
        pen = QDXCreateRecordPen(aPenKind, aPen);
    }
    // Without a pen, or when creating it failed, the null pen suppresses the outline instead of
    // leaving the DC's previous pen in use.
    HGDIOBJ oldPen = SelectObject(dc, pen != nullptr ? pen : GetStockObject(NULL_PEN));
    {
        // Lives until the end of this block, so every shape below is filled with it and the old
        // brush is back before the pen is restored.
        CBrushScope brush(dc, aBrush);
        const POINT* p = AsPoints(aPoints);
        // Each primitive reads only the points the record holds.
        auto has = [&](int aNeeded) { return aPoints != nullptr && aCount >= aNeeded; };
        switch (aShape) {
        case kQDXShapeEllipse:
            if (has(2)) {
                // The corners are sorted so that the pixel differences below do not depend on
                // which corner the record names first.
                POINT corners[2] = {{std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y)},
                                    {std::max(p[0].x, p[1].x), std::max(p[0].y, p[1].y)}};
                POINT device[2] = {corners[0], corners[1]};
                LPtoDP(dc, device, 2);
                // An ellipse under 2 pixels in either direction is stretched to 2 pixels there,
                // then mapped back to logical units, because Ellipse expects those. A box of 1 by
                // 5 pixels is drawn as 2 by 5.
                if (device[1].x - device[0].x < 2 || device[1].y - device[0].y < 2) {
                    if (device[1].x - device[0].x < 2)
                        device[1].x = device[0].x + 2;
                    if (device[1].y - device[0].y < 2)
                        device[1].y = device[0].y + 2;
                    DPtoLP(dc, device, 2);
                    Ellipse(dc, device[0].x, device[0].y, device[1].x, device[1].y);
                } else {
                    Ellipse(dc, p[0].x, p[0].y, p[1].x, p[1].y);
                }
            }
            break;
        case kQDXShapePie:
        case kQDXShapeChord:
        case kQDXShapeArc:
            if (has(4)) {
                // The three calls share one signature: two corners of the bounding box, then the
                // two points whose radials bound the arc.
                auto* call = aShape == kQDXShapePie ? Pie : aShape == kQDXShapeChord ? Chord : Arc;
                call(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y, p[3].x, p[3].y);
            }
            break;
        case kQDXShapeRectangle:
            // The corners are sorted, then the right and bottom edges move out by 18 logical
            // units: (10, 10) to (50, 40) is drawn as (10, 10) to (68, 58).
            if (has(2))
                Rectangle(dc, std::min(p[0].x, p[1].x), std::min(p[0].y, p[1].y), std::max(p[0].x, p[1].x) + 18,
                          std::max(p[0].y, p[1].y) + 18);
            break;
        case kQDXShapeRoundRect:
            // The third point is not a position but the width and height of the corner ellipse.
            if (has(3))
                RoundRect(dc, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case kQDXShapeLine:
            if (has(2)) {
                MoveToEx(dc, p[0].x, p[0].y, nullptr);
                LineTo(dc, p[1].x, p[1].y);
            }
            break;
        case kQDXShapePolyline:
            if (has(1))
                Polyline(dc, p, aCount);
            break;
        case kQDXShapePolygon:
            if (has(1))
                Polygon(dc, p, aCount);
            break;
        case kQDXShapePolyBezier:
            if (has(1))
                PolyBezier(dc, p, aCount);
            break;
        case kQDXShapePolyDraw:
            if (has(1) && aTypes != nullptr)
                PolyDraw(dc, p, aTypes, aCount);
            break;
        case 10:
        case 12:
        case 15:
            // The segments are collected first and painted afterwards as one path. Only paint kind
            // 2 widens thin paths. Kinds 0 and 1 stroke, 2 and 3 also fill, and any other kind
            // paints nothing.
            BeginPath(dc);
            QDXDrawPathPoints(dc, aPoints, aTypes, aCount, aPaintKind == 2);
            EndPath(dc);
            if (aPaintKind == 0 || aPaintKind == 1)
                StrokePath(dc);
            else if (aPaintKind == 2 || aPaintKind == 3)
                StrokeAndFillPath(dc);
            break;
        default:
            break;
        }
    }
    // The pen is deselected before it is deleted, as GDI requires.
    SelectObject(dc, oldPen);
    if (pen != nullptr)
        DeleteObject(pen);
    return 1;
}

int QDXDrawRegionRecord(HDC* aTarget, int aOperation, int aFrameWidth, int aFrameHeight, COLORREF aBkColor,
                        COLORREF aTextColor, int aMix, const LOGBRUSH* aBrush, RGNDATA* aData)
{
    HDC dc = *aTarget;
    SetBkColor(dc, aBkColor & 0xFFFFFFu);
    SetTextColor(dc, aTextColor & 0xFFFFFFu);
    SetROP2(dc, aMix & 0xFF);
    HBRUSH brush = QDXCreateRecordBrush(aBrush);
    // PaintRgn paints with the selected brush, while FillRgn and FrameRgn take a handle, so the
    // same brush is supplied both ways.
    HGDIOBJ old = SelectObject(dc, brush != nullptr ? brush : GetStockObject(NULL_BRUSH));
    HGDIOBJ fill = brush != nullptr ? brush : GetStockObject(NULL_BRUSH);
    HRGN region = aData != nullptr ? RegionOf(aData) : nullptr;
    int result = 1;
    if (region != nullptr) {
        switch (aOperation) {
        case 0:
            FillRgn(dc, region, static_cast<HBRUSH>(fill));
            break;
        case 1:
            FrameRgn(dc, region, static_cast<HBRUSH>(fill), aFrameWidth, aFrameHeight);
            break;
        case 2:
            InvertRgn(dc, region);
            break;
        case 3:
            PaintRgn(dc, region);
            break;
        default:
            result = 0;
            break;
        }
        DeleteObject(region);
    } else if (aOperation < 0 || aOperation > 3) {
        // Without a region nothing is drawn, yet a known operation still returns 1; 0 is kept for
        // operations outside 0 to 3.
        result = 0;
    }
    SelectObject(dc, old);
    if (brush != nullptr)
        DeleteObject(brush);
    return result;
}

// Rewrites aData in place for modes 0 to 4, so the block cannot be used again as logical
// coordinates.
int QDXSelectClipRegion(HDC* aTarget, int aMode, RGNDATA* aData)
{
    HDC dc = *aTarget;
    if (aData == nullptr) {
        // No region data with mode 0 removes the clipping altogether; the other modes have nothing
        // to combine with and fail.
        if (aMode != 0)
            return 0;
        SelectClipRgn(dc, nullptr);
        return 1;
    }
    RECT* rects = reinterpret_cast<RECT*>(aData->Buffer);
    if (aMode == 8) {
        // Mode 8 moves the present clip region: the left and top of the first rectangle are read
        // as the x and y offsets. They stay unconverted, since OffsetClipRgn takes logical units.
        if (aData->rdh.nCount > 0)
            OffsetClipRgn(dc, rects[0].left, rects[0].top);
        return 1;
    }
    static const int kModes[] = {RGN_COPY, RGN_DIFF, RGN_OR, RGN_AND, RGN_XOR};
    if (aMode < 0 || aMode > 4)
        return 0;
    // Clip regions are measured in device units, unlike the logical coordinates of the record. The
    // corners are sorted again because a flipped axis swaps top and bottom.
    auto toDevice = [dc](RECT& aRect) {
        POINT corners[2] = {{aRect.left, aRect.top}, {aRect.right, aRect.bottom}};
        LPtoDP(dc, corners, 2);
        aRect = RECT{std::min(corners[0].x, corners[1].x), std::min(corners[0].y, corners[1].y),
                     std::max(corners[0].x, corners[1].x), std::max(corners[0].y, corners[1].y)};
    };
    // The bounding box must be converted along with the rectangles, or it would no longer enclose
    // them.
    toDevice(aData->rdh.rcBound);
    for (DWORD i = 0; i < aData->rdh.nCount; ++i)
        toDevice(rects[i]);
    HRGN region = RegionOf(aData);
    if (region != nullptr) {
        ExtSelectClipRgn(dc, region, kModes[aMode]);
        DeleteObject(region);
    }
    return 1;
}

int QDXDrawBitBltRecord(HDC* aTarget, int aX, int aY, int aSrcX, int aSrcY, int aWidth, int aHeight, int aSrcWidth,
                        int aSrcHeight, COLORREF aBkColor, COLORREF aTextColor, DWORD aRop, const LOGBRUSH* aBrush,
                        const BITMAPINFO* aHeader, const void* aBits)
{
    HDC dc = *aTarget;
    const int oldMode = SetStretchBltMode(dc, HALFTONE);
    // The brush origin has to be set again after switching to HALFTONE, or brushes can be
    // misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    SetBkColor(dc, aBkColor & 0xFFFFFFu);
    SetTextColor(dc, aTextColor & 0xFFFFFFu);
    int result = 1;
    {
        CBrushScope brush(dc, aBrush);
        // Without a picture only the brush takes part, so the raster operation is applied through
        // PatBlt.
        if (aHeader == nullptr || aBits == nullptr) {
            PatBlt(dc, aX, aY, aWidth, aHeight, aRop);
        } else if (aRop == SRCAND && aHeader->bmiHeader.biBitCount == 1) {
            // A monochrome mask scaled by the halftone filter is made pure black and white again.
            const SIZE device = QDXLogToDevSize(dc, SIZE{aWidth, aHeight});
            // The size can be negative on a flipped axis and can round to 0, neither of which
            // suits a bitmap width; at least one pixel is kept.
            const int dw = std::max(1, std::abs(int(device.cx)));
            const int dh = std::max(1, std::abs(int(device.cy)));
            HDC memory = CreateCompatibleDC(nullptr);
            BITMAPINFO info{};
            info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), dw, dh, 1, 32, 0, 0, 0, 0, 0, 0};
            void* pixels = nullptr;
            HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
            if (bitmap != nullptr && pixels != nullptr) {
                HGDIOBJ old = SelectObject(memory, bitmap);
                SetStretchBltMode(memory, HALFTONE);
                // The mask is scaled here to its final pixel size, so the second transfer below
                // does not need to resample it and bring greys back.
                StretchDIBits(memory, 0, 0, dw, dh, aSrcX, aSrcY, aSrcWidth, aSrcHeight, aBits, aHeader, DIB_RGB_COLORS,
                              SRCCOPY);
                BYTE* bytes = static_cast<BYTE*>(pixels);
                // Works on single bytes, 4 to a pixel: 124 becomes 0 and 125 becomes 255. The
                // count is computed in size_t so that a large mask does not overflow an int.
                for (size_t i = 0; i < size_t(dw) * size_t(dh) * 4u; ++i)
                    bytes[i] = bytes[i] < 125 ? 0 : 255;
                // With SRCAND, black mask pixels clear the target and white ones leave it
                // unchanged, so any grey would leave a dirty fringe.
                StretchDIBits(dc, aX, aY, aWidth, aHeight, 0, 0, dw, dh, pixels, &info, DIB_RGB_COLORS, SRCAND);
                SelectObject(memory, old);
                DeleteObject(bitmap);
            }
            DeleteDC(memory);
        } else if (StretchDIBits(dc, aX, aY, aWidth, aHeight, aSrcX, aSrcY, aSrcWidth, aSrcHeight, aBits, aHeader,
                                 DIB_RGB_COLORS, aRop) == 0) {
            result = 0;
        }
    }
    SetStretchBltMode(dc, oldMode);
    return result;
}

// aSize is both input and output: sides thinner than a pixel are raised to one, and the caller
// sees the size actually painted.
int QDXDrawPatBlt(HDC* aTarget, POINT aOrigin, SIZE* aSize, COLORREF aBkColor, COLORREF aTextColor, DWORD aRop,
                  const LOGBRUSH* aBrush)
{
    HDC dc = *aTarget;
    SetBkColor(dc, aBkColor & 0xFFFFFFu);
    SetTextColor(dc, aTextColor & 0xFFFFFFu);
    CBrushScope brush(dc, aBrush);
    aSize->cx = QDXMinDevLength(aTarget, aSize->cx);
    aSize->cy = QDXMinDevLength(aTarget, aSize->cy);
    PatBlt(dc, aOrigin.x, aOrigin.y, aSize->cx, aSize->cy, aRop);
    return 1;
}

// Pen and brush are optional, and the shape is drawn with whichever could be converted. The count
// is passed on as a 16-bit value, so it must fit in one.
int QDXDrawPath(HDC* aTarget, int aShape, int aCount, const BYTE* aTypes, const QDXPoint* aPoints, int aPaintKind,
                int aFillCode, int aBkCode, COLORREF aBkColor, COLORREF aTextColor, int aMix, const CQDXPen* aPen,
                const CQDXBrush* aBrush, CQDXDocument* aDocument)
{
    int penKind = kQDXPenNone;
    void* pen = QDXNewRecordPen(aPen, &penKind);
    bool failed = false;
    LOGBRUSH* brush = NewBrushOf(aBrush, aDocument, &failed);
    QDXDrawShapeRecord(aTarget, aShape, WORD(aCount), aTypes, aPoints, aPaintKind, QDXFillModeOf(aFillCode),
                       QDXBkModeOf(aBkCode), aBkColor, aTextColor, aMix, penKind, pen, brush);
    QDXFree(pen);
    FreeBrush(brush);
    return 1;
}

int QDXDrawRegion(HDC* aTarget, int aOperation, int aFrameWidth, int aFrameHeight, COLORREF aBkColor,
                  COLORREF aTextColor, int aMix, const CQDXBrush* aBrush, const CQDXRegion* aRegion,
                  CQDXDocument* aDocument)
{
    if (aRegion == nullptr)
        return 1;
    bool failed = false;
    LOGBRUSH* brush = NewBrushOf(aBrush, aDocument, &failed);
    // The block is a private copy, made for this call and freed below; a null one skips the
    // drawing.
    RGNDATA* data = QDXNewRegionData(aRegion);
    if (data != nullptr)
        QDXDrawRegionRecord(aTarget, aOperation, aFrameWidth, aFrameHeight, aBkColor, aTextColor, aMix, brush, data);
    QDXFree(data);
    FreeBrush(brush);
    return 1;
}

int QDXDrawClip(HDC* aTarget, int aMode, const CQDXRegion* aRegion)
{
    // A null region gives null data, which QDXSelectClipRegion takes as a request to remove the
    // clipping when the mode is 0. The converted rectangles land in this temporary block, not in
    // the record.
    RGNDATA* data = QDXNewRegionData(aRegion);
    QDXSelectClipRegion(aTarget, aMode, data);
    QDXFree(data);
    return 1;
}

int QDXDrawPattern(HDC* aTarget, POINT aOrigin, SIZE aSize, COLORREF aBkColor, COLORREF aTextColor, BYTE aRopIndex,
                   const CQDXBrush* aBrush, CQDXDocument* aDocument)
{
    bool failed = false;
    LOGBRUSH* brush = NewBrushOf(aBrush, aDocument, &failed);
    if (failed)
        return 0;
    POINT origin = aOrigin;
    // QDXDrawPatBlt may enlarge the size it is given, so it works on a local copy.
    SIZE size = aSize;
    QDXDrawPatBlt(aTarget, origin, &size, aBkColor, aTextColor, QDXMapStyleByte(aRopIndex), brush);
    FreeBrush(brush);
    return 1;
}

int QDXDrawBitBlt(HDC* aTarget, int aX, int aY, int aSrcX, int aSrcY, int aWidth, int aHeight, int aSrcWidth,
                  int aSrcHeight, COLORREF aBkColor, COLORREF aTextColor, BYTE aRopIndex, const CQDXBrush* aBrush,
                  const CQDXBitmap* aBitmap, CQDXDocument* aDocument)
{
    bool failed = false;
    LOGBRUSH* brush = NewBrushOf(aBrush, aDocument, &failed);
    if (failed)
        return 0;
    // One block with every row the header claims (zero where the record is short), so no transfer reads past it.
    BYTE* packed = nullptr;
    const BYTE* bits = nullptr;
    if (aBitmap != nullptr) {
        packed = QDXNewPackedDib(aBitmap);
        if (packed == nullptr) {
            // A converted brush may own a packed bitmap, so this early return must free it too.
            FreeBrush(brush);
            return 0;
        }
        const auto& h = *reinterpret_cast<const QDXBitmapInfoHeader*>(packed);
        // Must match the layout of QDXNewPackedDib. A 1-bit mask without a used count has 2
        // colours, so its bits start at 40 + 8 = 48.
        const DWORD table = h.biBitCount > 8 ? 0 : (h.biClrUsed != 0 ? h.biClrUsed : (1u << h.biBitCount)) * 4;
        bits = packed + sizeof(QDXBitmapInfoHeader) + table;
    }
    const int result =
        QDXDrawBitBltRecord(aTarget, aX, aY, aSrcX, aSrcY, aWidth, aHeight, aSrcWidth, aSrcHeight, aBkColor, aTextColor,
                            QDXMapStyleByte(aRopIndex), brush, reinterpret_cast<const BITMAPINFO*>(packed), bits);
    QDXFree(packed);
    FreeBrush(brush);
    return result;
}

void QDXResetLastTextPointForTesting()
{
    g_lastTextPoint = POINT{-1, -1};
}

int QDXDrawTextRecord(CQDXText* aText, HDC* aTarget, UINT aOptions, const QDXRect& aClip, POINT* aOrigin,
                      COLORREF aBkColor, COLORREF aTextColor, BYTE aFlags, DWORD aCount, BYTE aAlignment,
                      const void* aChars, const char16_t* aFaceName, const CQDXFontDescriptor* aFont,
                      const DWORD* aAdvances, const QDXDrawState* aFormat)
{
    // Leaves before SaveDC, so there is nothing to restore, and the remembered origin is
    // untouched.
    if (aCount == 0 || aChars == nullptr)
        return 1;
    HDC dc = *aTarget;
    const int saved = SaveDC(dc);
    UINT align = 0;
    const bool continued =
        (aAlignment & 0x80) != 0 && aOrigin->x == g_lastTextPoint.x && aOrigin->y == g_lastTextPoint.y;
    // A run marked 0x80 at the remembered origin is placed at the DC's current position.
    // TA_UPDATECP makes ExtTextOutW ignore the point it is passed, so *aOrigin is cleared, which
    // the caller can see.
    if (continued) {
        *aOrigin = POINT{0, 0};
        align = TA_BASELINE | TA_UPDATECP;
    } else {
        if ((aAlignment & 0x80) != 0)
            g_lastTextPoint = *aOrigin;
        // The bits are tested in a fixed order and the first one set wins; with none set the text
        // is left and top aligned. 0x42 gives centre and baseline.
        align |= (aAlignment & 0x10) != 0   ? TA_LEFT
                 : (aAlignment & 0x20) != 0 ? TA_RIGHT
                 : (aAlignment & 0x40) != 0 ? TA_CENTER
                                            : TA_LEFT;
        align |= (aAlignment & 0x01) != 0   ? TA_TOP
                 : (aAlignment & 0x02) != 0 ? TA_BASELINE
                 : (aAlignment & 0x04) != 0 ? TA_BOTTOM
                                            : TA_TOP;
    }
    SetTextAlign(dc, align);
    SetBkMode(dc, (aFlags & 0x01) != 0 ? OPAQUE : TRANSPARENT);
    SetTextColor(dc, aTextColor & 0xFFFFFFu);
    SetBkColor(dc, aBkColor & 0xFFFFFFu);

    std::vector<char16_t> widened;
    const char16_t* text = static_cast<const char16_t*>(aChars);
    // Without flag 0x10 the text holds one byte per character. Each byte is widened by value, with
    // no code page: 0xE9 becomes U+00E9.
    if ((aFlags & 0x10) == 0) {
        const BYTE* bytes = static_cast<const BYTE*>(aChars);
        widened.assign(bytes, bytes + aCount);
        text = widened.data();
    }
    LOGFONTW font{};
    if (aFont != nullptr) {
        const QDXFontDescriptorHeader& h = aFont->GetHeader();
        // A negative height asks GDI to match the character height instead of the cell height, so
        // a stored 240 becomes -240.
        font.lfHeight = -static_cast<LONG>(h.dwords[2]);
        font.lfWidth = static_cast<LONG>(h.dwords[3]);
        font.lfEscapement = static_cast<LONG>(h.dwords[4]);
        font.lfOrientation = static_cast<LONG>(h.dwords[5]);
        font.lfWeight = static_cast<LONG>(h.dwords[6]);
        font.lfItalic = h.bytes[0];
        font.lfUnderline = h.bytes[1];
        font.lfStrikeOut = h.bytes[2];
        font.lfCharSet = h.bytes[3];
        font.lfOutPrecision = h.bytes[4];
        font.lfClipPrecision = h.bytes[5];
        font.lfQuality = h.bytes[6];
        font.lfPitchAndFamily = h.bytes[7];
    }
    // A paragraph's own size, styles and face, as its effects set them.
    const DWORD own = aFormat != nullptr ? aFormat->flags : 0;
    // Scaling keeps the sign: -240 at a scale of 1.5 gives -360. A scale of 0 or less is ignored.
    // These overrides must follow the descriptor, whose values they replace.
    if ((own & 0x100) != 0 && aFormat->textScale > 0)
        font.lfHeight = QDXSaturateInt(double(font.lfHeight) * double(aFormat->textScale));
    if ((own & 0x200) != 0)
        font.lfWeight = 800;
    if ((own & 0x400) != 0)
        font.lfItalic = 1;
    if ((own & 0x800) != 0)
        font.lfUnderline = 1;
    if ((own & 0x80) != 0) {
        const char* name = aFormat->fontName;
        // The length is bounded by the array, as the name may fill it without a terminator. One
        // place is held back for the zero written below, and a failed conversion leaves an empty
        // name.
        const int n = MultiByteToWideChar(0, 0, name, int(strnlen(name, sizeof(aFormat->fontName))),
                                          reinterpret_cast<LPWSTR>(font.lfFaceName), LF_FACESIZE - 1);
        font.lfFaceName[std::max(n, 0)] = 0;
    } else {
        // Stops one short of the array; the font was zeroed, so the name stays terminated.
        for (int i = 0; aFaceName != nullptr && i < LF_FACESIZE - 1 && aFaceName[i] != 0; ++i)
            font.lfFaceName[i] = aFaceName[i];
    }
    HFONT created = CreateFontIndirectW(&font);
    HGDIOBJ oldFont = created != nullptr ? SelectObject(dc, created) : nullptr;
    RECT clip{aClip.left, aClip.top, aClip.right, aClip.bottom};
    std::vector<INT> advances;
    // One advance per character is read, so the array must hold aCount entries. With none, the
    // font's own spacing applies.
    if (aAdvances != nullptr)
        advances.assign(aAdvances, aAdvances + aCount);
    // A run being captured leaves its glyphs' outline in the path instead of paint.
    const bool capture = aText != nullptr && aText->IsCapturing();
    if (capture)
        BeginPath(dc);
    ExtTextOutW(dc, aOrigin->x, aOrigin->y, aOptions, &clip, reinterpret_cast<LPCWSTR>(text), aCount,
                advances.empty() ? nullptr : advances.data());
    if (capture) {
        // The path must be closed before it can be read, and it is handed over before RestoreDC,
        // while the run's font and settings are still in place.
        EndPath(dc);
        aText->BuildTextPaths(dc);
    }
    if (created != nullptr) {
        // The font has to leave the DC before it is deleted, so this cannot wait for RestoreDC
        // below.
        SelectObject(dc, oldFont);
        DeleteObject(created);
    }
    RestoreDC(dc, saved);
    return 1;
}

int QDXDrawText(CQDXText* aText, HDC* aTarget, UINT aOptions, const QDXRect& aClip, POINT aOrigin, COLORREF aBkColor,
                COLORREF aTextColor, BYTE aFlags, DWORD aCount, BYTE aAlignment, const CQDXStringObject* aString,
                const CQDXFontDescriptor* aFont, const DWORD* aAdvances, CQDXDocument* aDocument,
                const QDXDrawState* aFormat)
{
    // A font height of 0 draws nothing, and so does a missing font or string; all three count as
    // success.
    if (aFont == nullptr || aFont->GetHeader().dwords[2] == 0 || aString == nullptr)
        return 1;
    // The characters the string record holds bound the count.
    const DWORD unit = (aFlags & 0x10) != 0 ? 2u : 1u;
    // Counts characters, not bytes: a 7-byte buffer of 16-bit text holds 3, and the odd byte is
    // dropped.
    const DWORD count = std::min<DWORD>(aCount, aString->GetText().m_nLength / unit);
    std::vector<char16_t> face;
    const auto* name = static_cast<const CQDXStringObject*>(QDXFindRecord(aDocument, aFont->GetHeader().dwords[0], 48));
    if (name != nullptr && name->GetText().m_pData != nullptr) {
        const QDXRecordBuffer& t = name->GetText();
        if (name->GetHeader().encoding == 1) {
            // Stops at a zero character, at 31 characters or before a lone last byte, whichever
            // comes first.
            for (DWORD i = 0; i + 1 < t.m_nLength && face.size() < LF_FACESIZE - 1; i += 2) {
                // Joined from single bytes, low byte first, so the buffer needs no alignment:
                // 0x41, 0x00 gives U+0041.
                char16_t c = char16_t(t.m_pData[i] | (t.m_pData[i + 1] << 8));
                if (c == 0)
                    break;
                face.push_back(c);
            }
        } else {
            // Made full size for the conversion to write into, then cut to the characters written.
            face.resize(LF_FACESIZE);
            const int n = MultiByteToWideChar(0, 0, reinterpret_cast<const char*>(t.m_pData),
                                              int(strnlen(reinterpret_cast<const char*>(t.m_pData), t.m_nLength)),
                                              reinterpret_cast<LPWSTR>(face.data()), LF_FACESIZE - 1);
            face.resize(size_t(std::max(n, 0)));
        }
    }
    // Added even when no name was found, so the callee gets an empty string instead of a null
    // pointer.
    face.push_back(0);
    // The callee may clear the origin for a continued run; the copy takes that change.
    POINT origin = aOrigin;
    return QDXDrawTextRecord(aText, aTarget, aOptions, aClip, &origin, aBkColor, aTextColor, aFlags, count, aAlignment,
                             aString->GetText().m_pData, face.data(), aFont, aAdvances, aFormat);
}
