/*
 * Paints auto shapes, freeforms and polylines onto the canvas of their group. The Draw methods
 * check and copy whatever record buffers they use, then hand over to a render function. There,
 * places and points are converted to device pixels while the canvas still has its page mapping;
 * after that the mapping is MM_TEXT and a world transform carries box-relative points to their
 * turned place. Where a shadow is painted it comes before the fill, and the fill before the
 * outline, so that later paint lies on top. The render functions change the canvas's device
 * context and put its state back before they return.
 */
#include "shapes/GeometryRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "records/QDXFormats.h"
#include "records/QDXShape.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXShapeKinds.h"
#include "render/QDXDibSection.h"
#include "render/QDXFillDesc.h"
#include "render/QDXGdiConvert.h"
#include "render/QDXShapePen.h"
#include "shapes/GeometryTable.h"
#include "shapes/PathBuilder.h"
#include "shapes/ShapeShadow.h"
#include "util/QDXMatrix.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// Bits of the draw state's flags. When one is set, the colour held in the draw state wins over the
// colour of the shape's format.
constexpr DWORD kLineOverride = 0x20;
constexpr DWORD kFillOverride = 0x40;

// The fill as the painting code needs it. A kind of 0 or less means that no fill is painted, so
// callers test for kind > 0 rather than for one value.
struct GeoFill
{
    QDXFillDesc desc;
    float transparency = 0; // 0 opaque .. 1 invisible
};

// The outline in device terms. It starts out invisible, so a shape without a line format gets no
// outline and the shadow code is told that there is no line.
struct GeoLine
{
    QDXLineDesc desc;
    bool visible = false;
    // Handed on to the stroke calls as stored. RenderFreeForm also skips stroke-only paths when
    // this is 0 or less.
    int compound = 0;
    int pageWidth = 0; // the format's width in page units
};

// Builds the fill from the shape's format unless the draw state overrides its colour. With neither
// an override nor a format, the default descriptor is returned as it is.
GeoFill GeoFillOf(CQDXShape* aShape)
{
    GeoFill fill;
    CQDXFillFormat* format = aShape->GetFillFormat();
    const QDXDrawState& state = aShape->GetDrawState();
    // The override replaces kind and colour only. Transparency is still taken from the format
    // further down, so an overridden shape keeps its own see-through level, and one without a
    // format is opaque.
    if ((state.flags & kFillOverride) != 0) {
        fill.desc.kind = 1;
        fill.desc.solidColor = RGB(state.fillColor[0], state.fillColor[1], state.fillColor[2]);
    } else if (format != nullptr) {
        const QDXFillFormatBlock* block = format->GetHeader();
        fill.desc.kind = block->kind;
        fill.desc.solidColor = RGB(block->color[0], block->color[1], block->color[2]);
        fill.desc.patternIndex = block->pattern;
        fill.desc.foreColor = RGB(block->foreground[0], block->foreground[1], block->foreground[2]);
        fill.desc.backColor = RGB(block->background[0], block->background[1], block->background[2]);
        // Kinds whose paint this renderer does not build yet draw nothing rather than black.
        if (fill.desc.kind != 1 && fill.desc.kind != 2)
            fill.desc.kind = 0;
    }
    // The stored value is a percentage, capped at 100 so that the fraction stays at or below 1: 50
    // gives 0.5, and 120 gives 1.0, which the callers treat as nothing to fill.
    if (format != nullptr)
        fill.transparency = float(std::min<int>(format->GetHeader()->transparency, 100)) / 100.0f;
    return fill;
}

// Must run while aDc still has its page mapping, because the stored width is in page units and is
// converted through the context.
GeoLine GeoLineOf(HDC aDc, CQDXShape* aShape)
{
    GeoLine line;
    CQDXStrokeLineFormat* format = aShape->GetLineFormat();
    if (format == nullptr)
        return line;
    const QDXLineFormatBlock* block = format->GetHeader();
    line.visible = block->kind != 0;
    line.desc.dashType = block->style;
    line.desc.color = RGB(block->color[0], block->color[1], block->color[2]);
    const QDXDrawState& state = aShape->GetDrawState();
    // The override changes the colour only. A line whose kind is 0 stays invisible even with the
    // flag set.
    if ((state.flags & kLineOverride) != 0)
        line.desc.color = RGB(state.lineColor[0], state.lineColor[1], state.lineColor[2]);
    // A thin line on a small canvas can come out as 0 pixels wide, so the width is kept at 1 or
    // more. The unconverted width is kept next to it because the shadow call takes both.
    line.desc.width = float(std::max(QDXLogToDevX(aDc, block->width), 1));
    line.pageWidth = block->width;
    line.compound = block->value2;
    return line;
}

// Needs the page mapping as well, since the offsets are page units. Without a shadow format the
// default descriptor goes back, and callers paint a shadow only when its type is above 0.
QDXShadowDesc GeoShadowOf(HDC aDc, CQDXShape* aShape)
{
    QDXShadowDesc shadow;
    CQDXShadowFormat* format = aShape->GetShadowFormat();
    if (format == nullptr)
        return shadow;
    const QDXShadowFormatBlock* block = format->GetHeader();
    shadow.type = block->type;
    // Capped and scaled like the fill's transparency: 25 becomes 0.25, and values above 100 become
    // 1.0.
    shadow.transparency = float(std::min<int>(block->transparency, 100)) / 100.0f;
    shadow.source = block->source;
    shadow.color = RGB(block->color[0], block->color[1], block->color[2]);
    const SIZE offset = QDXLogToDevSize(aDc, SIZE{block->offsetX, block->offsetY});
    shadow.offsetX = float(offset.cx), shadow.offsetY = float(offset.cy);
    return shadow;
}

// Where a shape lands on its group's canvas, in device pixels.
struct GeoPlace
{
    int left = 0, top = 0, centreX = 0, centreY = 0;
    // Kept at 1 or more by GeoPlaceOf, so that the geometry is never scaled to an empty box.
    int width = 1, height = 1;
    float radians = 0;
    bool flipH = false, flipV = false;
};

// Measures the shape against its group's corner, because the group's canvas begins there. It has
// to be called before the mapping is switched to MM_TEXT; afterwards the same page units would be
// taken for pixels.
GeoPlace GeoPlaceOf(HDC aDc, CQDXShape* aShape, CQDXShapeGroup* aGroup)
{
    QDXRect group{};
    aGroup->GetBoundRect(&group);
    const QDXRect rect = aShape->GetShapeRect();
    // The subtraction is done in 64 bits because the difference of two 32-bit edges can overflow
    // an int.
    const int64_t w = int64_t(rect.right) - rect.left, h = int64_t(rect.bottom) - rect.top;
    // The first point is the top left corner and the second the centre, both relative to the
    // group. With left 100, right 205 and a group left of 40, the width is 105, its integer half
    // is 52, and the x values are 60 and 112.
    const POINT corner[2] = {
        {QDXSaturateInt(double(rect.left) - group.left), QDXSaturateInt(double(rect.top) - group.top)},
        {QDXSaturateInt(double(rect.left) - group.left + double(w / 2)),
         QDXSaturateInt(double(rect.top) - group.top + double(h / 2))}};
    POINT device[2]{};
    // The centre is converted as a point of its own instead of being worked out from the device
    // width, so it doesn't pick up that width's rounding.
    QDXLogToDevPoint(aDc, corner, 2, device, 1);
    const SIZE size = QDXLogToDevSize(aDc, SIZE{QDXSaturateInt(double(w)), QDXSaturateInt(double(h))});
    GeoPlace place;
    place.left = device[0].x, place.top = device[0].y, place.centreX = device[1].x, place.centreY = device[1].y;
    place.width = std::max<LONG>(size.cx, 1), place.height = std::max<LONG>(size.cy, 1);
    // The shape's rotation is in tenths of a degree, so 900 is a quarter turn. The cast to short
    // lets a turn stored as a large unsigned number count as negative.
    place.radians = QDXTenthDegreeToRadian(short(aShape->GetRotation()));
    place.flipH = (aShape->GetShapeFlags() & kQDXShapeFlipH) != 0;
    place.flipV = (aShape->GetShapeFlags() & kQDXShapeFlipV) != 0;
    return place;
}

} // namespace

// Replaces the context's world transform instead of adding to it, so it can be called again to get
// back to a known state. It restores nothing itself: the caller has to save the context, or its
// graphics mode and transform, beforehand.
void QDXSetShapeWorldTransform(HDC aDc, float aRadians, int aCenterX, int aCenterY, int aLeft, int aTop,
                               CQDXShape* aShape, bool aAddOwnAngle)
{
    // SetWorldTransform fails unless the context is in advanced graphics mode, so this has to come
    // first.
    SetGraphicsMode(aDc, GM_ADVANCED);
    CQDXMatrix world;
    // The move comes before the turn because the centre is given in canvas coordinates. With the
    // box at (60, 20) and its centre at (112, 50), the box's origin goes to (60, 20), and a half
    // turn then takes it to (164, 80).
    world.Translate(float(aLeft), float(aTop));
    if (aRadians != 0)
        world.RotateAbout(aRadians, float(aCenterX), float(aCenterY));
    // The draw state's own turn is added about the same centre, on top of aRadians. Only values
    // above 0 count; zero and negative ones are ignored.
    if (aAddOwnAngle && aShape != nullptr && aShape->GetDrawState().rotation > 0)
        world.RotateAbout(QDXTenthDegreeToRadian(short(aShape->GetDrawState().rotation)), float(aCenterX),
                          float(aCenterY));
    const XFORM xform{world.m11, world.m12, world.m21, world.m22, world.dx, world.dy};
    SetWorldTransform(aDc, &xform);
}

// Takes the type's geometry from the table, builds its paths in a box of the shape's pixel size
// and paints them. The adjusts are the stored values, one for each that the row expects; a null
// pointer is accepted when the row expects none.
bool RenderAutoShape(CQDXDocument* aOwner, CQDXDibSection* aCanvas, CQDXShape* aShape, CQDXShapeGroup* aGroup,
                     BYTE aType, BYTE aAdjustCount, const int* aAdjusts)
{
    (void)aOwner;
    QDXTrace("RenderAutoShape.AutoShapeType:%d.", int(aType));
    if (aCanvas == nullptr || aCanvas->GetDC() == nullptr || !aCanvas->HasPixels() || aShape == nullptr ||
        aGroup == nullptr)
        return false;
    HDC dc = aCanvas->GetDC();
    const GeoPlace place = GeoPlaceOf(dc, aShape, aGroup);
    const POINT device[2] = {{place.left, place.top}, {place.centreX, place.centreY}};
    const SIZE size{place.width, place.height};
    const float radians = place.radians;
    const bool flipH = place.flipH, flipV = place.flipV;
    // Fill, line and shadow are read before SaveDC and the switch to MM_TEXT because their widths
    // and offsets still need the page mapping.
    GeoFill fill = GeoFillOf(aShape);
    const GeoLine line = GeoLineOf(dc, aShape);
    const QDXShadowDesc shadow = GeoShadowOf(dc, aShape);

    // From here on, every way out has to go through RestoreDC. Otherwise the next shape on this
    // canvas would be measured with the pixel mapping and this shape's world transform.
    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    int adjustCount = 0, formulaCount = 0, pathCount = 0;
    const int* references = nullptr;
    const char* const* formulas = nullptr;
    const char* const* paths = nullptr;
    if (GetPPTAutoShapeRenderInfo(aType, &adjustCount, &references, &formulaCount, &formulas, &pathCount, &paths) ==
            0 ||
        adjustCount != aAdjustCount || (adjustCount > 0 && aAdjusts == nullptr)) {
        RestoreDC(dc, saved);
        return false;
    }
    // The extra element keeps data() usable when a row has no adjusts or no formulas, since an
    // empty vector may return null.
    std::vector<double> adjusts(size_t(adjustCount) + 1, 0.0), results(size_t(formulaCount) + 1, 0.0);
    QDXScaleAutoShapeAdjusts(references, aAdjusts, adjustCount, size.cx, size.cy, adjusts.data());
    CPPTAutoShapeRender render;
    render.SetFlip(flipH, flipV);
    render.SetFormats(&fill.desc, nullptr, nullptr, nullptr, size.cx, size.cy);
    // The formulas have to be evaluated before the paths are built, because the path commands are
    // given their results along with the scaled adjusts.
    render.EvaluateFormulas(formulas, formulaCount, size.cx, size.cy, adjusts.data(), adjustCount, results.data());
    render.CreatePathInfo(dc, paths, pathCount, size.cx, size.cy, adjusts.data(), adjustCount, results.data(),
                          formulaCount);
    if (render.GetPathInfoCount() == 0) {
        QDXTrace("RenderAutoShape.CPPTAutoShapeRender.CreatePathInfo.ERROR.");
        RestoreDC(dc, saved);
        return false;
    }
    // The paths start at the box's own origin, so this transform is what puts them at the shape's
    // place and turns them.
    QDXSetShapeWorldTransform(dc, radians, device[1].x, device[1].y, device[0].x, device[0].y, aShape, false);
    // The preset shadow gives way to the extra properties' own outer shadow.
    if (shadow.type > 0 && !aShape->HasPptxPropertyEx()) {
        QDXRenderShapeShadow(aCanvas, radians, device[0].x, device[0].y, QDXSaturateInt(double(device[0].x) + size.cx),
                             QDXSaturateInt(double(device[0].y) + size.cy), &fill.desc,
                             line.visible ? &line.desc : nullptr, line.pageWidth, &shadow, &render);
        // Set again so that fill and outline start from the shape's own transform, whatever the
        // shadow call left on the context.
        QDXSetShapeWorldTransform(dc, radians, device[1].x, device[1].y, device[0].x, device[0].y, aShape, false);
    }

    const int percent = QDXSaturateInt(double(fill.transparency) * 100);
    // At 99 percent the fill is still painted; at 100 the fraction is 1.0, above the limit, and
    // the call is skipped.
    if (fill.desc.kind > 0 && fill.transparency <= 0.999f) {
        const QDXPathInfo* first = render.GetPathInfo(0);
        aCanvas->QDXFillPathByFormat(0, 0, first->points, first->types, first->count, percent, &fill.desc, false);
    }
    // The fill is already on the canvas, so this loop adds only shading and outlines. Paths are
    // taken in the row's order, which lets a later path cover an earlier one's outline.
    for (int i = 0; i < render.GetPathInfoCount(); ++i) {
        const QDXPathInfo* info = render.GetPathInfo(i);
        // A path needs both its paint flag and the shape's format to agree: a fill-only path gets
        // no outline even with a visible line, and a stroke-only path is never shaded.
        bool filled = info->paint != kQDXPaintStrokeOnly && fill.desc.kind > 0;
        const bool stroked = info->paint != kQDXPaintFillOnly && line.visible;
        if (!filled && !stroked)
            continue;
        HPEN pen = QDXCreateLinePen(line.desc);
        if (stroked && !filled) {
            aCanvas->QDXStrokePathAt(0, 0, info->points, info->types, info->count, pen, 0, line.compound, nullptr);
        } else if (stroked) {
            // The first path carries the fill itself; the others shade what it painted under them.
            if (i > 0)
                aCanvas->QDXLightenPathAt(0, 0, info->points, info->types, info->count, info->shade);
            // The null brush keeps this call from painting over the fill and shading already
            // there. It is a stock object, so it isn't deleted.
            aCanvas->QDXStrokeAndFillPathAt(0, 0, info->points, info->types, info->count, pen,
                                            static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), 0, line.compound);
        } else if (info->shade != 100) {
            aCanvas->QDXLightenPathAt(0, 0, info->points, info->types, info->count, info->shade);
        }
        // A pen is made for each path that gets this far, even one that is only shaded, so it has
        // to be deleted on each pass or the process runs out of GDI handles.
        DeleteObject(pen);
    }
    RestoreDC(dc, saved);
    return true;
}

// Builds paths from the shape's own nodes instead of a table row. Unlike RenderAutoShape, it
// mirrors the finished points itself and fills each path that its paint flag allows, not just the
// first.
bool RenderFreeForm(CQDXDocument* aOwner, CQDXDibSection* aCanvas, CQDXShape* aShape, CQDXShapeGroup* aGroup,
                    BYTE aRealType, WORD aCount, const POINT* aPoints, const BYTE* aCommands)
{
    (void)aOwner;
    QDXTrace("RenderFreeForm.RealType:%d.", int(aRealType));
    if (aCanvas == nullptr || aCanvas->GetDC() == nullptr || !aCanvas->HasPixels() || aShape == nullptr ||
        aGroup == nullptr)
        return false;
    HDC dc = aCanvas->GetDC();
    const GeoPlace place = GeoPlaceOf(dc, aShape, aGroup);
    const GeoFill fill = GeoFillOf(aShape);
    const GeoLine line = GeoLineOf(dc, aShape);
    const QDXShadowDesc shadow = GeoShadowOf(dc, aShape);
    // The nodes are page units of the shape's frame, as its rectangle is; the builder turns them into device points.
    std::vector<POINT> nodes(aPoints != nullptr ? aCount : 0);
    QDXRect group{};
    aGroup->GetBoundRect(&group);
    for (size_t i = 0; i < nodes.size(); ++i)
        nodes[i] =
            POINT{QDXSaturateInt(double(aPoints[i].x) - group.left), QDXSaturateInt(double(aPoints[i].y) - group.top)};
    CPPTAutoShapeRender render;
    // The builder converts the nodes through the context, so it runs before the switch to MM_TEXT.
    // Failing here needs no RestoreDC because nothing has been saved yet.
    if (!render.CreateFreeformPathInfo(dc, aCount, nodes.empty() ? nullptr : nodes.data(), aCommands) ||
        render.GetPathInfoCount() == 0)
        return false;
    // Missing or plain line ends of a line whose further value is 2 become square caps.
    QDXArrowHeads heads{};
    bool withHeads = false;
    CQDXStrokeLineFormat* format = aShape->GetLineFormat();
    if (format != nullptr) {
        const BYTE value = format->GetHeader()->value1;
        const QDXArrowHeads* stored = format->GetArrowHeads();
        // Stored ends count only when the header's arrowHeads field is set as well; otherwise the
        // line is treated as having none.
        if (stored != nullptr && format->GetHeader()->arrowHeads != 0) {
            heads = *stored;
            withHeads = true;
            // Each end is decided separately. With a value of 2, a begin style of 0 and an end
            // style of 5, the begin becomes 18 with width 3 and the end keeps its 5.
            if (heads.beginStyle == 18 || (heads.beginStyle < 2 && value == 2))
                heads.beginStyle = 18, heads.beginWidth = 3;
            if (heads.endStyle == 18 || (heads.endStyle < 2 && value == 2))
                heads.endStyle = 18, heads.endWidth = 3;
        } else if (value == 2) {
            heads = QDXArrowHeads{18, 3, 0, 18, 3, 0};
            withHeads = true;
        }
    }

    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    // The builder's points are device points of the canvas; flipped about the box, then made box-relative.
    for (int i = 0; i < render.GetPathInfoCount(); ++i) {
        // The points are changed in place inside the builder, so the shadow call, which receives
        // the same builder, sees the mirrored points too.
        QDXPathInfo* info = render.GetPathInfo(i);
        for (int k = 0; k < info->count; ++k) {
            POINT& p = info->points[k];
            // Mirroring about the box keeps the point inside it. With left 60 and width 100, x =
            // 70 becomes 120 + 100 - 70 = 150, which is 90 from the left edge after the step
            // below, where the unflipped point would be 10. Doubles keep the sum from overflowing
            // before it is saturated.
            if (place.flipH)
                p.x = QDXSaturateInt(2.0 * place.left + place.width - p.x);
            if (place.flipV)
                p.y = QDXSaturateInt(2.0 * place.top + place.height - p.y);
            p.x = QDXSaturateInt(double(p.x) - place.left), p.y = QDXSaturateInt(double(p.y) - place.top);
        }
    }
    // The points are now relative to the box, so the transform has to add its corner again;
    // without the subtraction above they would be moved twice.
    QDXSetShapeWorldTransform(dc, place.radians, place.centreX, place.centreY, place.left, place.top, aShape, false);
    if (shadow.type > 0 && !aShape->HasPptxPropertyEx()) {
        QDXRenderShapeShadow(aCanvas, place.radians, place.left, place.top,
                             QDXSaturateInt(double(place.left) + place.width),
                             QDXSaturateInt(double(place.top) + place.height), &fill.desc,
                             line.visible ? &line.desc : nullptr, line.pageWidth, &shadow, &render);
        QDXSetShapeWorldTransform(dc, place.radians, place.centreX, place.centreY, place.left, place.top, aShape,
                                  false);
    }
    // A shape with a three-D format gets no flat fill here, but its outline is still drawn.
    const bool threeD = aShape->GetThreeDFormat() != nullptr;
    for (int i = 0; i < render.GetPathInfoCount(); ++i) {
        const QDXPathInfo* info = render.GetPathInfo(i);
        // A copy for each path, because a stroke-only path changes the kind and the next path must
        // start from the shape's own fill.
        GeoFill f = fill;
        int shade = 100;
        bool stroke = line.visible;
        if (info->paint == kQDXPaintFillStroke) {
            shade = info->shade;
        } else if (info->paint == kQDXPaintStrokeOnly) {
            // Any kind of 0 or less turns the fill off for this path, so only the stroke below is
            // left.
            f.desc.kind = -2;
            if (line.compound <= 0)
                continue;
        } else if (info->paint == kQDXPaintFillOnly) {
            shade = info->shade;
            stroke = false;
            if (f.desc.kind <= 0)
                continue;
        }
        // The shade scales the percentage: a transparency of 0.5 gives 50 at shade 100 and 40 at
        // shade 80. The stroke below takes the same number.
        const int percent = QDXSaturateInt(std::trunc(double(f.transparency) * shade));
        if (f.desc.kind > 0 && !threeD && f.transparency <= 0.999f)
            aCanvas->QDXFillPathByFormat(0, 0, info->points, info->types, info->count, percent, &f.desc, false);
        if (stroke) {
            HPEN pen = QDXCreateLinePen(line.desc);
            aCanvas->QDXStrokePathAt(0, 0, info->points, info->types, info->count, pen, percent, line.compound,
                                     withHeads ? &heads.beginStyle : nullptr);
            DeleteObject(pen);
        }
    }
    RestoreDC(dc, saved);
    return true;
}

// Strokes an open line through the points. It converts its arguments from the canvas's logical
// units itself, so callers must pass them unconverted. It returns true once canvas and points are
// present, even if there are too few points to draw.
bool RenderQDXShapeAutoFreeform(CQDXDibSection* aCanvas, WORD aCount, const POINT* aPoints, float aRadians,
                                int aCenterX, int aCenterY, int aLeft, int aTop, int aWidth, int aHeight, bool aFlipH,
                                bool aFlipV, CQDXStrokeLineFormat* aLine, CQDXShadowFormat* aShadow,
                                CQDXThreeDFormat* aThreeD, CQDXDocument* aOwner, CQDXShape* aShape)
{
    (void)aFlipH, (void)aFlipV, (void)aThreeD, (void)aOwner; // flips are not applied to polylines
    if (aCanvas == nullptr || aCanvas->GetDC() == nullptr || aPoints == nullptr)
        return false;
    HDC dc = aCanvas->GetDC();
    const POINT logical[2] = {{aLeft, aTop}, {aCenterX, aCenterY}};
    POINT device[2]{};
    QDXLogToDevPoint(dc, logical, 2, device, 1);
    const SIZE size = QDXLogToDevSize(dc, SIZE{aWidth, aHeight});
    (void)size;
    std::vector<POINT> points(aCount);
    // Points and corner are both converted before the mapping changes, then subtracted, which
    // leaves the points relative to the box as the world transform expects.
    QDXLogToDevPoint(dc, aPoints, aCount, points.data(), 1);
    for (POINT& p : points)
        p.x = QDXSaturateInt(double(p.x) - device[0].x), p.y = QDXSaturateInt(double(p.y) - device[0].y);
    if (aShadow != nullptr) {
        const QDXShadowFormatBlock* b = aShadow->GetHeader();
        const SIZE offset = QDXLogToDevSize(dc, SIZE{b->offsetX, b->offsetY});
        QDXTrace(
            "RenderQDXShapeAutoFreeform(). ShadowFormat:type:%ld,forecolor:%d,%d,%d,offset:%lf,%lf,transparency:%f\n",
            long(b->type), int(b->color[0]), int(b->color[1]), int(b->color[2]), double(offset.cx), double(offset.cy),
            double(b->transparency) / 100.0);
    }
    const int mode = GetMapMode(dc);
    int saved = 0;
    // The context is saved only when its mapping has to change. A saved value of 0 therefore means
    // that there is nothing to restore at the end.
    if (mode != MM_TEXT) {
        saved = SaveDC(dc);
        SetMapMode(dc, MM_TEXT);
        SetViewportOrgEx(dc, 0, 0, nullptr);
        SetWindowOrgEx(dc, 0, 0, nullptr);
    }
    // Starts as the identity, so that a sensible transform is put back even if the read below
    // fails. Transform and graphics mode are kept separately because SaveDC may have been skipped.
    XFORM previous{1, 0, 0, 1, 0, 0};
    GetWorldTransform(dc, &previous);
    const int graphics = GetGraphicsMode(dc);
    QDXSetShapeWorldTransform(dc, aRadians, device[1].x, device[1].y, device[0].x, device[0].y, aShape, true);
    QDXLineDesc line;
    if (aLine != nullptr) {
        const QDXLineFormatBlock* block = aLine->GetHeader();
        line.dashType = block->style;
        line.color = RGB(block->color[0], block->color[1], block->color[2]);
        line.width = float(std::max(QDXLogToDevX(dc, block->width), 1));
    }
    HPEN pen = nullptr;
    HGDIOBJ old = nullptr;
    QDXCreateOutlinePen(dc, line, &pen, &old);
    // Puts the earlier pen back, because GDI doesn't delete a pen that is still selected into a
    // context. The canvas's stroke is given the pen directly.
    if (old != nullptr)
        SelectObject(dc, old);
    if (points.size() >= 2 && pen != nullptr) {
        // Through the canvas's stroke, so that the line's pixels get their alpha and show when the group's
        // canvas is blended.
        std::vector<BYTE> types(points.size(), PT_LINETO);
        // The first point starts the figure and the rest are joined to it by straight lines. The
        // last point isn't joined back to the first, so the line stays open.
        types[0] = PT_MOVETO;
        aCanvas->QDXStrokePathAt(0, 0, points.data(), types.data(), int(points.size()), pen, 0, 1, nullptr);
    }
    if (pen != nullptr)
        DeleteObject(pen);
    // The transform goes back before the graphics mode: a context can't leave advanced mode while
    // its world transform is anything but the identity.
    SetWorldTransform(dc, &previous);
    SetGraphicsMode(dc, graphics);
    if (saved != 0)
        RestoreDC(dc, saved);
    return true;
}

// Passes no adjust values, so it paints only types whose row expects none; for others
// RenderAutoShape returns false and nothing appears.
void CQDXShapeAutoBoxedShape::Draw(void* aContext, int aX, int aY)
{
    (void)aContext, (void)aX, (void)aY;
    RenderAutoShape(GetDocument(), static_cast<CQDXDibSection*>(GetCanvas()), this, GetShapeGroup(), m_autoType, 0,
                    nullptr);
}

void CQDXShapeAutoShape::Draw(void* aContext, int aX, int aY)
{
    (void)aContext, (void)aX, (void)aY;
    const QDXRecordBuffer& values = GetAdjustValues();
    // The record's own count says how many values it read; a buffer shorter than that draws nothing.
    if (values.m_nLength < DWORD(m_adjustCount) * 4)
        return;
    // The values are copied out of the raw record bytes into real ints. The spare element keeps
    // the pointer non-null at a count of 0, where the copy is skipped.
    std::vector<int> adjusts(size_t(m_adjustCount) + 1, 0);
    if (m_adjustCount > 0)
        std::memcpy(adjusts.data(), values.m_pData, size_t(m_adjustCount) * 4);
    RenderAutoShape(GetDocument(), static_cast<CQDXDibSection*>(GetCanvas()), this, GetShapeGroup(), m_autoType,
                    m_adjustCount, adjusts.data());
}

void CQDXShapeAutoFreeform::Draw(void* aContext, int aX, int aY)
{
    (void)aContext, (void)aX, (void)aY;
    // A text box with neither fill nor line has no geometry to show.
    if (HasTextBox() && !IsFilledOrLined())
        return;
    // Buffers shorter than the count say draw nothing rather than read past them.
    if (m_points.m_nLength < DWORD(m_nCount) * 8 || m_commands.m_nLength < m_nCount)
        return;
    std::vector<POINT> points(m_nCount);
    if (m_nCount > 0)
        std::memcpy(points.data(), m_points.m_pData, size_t(m_nCount) * 8);
    RenderFreeForm(GetDocument(), static_cast<CQDXDibSection*>(GetCanvas()), this, GetShapeGroup(), m_autoType,
                   m_nCount, points.data(), m_commands.m_pData);
}

// Works from the position it is given, unlike the other Draw methods here, which ignore aX and aY
// and go by the shape's rectangle.
void CQDXShapeAutoPolyline::Draw(void* aContext, int aX, int aY)
{
    (void)aContext;
    auto* canvas = static_cast<CQDXDibSection*>(GetCanvas());
    CQDXShapeGroup* group = GetShapeGroup();
    if (canvas == nullptr || group == nullptr || m_points.m_nLength < DWORD(m_nCount) * 8)
        return;
    // The item's place and the points are page units; the group's canvas starts at the group's corner.
    QDXRect bounds{};
    group->GetBoundRect(&bounds);
    const int w = GetSize().x, h = GetSize().y;
    const int x = QDXSaturateInt(double(aX) - bounds.left), y = QDXSaturateInt(double(aY) - bounds.top);
    // The centre stored on the shape is in page units, while the one passed on below is relative
    // to the group. With aX = 500, a width of 101 and a group left of 300, they are 550 and 250.
    SetCenter(int16_t(aX + w / 2), int16_t(aY + h / 2));
    std::vector<POINT> points(m_nCount);
    for (size_t i = 0; i < points.size(); ++i) {
        int32_t p[2];
        // Copied byte by byte because the buffer is raw record data, with no promise that it is
        // aligned for int32_t.
        std::memcpy(p, m_points.m_pData + i * 8, 8);
        points[i] = POINT{QDXSaturateInt(double(p[0]) - bounds.left), QDXSaturateInt(double(p[1]) - bounds.top)};
    }
    RenderQDXShapeAutoFreeform(canvas, m_nCount, points.data(), QDXTenthDegreeToRadian(short(GetRotation())),
                               QDXSaturateInt(double(x) + w / 2), QDXSaturateInt(double(y) + h / 2), x, y, w, h,
                               (GetShapeFlags() & kQDXShapeFlipH) != 0, (GetShapeFlags() & kQDXShapeFlipV) != 0,
                               GetLineFormat(), GetShadowFormat(), GetThreeDFormat(), GetDocument(), this);
}
