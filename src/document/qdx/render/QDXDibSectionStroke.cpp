// The canvas's outlines and fills that may be partly transparent: drawn with plain drawing calls on a mask
// canvas, whose painted pixels are then blended onto the canvas with one constant alpha.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include "KwGdiBlit.h"
#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "records/QDXBitmap.h"
#include "render/QDXDibSection.h"
#include "render/QDXFillDesc.h"
#include "render/QDXGdiConvert.h"
#include "render/QDXGdiDraw.h"
#include "render/QDXWidePathBuilder.h"
#include "util/QDXDib.h"
#include "util/QDXJpegLib.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// Serves as the fallback for an unusable transform and for steps that work directly in pixels.
constexpr XFORM kIdentity{1, 0, 0, 1, 0, 0};

// A pen's description, whichever kind of pen it is.
struct PenInfo
{
    DWORD style = 0;
    DWORD width = 0;
    LOGBRUSH brush{};
    // Dash and gap lengths of a custom style, copied out of the pen; empty for a pen without them.
    std::vector<DWORD> entries;
};

// Plain and extended pens report different structures, so the object type decides which one is
// read. False means the description is incomplete and must not be used.
bool ReadPen(HPEN aPen, PenInfo& aInfo)
{
    if (GetObjectType(aPen) == OBJ_PEN) {
        LOGPEN pen{};
        if (GetObject(aPen, sizeof(pen), &pen) == 0)
            return false;
        // A plain pen is rebuilt as a geometric one, whose width scales with the world transform
        // and which takes join styles. A negative width becomes 0.
        aInfo.style = PS_GEOMETRIC | pen.lopnStyle;
        aInfo.width = DWORD(std::max(0L, long(pen.lopnWidth.x)));
        aInfo.brush = LOGBRUSH{BS_SOLID, pen.lopnColor, 0};
        return true;
    }
    const int size = GetObject(aPen, 0, nullptr);
    // EXTLOGPEN declares one style entry that a pen without dashes may leave out, so a size
    // shorter by one DWORD is accepted. The zeroed extra DWORD in the block keeps the whole
    // structure readable in that case.
    if (size < int(sizeof(EXTLOGPEN) - sizeof(DWORD)))
        return false;
    std::vector<BYTE> block(size_t(size) + sizeof(DWORD), 0);
    if (GetObject(aPen, size, block.data()) == 0)
        return false;
    const auto* pen = reinterpret_cast<const EXTLOGPEN*>(block.data());
    aInfo.style = pen->elpPenStyle;
    aInfo.width = pen->elpWidth;
    aInfo.brush = LOGBRUSH{pen->elpBrushStyle, pen->elpColor, pen->elpHatch};
    aInfo.entries.assign(pen->elpStyleEntry, pen->elpStyleEntry + pen->elpNumEntries);
    return true;
}

// Builds a new pen that the caller must delete; null on failure.
HPEN MakePen(const PenInfo& aInfo, DWORD aWidth)
{
    const bool cosmetic = (aInfo.style & PS_TYPE_MASK) == PS_COSMETIC;
    // ExtCreatePen accepts a cosmetic pen only with width 1, and wants a null pointer when there
    // are no style entries.
    return ExtCreatePen(aInfo.style, cosmetic ? 1 : aWidth, &aInfo.brush, DWORD(aInfo.entries.size()),
                        aInfo.entries.empty() ? nullptr : aInfo.entries.data());
}

bool Invertible(const XFORM& aWorld)
{
    // A determinant of 0 means the transform flattens the plane to a line or a point.
    return double(aWorld.eM11) * aWorld.eM22 - double(aWorld.eM12) * aWorld.eM21 != 0;
}

// The inside of a path (winding) as a region in the DC's device coordinates; null for none.
HRGN PathRegion(HDC aDc, const POINT* aPoints, const BYTE* aTypes, int aCount)
{
    if (aCount <= 0)
        return nullptr;
    BeginPath(aDc);
    PolyDraw(aDc, aPoints, aTypes, aCount);
    EndPath(aDc);
    // PathToRegion uses the fill mode in force at this call, so winding is set just for it and the
    // DC's own mode is put back.
    const int mode = SetPolyFillMode(aDc, WINDING);
    HRGN region = PathToRegion(aDc);
    SetPolyFillMode(aDc, mode);
    return region;
}

// The region of a path's outline of a width, whole or one side of it.
HRGN OutlineRegion(HDC aDc, const std::vector<POINT>& aPoints, const BYTE* aTypes, float aWidth, int aJoin, int aSide)
{
    // The new region belongs to the caller. Null means the outline couldn't be built, and Subtract
    // then leaves its target as it was.
    CQDXWidePathBuilder builder;
    if (!builder.PathToWidthPath(aPoints.data(), aTypes, int(aPoints.size()), aWidth, aJoin, nullptr, false, aSide))
        return nullptr;
    return PathRegion(aDc, builder.GetPoints().data(), builder.GetTypes().data(), builder.GetCount());
}

// Takes over aRegion and deletes it even when there is nothing to cut from, so a freshly made
// region can be passed in directly. aFrom stays with the caller.
void Subtract(HRGN aFrom, HRGN aRegion)
{
    if (aFrom != nullptr && aRegion != nullptr)
        CombineRgn(aFrom, aFrom, aRegion, RGN_DIFF);
    if (aRegion != nullptr)
        DeleteObject(aRegion);
}

// The offset is subtracted: point (30, 50) with offset (10, 20) becomes (20, 30). The copy leaves
// the caller's points as they were.
std::vector<POINT> Moved(int aDx, int aDy, const POINT* aPoints, int aCount)
{
    std::vector<POINT> moved(aPoints, aPoints + aCount);
    if (aDx != 0 || aDy != 0)
        for (POINT& p : moved) {
            p.x -= aDx;
            p.y -= aDy;
        }
    return moved;
}

// The device pixels a stroke (and fill) of aPoints can paint, inside the canvas.
RECT PaintBox(const std::vector<POINT>& aPoints, const CQDXWidePathBuilder& aBuilder, DWORD aWidth, const XFORM& aWorld,
              int aCanvasWidth, int aCanvasHeight)
{
    // Needs at least one point, as the first one starts the box.
    double left = aPoints[0].x, top = aPoints[0].y, right = left, bottom = top;
    auto take = [&](const std::vector<POINT>& aSome) {
        for (const POINT& p : aSome) {
            left = std::min(left, double(p.x)), right = std::max(right, double(p.x));
            top = std::min(top, double(p.y)), bottom = std::max(bottom, double(p.y));
        }
    };
    take(aPoints);
    take(aBuilder.GetHeadPoints(false));
    take(aBuilder.GetHeadPoints(true));
    // A width of 4 grows the box by 42 on each side, measured in logical units before the
    // transform.
    const double grow = 10.0 * aWidth + 2;
    left -= grow, top -= grow, right += grow, bottom += grow;
    // A rotation can make any corner the outermost one, so all four are transformed and their
    // extremes taken.
    double deviceLeft = INFINITY, deviceTop = INFINITY, deviceRight = -INFINITY, deviceBottom = -INFINITY;
    for (double x : {left, right})
        for (double y : {top, bottom}) {
            const double dx = x * aWorld.eM11 + y * aWorld.eM21 + aWorld.eDx;
            const double dy = x * aWorld.eM12 + y * aWorld.eM22 + aWorld.eDy;
            deviceLeft = std::min(deviceLeft, dx), deviceRight = std::max(deviceRight, dx);
            deviceTop = std::min(deviceTop, dy), deviceBottom = std::max(deviceBottom, dy);
        }
    // Clamping happens in double, before the cast, so huge coordinates can't overflow int. A shape
    // wholly off the canvas collapses to an empty box.
    auto clamp = [](double aValue, int aHigh) { return int(std::clamp(aValue, 0.0, double(aHigh))); };
    return RECT{clamp(std::floor(deviceLeft) - 2, aCanvasWidth), clamp(std::floor(deviceTop) - 2, aCanvasHeight),
                clamp(std::ceil(deviceRight) + 2, aCanvasWidth), clamp(std::ceil(deviceBottom) + 2, aCanvasHeight)};
}

} // namespace

// Draws a path on a scratch mask that covers just the affected pixels, then moves the painted ones
// to the canvas. Gaps of a compound line are made by clipping before the stroke, arrowheads are
// filled after it, and the finished mask is copied or blended. A null brush means stroke only, and
// just that form takes line ends and fills in missing coordinates.
bool CQDXDibSection::StrokeMasked(const POINT* aPoints, const BYTE* aTypes, int aCount, HPEN aPen, HBRUSH aBrush,
                                  int aTransparency, int aCompound, const BYTE* aLineEnds)
{
    const bool strokeOnly = aBrush == nullptr;
    const char* name = strokeOnly ? "CQDXDibSection::QDXStrokePath" : "CQDXDibSection::QDXStrokeAndFillPath";
    QDXTrace("%s", name);
    PenInfo info;
    if (m_hDC == nullptr || m_hBitmap == nullptr || aPen == nullptr || aPoints == nullptr || aTypes == nullptr ||
        aCount <= 0 || !ReadPen(aPen, info))
        return false;
    // A pen of width 0 counts as 1 when only stroking, so the outline code gets a real width.
    const DWORD width = strokeOnly && info.width == 0 ? 1 : info.width;
    const int join = int(info.style & 0x3000);
    HPEN pen = MakePen(info, width);
    if (pen == nullptr)
        return false;
    // Worked on as a copy, because coordinates and end points may be replaced below.
    std::vector<POINT> points(aPoints, aPoints + aCount);
    if (strokeOnly && aCount == 2) {
        // A line given without its position across stands at 0.
        if (points[0].x == INT_MIN && points[1].x == INT_MIN)
            points[0].x = points[1].x = 0;
        else if (points[0].y == INT_MIN && points[1].y == INT_MIN)
            points[0].y = points[1].y = 0;
    }
    XFORM world = kIdentity;
    GetWorldTransform(m_hDC, &world);
    // A transform that can't be undone is replaced by identity, so the path is drawn at its plain
    // coordinates.
    if (!Invertible(world))
        world = kIdentity;
    const float w = float(width);
    CQDXWidePathBuilder builder;
    // Only the line ends are taken from the outline builder.
    if (strokeOnly && aLineEnds != nullptr)
        builder.PathToWidthPath(points.data(), aTypes, aCount, w, join, aLineEnds, false,
                                CQDXWidePathBuilder::kSideFull);
    // The mask covers only what the stroke can paint: the points and arrowheads, grown by the longest mitre a
    // join may make (the mask DC's default limit: ten widths), in device pixels.
    const RECT box = PaintBox(points, builder, width, world, m_nWidth, m_nHeight);
    // Nothing falls inside the canvas, which counts as success.
    if (box.right <= box.left || box.bottom <= box.top) {
        DeleteObject(pen);
        return true;
    }
    const int boxWidth = box.right - box.left, boxHeight = box.bottom - box.top;
    // A pointer, because a reference couldn't be bound inside the try and still be used after it.
    // The try is there so that the pen is released if the mask can't be made.
    CQDXDibSection* scratch = nullptr;
    try {
        scratch = &ScratchMask(boxWidth, boxHeight);
    } catch (...) {
        DeleteObject(pen);
        throw;
    }
    CQDXDibSection& mask = *scratch;
    HDC dc = mask.m_hDC;
    SetPolyFillMode(dc, ALTERNATE);
    // Moves the box's top left corner to the mask's origin. The offsets apply after scaling, so
    // they are in device pixels: with eDx 150 and box.left 120 the mask uses 30.
    XFORM placed = world;
    placed.eDx -= float(box.left);
    placed.eDy -= float(box.top);
    SetWorldTransform(dc, &placed);
    int compound = aCompound;
    // Thin lines have no room for gaps. Below width 2 each kind becomes a single line, below 3
    // kinds 2 to 5 do, and kind 5 up to width 5 falls back to kind 4.
    if (w < 2 || (compound >= 2 && compound <= 5 && w < 3))
        compound = 1;
    else if (compound == 5 && w <= 5)
        compound = 4;
    HRGN clip = nullptr;
    // The clip starts as a rectangle around the whole stroke, and the gaps are cut out of it. It
    // is built on the mask's DC, so it is already in the mask's pixels, as SelectClipRgn needs.
    if (compound != 1) {
        LONG left = points[0].x, top = points[0].y, right = left, bottom = top;
        for (const POINT& p : points) {
            left = std::min(left, p.x), right = std::max(right, p.x);
            top = std::min(top, p.y), bottom = std::max(bottom, p.y);
        }
        const LONG grow = LONG(width);
        // Hides the outer box up to the end of this block; this one is in logical units.
        const POINT box[4] = {{left - grow, top - grow},
                              {right + grow, top - grow},
                              {right + grow, bottom + grow},
                              {left - grow, bottom + grow}};
        const BYTE boxTypes[4] = {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE};
        clip = PathRegion(dc, box, boxTypes, 4);
        switch (compound) {
        case 2:
            // Removes the middle third: a width of 9 leaves two lines of 3 with a gap of 3.
            Subtract(clip, OutlineRegion(dc, points, aTypes, w / 3, join, CQDXWidePathBuilder::kSideFull));
            break;
        case 3:
            Subtract(clip, OutlineRegion(dc, points, aTypes, w / 2, join, CQDXWidePathBuilder::kSideOuter));
            break;
        case 4:
            Subtract(clip, OutlineRegion(dc, points, aTypes, w / 2, join, CQDXWidePathBuilder::kSideInner));
            break;
        case 5: {
            // Cuts a ring between one and two thirds of the width. With width 9 the centre line is
            // 3 wide, and on either side follow a gap of 1.5 and a line of 1.5.
            HRGN band = OutlineRegion(dc, points, aTypes, 2 * w / 3, join, CQDXWidePathBuilder::kSideFull);
            Subtract(band, OutlineRegion(dc, points, aTypes, w / 3, join, CQDXWidePathBuilder::kSideFull));
            Subtract(clip, band);
            break;
        }
        default:
            break;
        }
        // SelectClipRgn works on a copy, so clip is still owned here and is deleted before the
        // method returns.
        SelectClipRgn(dc, clip);
    }
    HGDIOBJ oldPen = SelectObject(dc, pen);
    HGDIOBJ oldBrush = strokeOnly ? nullptr : SelectObject(dc, aBrush);
    // Ends are replaced after the gaps were worked out from the original points, so the gaps still
    // run the full length of the line.
    if (builder.IsEndReplaced(false))
        points.front() = builder.GetReplacement(false);
    if (builder.IsEndReplaced(true))
        points.back() = builder.GetReplacement(true);
    BeginPath(dc);
    PolyDraw(dc, points.data(), aTypes, aCount);
    EndPath(dc);
    if (strokeOnly)
        StrokePath(dc);
    else
        StrokeAndFillPath(dc);
    // The clip goes before the heads are filled; otherwise the compound line's gaps would cut
    // through them.
    SelectClipRgn(dc, nullptr);
    // The heads are filled in the pen's colour.
    HRGN heads = nullptr;
    for (bool end : {false, true}) {
        const std::vector<POINT>& head = builder.GetHeadPoints(end);
        HRGN region = PathRegion(dc, head.data(), builder.GetHeadTypes(end).data(), int(head.size()));
        if (region == nullptr)
            continue;
        // The first head's region becomes the result, and the second is merged into it and
        // deleted. An end without a head gives null and is skipped.
        if (heads == nullptr) {
            heads = region;
        } else {
            CombineRgn(heads, heads, region, RGN_OR);
            DeleteObject(region);
        }
    }
    if (heads != nullptr) {
        HBRUSH solid = CreateSolidBrush(info.brush.lbColor);
        if (solid != nullptr) {
            // The region is in the mask's pixels already.
            SetWorldTransform(dc, &kIdentity);
            FillRgn(dc, heads, solid);
            SetWorldTransform(dc, &placed);
            DeleteObject(solid);
        }
        DeleteObject(heads);
    }
    SelectObject(dc, oldPen);
    // The brush belongs to the caller and is just deselected; the pen was made here and is
    // deleted.
    if (!strokeOnly)
        SelectObject(dc, oldBrush);
    DeleteObject(pen);

    if (aTransparency == 0 && PlainTarget()) {
        // Opaque onto a plain canvas: the blend would copy every drawn pixel as it stands.
        for (int y = 0; y < boxHeight; ++y) {
            // The mask may be wider than the box, so its rows advance by its own width and not by
            // boxWidth.
            const DWORD* m = mask.m_pBits + size_t(y) * size_t(mask.m_nWidth);
            // With a canvas 200 wide and the box at (10, 5), mask row 2 starts at canvas pixel 7 *
            // 200 + 10 = 1410.
            DWORD* row = m_pBits + size_t(box.top + y) * size_t(m_nWidth) + size_t(box.left);
            for (int x = 0; x < boxWidth; ++x)
                if (m[x] != 0xFFFFFFFFu)
                    row[x] = m[x] | 0xFF000000u;
        }
        if (clip != nullptr)
            DeleteObject(clip);
        return true;
    }
    QDXTrace("%s.Reset alpha", name);
    for (int y = 0; y < boxHeight; ++y) {
        DWORD* m = mask.m_pBits + size_t(y) * size_t(mask.m_nWidth);
        // Untouched pixels still hold 0xFFFFFFFF, while GDI white is 0x00FFFFFF, so white strokes
        // are kept. Painted pixels become opaque, which also makes their colours valid as
        // premultiplied ones.
        for (int x = 0; x < boxWidth; ++x)
            m[x] = m[x] == 0xFFFFFFFFu ? 0u : (m[x] | 0xFF000000u);
    }
    // Read again rather than taken from world, which may have been replaced by identity above.
    XFORM own = kIdentity;
    GetWorldTransform(m_hDC, &own);
    const int mode = SetGraphicsMode(m_hDC, GM_ADVANCED);
    SetWorldTransform(m_hDC, &kIdentity);
    // Both sides are now in pixels, so the box coordinates apply directly and nothing is scaled.
    SetWorldTransform(dc, &kIdentity);
    QDXTrace("%s.AlphaBlend", name);
    // The top byte 1 asks for per-pixel alpha and the byte below it is the constant alpha: 128
    // gives 0x01800000.
    QDXAlphaBlend(box.left, box.top, boxWidth, boxHeight, &mask, 0, 0, boxWidth, boxHeight,
                  0x01000000u | DWORD(QDXTransparencyToAlpha(aTransparency)) << 16);
    // The transform is restored while the advanced mode is still on, because setting it depends on
    // that mode.
    SetWorldTransform(m_hDC, &own);
    SetGraphicsMode(m_hDC, mode);
    QDXTrace("%s.finish", name);
    if (clip != nullptr)
        DeleteObject(clip);
    return true;
}

bool CQDXDibSection::QDXStrokePath(const POINT* aPoints, const BYTE* aTypes, int aCount, HPEN aPen, int aTransparency,
                                   int aCompound, const BYTE* aLineEnds)
{
    return StrokeMasked(aPoints, aTypes, aCount, aPen, nullptr, aTransparency, aCompound, aLineEnds);
}

// Strokes the path as seen from an origin at (aDx, aDy).
bool CQDXDibSection::QDXStrokePathAt(int aDx, int aDy, const POINT* aPoints, const BYTE* aTypes, int aCount, HPEN aPen,
                                     int aTransparency, int aCompound, const BYTE* aLineEnds)
{
    if (aPoints == nullptr || aCount <= 0)
        return false;
    // Compound 0 means no line here and counts as success. QDXStrokePath doesn't make this test
    // itself.
    if (aCompound == 0)
        return true;
    const std::vector<POINT> moved = Moved(aDx, aDy, aPoints, aCount);
    return QDXStrokePath(moved.data(), aTypes, aCount, aPen, aTransparency, aCompound, aLineEnds);
}

bool CQDXDibSection::QDXStrokeAndFillPath(const POINT* aPoints, const BYTE* aTypes, int aCount, HPEN aPen,
                                          HBRUSH aBrush, int aTransparency, int aCompound)
{
    // StrokeMasked takes a null brush as stroke only, so the stock empty brush stands in to keep
    // the fill form. Stock objects need no delete.
    if (aBrush == nullptr)
        aBrush = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    return StrokeMasked(aPoints, aTypes, aCount, aPen, aBrush, aTransparency, aCompound, nullptr);
}

bool CQDXDibSection::QDXStrokeAndFillPathAt(int aDx, int aDy, const POINT* aPoints, const BYTE* aTypes, int aCount,
                                            HPEN aPen, HBRUSH aBrush, int aTransparency, int aCompound)
{
    // The points must be there before Moved copies them.
    if (aPoints == nullptr || aCount <= 0 || aPen == nullptr)
        return false;
    const std::vector<POINT> moved = Moved(aDx, aDy, aPoints, aCount);
    return QDXStrokeAndFillPath(moved.data(), aTypes, aCount, aPen, aBrush, aTransparency, aCompound);
}

// Chooses the fill by kind, on points shifted like those of the stroke methods. Kinds 1 to 3 and
// unknown kinds return true whatever was painted; the texture kinds 4 and 5 return false without a
// brush, and kind 6 passes on the picture's result.
bool CQDXDibSection::QDXFillPathByFormat(int aDx, int aDy, const POINT* aPoints, const BYTE* aTypes, int aCount,
                                         int aTransparency, const QDXFillDesc* aFill, bool aGradientMask)
{
    if (aPoints == nullptr || aTypes == nullptr || aCount <= 0 || aFill == nullptr)
        return false;
    const std::vector<POINT> moved = Moved(aDx, aDy, aPoints, aCount);
    const POINT* p = moved.data();
    RECT box{p[0].x, p[0].y, p[0].x, p[0].y};
    for (const POINT& q : moved) {
        box.left = std::min(box.left, q.x), box.right = std::max(box.right, q.x);
        box.top = std::min(box.top, q.y), box.bottom = std::max(box.bottom, q.y);
    }
    // Takes over the brush and deletes it after the fill; false means there was none.
    auto fillWith = [&](HBRUSH aBrush) {
        if (aBrush == nullptr)
            return false;
        QDXFillPath(p, aTypes, aCount, aBrush, aTransparency);
        DeleteObject(aBrush);
        return true;
    };
    // The brush description carries the packed bitmap's address. Null bits give a null brush,
    // which fillWith reports as false.
    auto patternOf = [](const BYTE* aPacked) {
        LOGBRUSH brush{kQDXBrushDibPatternPt, DIB_RGB_COLORS, reinterpret_cast<ULONG_PTR>(aPacked)};
        return aPacked != nullptr ? QDXCreateRecordBrush(&brush) : nullptr;
    };
    switch (aFill->kind) {
    case 1:
        fillWith(CreateSolidBrush(aFill->solidColor));
        break;
    case 2: {
        HBRUSH brush = QDXCreatePatternBrush(aFill->patternIndex);
        if (brush == nullptr)
            break;
        // The pattern's two colours come from the DC's background and text colours, so they are
        // set around the fill and then put back.
        const COLORREF back = SetBkColor(m_hDC, aFill->backColor);
        const COLORREF text = SetTextColor(m_hDC, aFill->foreColor);
        fillWith(brush);
        SetBkColor(m_hDC, back);
        SetTextColor(m_hDC, text);
        break;
    }
    case 3:
        QDXGradientFill(p, aTypes, aCount, aFill, aGradientMask);
        break;
    case 4: {
        BYTE* packed = aFill->texture != nullptr ? QDXNewPackedDib(aFill->texture) : nullptr;
        const bool ok = fillWith(patternOf(packed));
        // The packed copy is freed only after fillWith has used and deleted the brush that was
        // made from it.
        if (packed != nullptr)
            QDXFree(packed);
        if (!ok)
            return false;
        break;
    }
    case 5:
        // These bits belong to the fill description, so nothing is freed here.
        if (!fillWith(patternOf(aFill->background)))
            return false;
        break;
    case 6:
        return FillPicture(p, aTypes, aCount, box, aTransparency, aFill->picture);
    default:
        break;
    }
    return true;
}

// Stretches the picture over the path's box on a mask clipped to the path, then copies or blends
// the painted pixels. A picture that can't be decoded returns false before the canvas is touched.
bool CQDXDibSection::FillPicture(const POINT* aPoints, const BYTE* aTypes, int aCount, const RECT& aBox,
                                 int aTransparency, const CQDXBitmap* aPicture)
{
    if (!HasPixels())
        return false;
    // Made on the canvas's DC, so the region has the world transform in it and fits the mask,
    // which has the same size and origin.
    HRGN shape = PathRegion(m_hDC, aPoints, aTypes, aCount);
    XFORM world = kIdentity;
    GetWorldTransform(m_hDC, &world);
    CQDXDibSection mask(m_hDC);
    // Creating the mask may throw, and the region would otherwise be left behind.
    try {
        mask.QDXCreateDibSection(m_nWidth, m_nHeight);
    } catch (...) {
        if (shape != nullptr)
            DeleteObject(shape);
        throw;
    }
    HDC dc = mask.m_hDC;
    SetGraphicsMode(dc, GM_ADVANCED);
    SetWorldTransform(dc, &world);
    const int stretch = SetStretchBltMode(dc, HALFTONE);
    mask.QDXFill(255, 255, 255, 255);
    SelectClipRgn(dc, shape);
    bool ok = aPicture != nullptr;
    const int w = aBox.right - aBox.left, h = aBox.bottom - aBox.top;
    // The bits follow the header and its colour table.
    auto draw = [&](const BYTE* aInfo, int aSrcWidth, int aSrcHeight) {
        const auto& hdr = *reinterpret_cast<const QDXBitmapInfoHeader*>(aInfo);
        // Up to 8 bits per pixel a table of four-byte colours lies before the bits. With biClrUsed
        // 0 it is full size: 8 bits give 256 * 4 = 1024 bytes and 4 bits give 64. Deeper bitmaps
        // are read as having none.
        const DWORD table = hdr.biBitCount > 8 ? 0 : (hdr.biClrUsed != 0 ? hdr.biClrUsed : (1u << hdr.biBitCount)) * 4;
        StretchDIBits(dc, aBox.left, aBox.top, w, h, 0, 0, aSrcWidth, aSrcHeight, aInfo + 40 + table,
                      reinterpret_cast<const BITMAPINFO*>(aInfo), DIB_RGB_COLORS, SRCCOPY);
    };
    if (ok && aPicture->GetHeader().pictureKind == 8) {
        const QDXRecordBuffer& pixels = aPicture->GetPixels();
        BYTE* bmp = nullptr;
        int length = 0;
        CQDXJpegLib& lib = CQDXJpegLib::Shared();
        // The result must be longer than the 14-byte file header plus the 40-byte info header, or
        // there would be no pixels to draw.
        ok = pixels.m_pData != nullptr && lib.JPEGtoBMP(pixels.m_pData, int(pixels.m_nLength), &bmp, &length) != -1 &&
             bmp != nullptr && length > 14 + 40;
        if (ok) {
            const auto& hdr = *reinterpret_cast<const QDXBitmapInfoHeader*>(bmp + 14);
            // Skips the file header. The height may be negative for a bitmap stored top down, so
            // its absolute value is used.
            draw(bmp + 14, hdr.biWidth, std::abs(hdr.biHeight));
        }
        // The library allocated this buffer and has to free it, also after a failed decode.
        if (bmp != nullptr)
            lib.FreeMemory(bmp);
    } else if (ok) {
        BYTE* packed = QDXNewPackedDib(aPicture);
        ok = packed != nullptr;
        if (ok) {
            const auto& hdr = *reinterpret_cast<const QDXBitmapInfoHeader*>(packed);
            // The picture's own size wins; a 0 there falls back to the bitmap header.
            const int sw = aPicture->GetHeader().width != 0 ? aPicture->GetHeader().width : hdr.biWidth;
            const int sh = aPicture->GetHeader().height != 0 ? aPicture->GetHeader().height : std::abs(hdr.biHeight);
            draw(packed, sw, sh);
            QDXFree(packed);
        }
    }
    SetStretchBltMode(dc, stretch);
    SelectClipRgn(dc, nullptr);
    if (shape != nullptr)
        DeleteObject(shape);
    if (!ok)
        return false;
    const size_t count = GetPixelCount();
    if (aTransparency > 0) {
        // A top byte that isn't 0 marks a pixel the picture didn't reach. It becomes transparent,
        // while the painted ones become opaque for the blend.
        for (size_t i = 0; i < count; ++i)
            mask.m_pBits[i] = (mask.m_pBits[i] >> 24) != 0 ? 0u : (mask.m_pBits[i] | 0xFF000000u);
        const int mode = SetGraphicsMode(m_hDC, GM_ADVANCED);
        // Picture and path already contain the transform, so the blend runs in pixels on both DCs.
        SetWorldTransform(m_hDC, &kIdentity);
        SetWorldTransform(dc, &kIdentity);
        AlphaBlend(m_hDC, 0, 0, m_nWidth, m_nHeight, dc, 0, 0, m_nWidth, m_nHeight,
                   QDXBlendFunction(0x01000000u | DWORD(QDXTransparencyToAlpha(aTransparency)) << 16));
        SetWorldTransform(m_hDC, &world);
        SetGraphicsMode(m_hDC, mode);
    } else {
        // Without transparency the painted pixels replace the canvas's own and are made opaque;
        // the rest stay as they are.
        for (size_t i = 0; i < count; ++i)
            if ((mask.m_pBits[i] >> 24) == 0)
                m_pBits[i] = mask.m_pBits[i] | 0xFF000000u;
    }
    return true;
}
