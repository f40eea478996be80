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

constexpr DWORD kLineOverride = 0x20;
constexpr DWORD kFillOverride = 0x40;

struct GeoFill
{
    QDXFillDesc desc;
    float transparency = 0; // 0 opaque .. 1 invisible
};

struct GeoLine
{
    QDXLineDesc desc;
    bool visible = false;
    int compound = 0;
    int pageWidth = 0; // the format's width in page units
};

GeoFill GeoFillOf(CQDXShape* aShape)
{
    GeoFill fill;
    CQDXFillFormat* format = aShape->GetFillFormat();
    const QDXDrawState& state = aShape->GetDrawState();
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
    if (format != nullptr)
        fill.transparency = float(std::min<int>(format->GetHeader()->transparency, 100)) / 100.0f;
    return fill;
}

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
    if ((state.flags & kLineOverride) != 0)
        line.desc.color = RGB(state.lineColor[0], state.lineColor[1], state.lineColor[2]);
    line.desc.width = float(std::max(QDXLogToDevX(aDc, block->width), 1));
    line.pageWidth = block->width;
    line.compound = block->value2;
    return line;
}

QDXShadowDesc GeoShadowOf(HDC aDc, CQDXShape* aShape)
{
    QDXShadowDesc shadow;
    CQDXShadowFormat* format = aShape->GetShadowFormat();
    if (format == nullptr)
        return shadow;
    const QDXShadowFormatBlock* block = format->GetHeader();
    shadow.type = block->type;
    shadow.transparency = float(std::min<int>(block->transparency, 100)) / 100.0f;
    shadow.source = block->source;
    shadow.color = RGB(block->color[0], block->color[1], block->color[2]);
    const SIZE offset = QDXLogToDevSize(aDc, SIZE{block->offsetX, block->offsetY});
    shadow.offsetX = float(offset.cx), shadow.offsetY = float(offset.cy);
    return shadow;
}

} // namespace

void QDXSetShapeWorldTransform(HDC aDc, float aRadians, int aCenterX, int aCenterY, int aLeft, int aTop,
                               CQDXShape* aShape, bool aAddOwnAngle)
{
    SetGraphicsMode(aDc, GM_ADVANCED);
    CQDXMatrix world;
    world.Translate(float(aLeft), float(aTop));
    if (aRadians != 0)
        world.RotateAbout(aRadians, float(aCenterX), float(aCenterY));
    if (aAddOwnAngle && aShape != nullptr && aShape->GetDrawState().rotation > 0)
        world.RotateAbout(QDXTenthDegreeToRadian(short(aShape->GetDrawState().rotation)), float(aCenterX),
                          float(aCenterY));
    const XFORM xform{world.m11, world.m12, world.m21, world.m22, world.dx, world.dy};
    SetWorldTransform(aDc, &xform);
}

bool RenderAutoShape(CQDXDocument* aOwner, CQDXDibSection* aCanvas, CQDXShape* aShape, CQDXShapeGroup* aGroup,
                     BYTE aType, BYTE aAdjustCount, const int* aAdjusts)
{
    (void)aOwner;
    QDXTrace("RenderAutoShape.AutoShapeType:%d.", int(aType));
    if (aCanvas == nullptr || aCanvas->GetDC() == nullptr || !aCanvas->HasPixels() || aShape == nullptr ||
        aGroup == nullptr)
        return false;
    HDC dc = aCanvas->GetDC();
    QDXRect group{};
    aGroup->GetBoundRect(&group);
    const QDXRect rect = aShape->GetShapeRect();
    const int64_t w = int64_t(rect.right) - rect.left, h = int64_t(rect.bottom) - rect.top;
    const POINT corner[2] = {
        {QDXSaturateInt(double(rect.left) - group.left), QDXSaturateInt(double(rect.top) - group.top)},
        {QDXSaturateInt(double(rect.left) - group.left + double(w / 2)),
         QDXSaturateInt(double(rect.top) - group.top + double(h / 2))}};
    POINT device[2]{};
    QDXLogToDevPoint(dc, corner, 2, device, 1);
    SIZE size = QDXLogToDevSize(dc, SIZE{QDXSaturateInt(double(w)), QDXSaturateInt(double(h))});
    size.cx = std::max<LONG>(size.cx, 1);
    size.cy = std::max<LONG>(size.cy, 1);
    const float radians = QDXTenthDegreeToRadian(short(aShape->GetRotation()));
    const bool flipH = (aShape->GetShapeFlags() & kQDXShapeFlipH) != 0;
    const bool flipV = (aShape->GetShapeFlags() & kQDXShapeFlipV) != 0;
    GeoFill fill = GeoFillOf(aShape);
    const GeoLine line = GeoLineOf(dc, aShape);
    const QDXShadowDesc shadow = GeoShadowOf(dc, aShape);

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
    std::vector<double> adjusts(size_t(adjustCount) + 1, 0.0), results(size_t(formulaCount) + 1, 0.0);
    QDXScaleAutoShapeAdjusts(references, aAdjusts, adjustCount, size.cx, size.cy, adjusts.data());
    CPPTAutoShapeRender render;
    render.SetFlip(flipH, flipV);
    render.SetFormats(&fill.desc, nullptr, nullptr, nullptr, size.cx, size.cy);
    render.EvaluateFormulas(formulas, formulaCount, size.cx, size.cy, adjusts.data(), adjustCount, results.data());
    render.CreatePathInfo(dc, paths, pathCount, size.cx, size.cy, adjusts.data(), adjustCount, results.data(),
                          formulaCount);
    if (render.GetPathInfoCount() == 0) {
        QDXTrace("RenderAutoShape.CPPTAutoShapeRender.CreatePathInfo.ERROR.");
        RestoreDC(dc, saved);
        return false;
    }
    QDXSetShapeWorldTransform(dc, radians, device[1].x, device[1].y, device[0].x, device[0].y, aShape, false);
    // The preset shadow gives way to the extra properties' own outer shadow.
    if (shadow.type > 0 && !aShape->HasPptxPropertyEx()) {
        QDXRenderShapeShadow(aCanvas, radians, device[0].x, device[0].y, QDXSaturateInt(double(device[0].x) + size.cx),
                             QDXSaturateInt(double(device[0].y) + size.cy), &fill.desc,
                             line.visible ? &line.desc : nullptr, line.pageWidth, &shadow, &render);
        QDXSetShapeWorldTransform(dc, radians, device[1].x, device[1].y, device[0].x, device[0].y, aShape, false);
    }

    const int percent = QDXSaturateInt(double(fill.transparency) * 100);
    if (fill.desc.kind > 0 && fill.transparency <= 0.999f) {
        const QDXPathInfo* first = render.GetPathInfo(0);
        aCanvas->QDXFillPathByFormat(0, 0, first->points, first->types, first->count, percent, &fill.desc, false);
    }
    for (int i = 0; i < render.GetPathInfoCount(); ++i) {
        const QDXPathInfo* info = render.GetPathInfo(i);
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
            aCanvas->QDXStrokeAndFillPathAt(0, 0, info->points, info->types, info->count, pen,
                                            static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), 0, line.compound);
        } else if (info->shade != 100) {
            aCanvas->QDXLightenPathAt(0, 0, info->points, info->types, info->count, info->shade);
        }
        DeleteObject(pen);
    }
    RestoreDC(dc, saved);
    return true;
}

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
    std::vector<int> adjusts(size_t(m_adjustCount) + 1, 0);
    if (m_adjustCount > 0)
        std::memcpy(adjusts.data(), values.m_pData, size_t(m_adjustCount) * 4);
    RenderAutoShape(GetDocument(), static_cast<CQDXDibSection*>(GetCanvas()), this, GetShapeGroup(), m_autoType,
                    m_adjustCount, adjusts.data());
}
