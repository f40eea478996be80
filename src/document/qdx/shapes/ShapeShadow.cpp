/*
 * Draws a shape's shadow by moving the points of its outline and painting the moved paths in the
 * shadow's colour. QDXRenderShapeShadow measures the turned shape once, takes the path infos to
 * device coordinates, moves their points by the rule for the shadow type and passes them on path
 * by path. QDXDrawShadowPath then paints a path into a layer of its own and copies that onto the
 * canvas. Because the points are already in device coordinates, the canvas transform is set aside
 * while painting. Four relief types get a light pass first and a dark one over it.
 */
#include "shapes/ShapeShadow.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "render/QDXDibSection.h"
#include "render/QDXFillDesc.h"
#include "render/QDXShapePen.h"
#include "shapes/PathBuilder.h"
#include "util/QDXGeometry.h"
#include "util/QDXMatrix.h"
#include "util/QDXUtil.h"

namespace {

// The leaning and perspective constants as the presets have them: 70 and 45 degrees converted with 3.14159, and
// a radian value of its own (about 59.94 degrees).
const double kLeanSin = std::sin(1.04614947);
// The sine is about 0.866 and the cosine about 0.501, so a leaning shadow shifts a point sideways
// by most of its height and keeps about half of that height.
const double kLeanCos = std::cos(1.04614947);
const double kTan70 = std::tan(1.2217294444444444);
const double kSin45 = std::sin(0.7853975);

// Cuts towards zero, so 2.7 gives 2 and -2.7 gives -2.
int Trunc(double aValue)
{
    return QDXSaturateInt(std::trunc(aValue));
}

// Moves each channel towards 255 by the given share: 100 with a share of 0.5 gains 77 and becomes
// 177. A share from 0 to 1 keeps the result within a byte.
COLORREF Lightened(COLORREF aColor, double aShare)
{
    auto channel = [&](int aC) { return BYTE(aC + Trunc((255 - aC) * aShare)); };
    return RGB(channel(GetRValue(aColor)), channel(GetGValue(aColor)), channel(GetBValue(aColor)));
}

// A path info's points through the canvas DC's transform, each moved by aMove.
template <class Move>
std::vector<POINT> DevicePoints(HDC aDc, const QDXPathInfo& aInfo, Move aMove)
{
    // Works on a copy, so the path info keeps its logical points. LPtoDP converts in place, and
    // aMove therefore sees device coordinates.
    std::vector<POINT> points(aInfo.points, aInfo.points + aInfo.count);
    LPtoDP(aDc, points.data(), int(points.size()));
    for (POINT& p : points)
        p = aMove(p);
    return points;
}

} // namespace

// A twentieth of the line width by integer division, but at least 1: 65 gives 3, and 19 gives 1.
int QDXShadowPenWidth(int aLineWidth)
{
    const int w = aLineWidth / 20;
    return w > 0 ? w : 1;
}

// Grows the rectangle by half the pen, turns its four corners about the centre and takes the
// upright box around them. Unturned, 0,0 to 100,50 with a pen of 2 gives -1 to 101 across, -1 to
// 51 down, height 52 and centreX 50.
QDXShadowBox QDXShadowBoxOf(float aRadians, int aLeft, int aTop, int aRight, int aBottom, int aPenWidth)
{
    const double half = aPenWidth / 2.0;
    const double l = aLeft - half, t = aTop - half, r = aRight + half, b = aBottom + half;
    const double cx = (l + r) / 2, cy = (t + b) / 2, c = std::cos(aRadians), s = std::sin(aRadians);
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (double x : {l, r})
        for (double y : {t, b}) {
            const double tx = cx + (x - cx) * c - (y - cy) * s, ty = cy + (x - cx) * s + (y - cy) * c;
            minX = std::min(minX, tx), maxX = std::max(maxX, tx), minY = std::min(minY, ty), maxY = std::max(maxY, ty);
        }
    QDXShadowBox box;
    box.minX = Trunc(minX - 0.5), box.maxX = Trunc(maxX + 0.5);
    box.minY = Trunc(minY - 0.5), box.maxY = Trunc(maxY + 0.5);
    box.height = QDXSaturateInt(double(box.maxY) - box.minY);
    // Ceil below zero and floor above it both round towards zero, so a middle of -1.5 becomes -1.
    box.centreX = QDXSaturateInt((double(box.minX) + box.maxX) / 2 < 0 ? std::ceil((double(box.minX) + box.maxX) / 2)
                                                                       : std::floor((double(box.minX) + box.maxX) / 2));
    return box;
}

// Moves one point by the rule of the shadow type. Most rules measure from maxY, the base line on
// which the shape stands; y grows downwards, so d is the point's height above it. A point on that
// line has d 0 and in the leaning types gets just the offset.
POINT QDXShadowPoint(int aType, POINT aPoint, float aDx, float aDy, const QDXShadowBox& aBox, int aPenWidth)
{
    const double x = aPoint.x, y = aPoint.y, dx = aDx, dy = aDy;
    const int tx = Trunc(dx), ty = Trunc(dy);
    const double Y = aBox.maxY, d = Y - y, H = aBox.height != 0 ? aBox.height : 1, cx = aBox.centreX;
    // The perspective types: leaning by 45 degrees, pulled to the centre, pressed by the tangent of 70.
    auto perspective = [&](double aLean, double aSign) {
        // With centre 50, maxY and height 100 and no lean, the point 0,0 goes to 25,63: the top
        // edge closes in to half its width. A negative aSign lays the shadow above the base line,
        // a positive one below.
        return POINT{QDXSaturateInt(double(Trunc(x + aLean * kSin45 * d - 0.5 * (x - cx) * d / H)) + tx),
                     QDXSaturateInt(double(Trunc(Y + aSign * d / kTan70)) + ty)};
    };
    switch (aType) {
    case 1:
    case 6:
    case 17:
    case 18:
        return POINT{Trunc(x + dx), Trunc(y + dy)};
    case 2:
    case 5:
        return POINT{Trunc(x - dx), Trunc(y - dy)};
    case 3:
        // A point 100 above the base line goes 86 to the left and 50 down, before the offset; type
        // 4 leans to the right instead.
        return POINT{QDXSaturateInt(x + tx - Trunc(kLeanSin * d)), QDXSaturateInt(y + Trunc(kLeanCos * d) + ty)};
    case 4:
        return POINT{QDXSaturateInt(x + Trunc(kLeanSin * d) + tx), QDXSaturateInt(y + Trunc(kLeanCos * d) + ty)};
    case 7:
    case 8: {
        // The point is first mirrored below the base line, then leaned and pressed. With maxY 100,
        // y 0 becomes 200 and ends at 150.
        const double mirrored = 2 * Y - y, e = mirrored - Y;
        const double lean = aType == 7 ? -Trunc(kLeanSin * e) : Trunc(kLeanSin * e);
        return POINT{QDXSaturateInt(x + lean + tx), QDXSaturateInt(mirrored - Trunc(kLeanCos * e) + ty)};
    }
    case 9:
        // Shrinks to three quarters towards the top left corner: with minX 0, x 100 goes to 75.
        return POINT{Trunc(x - 0.25 * (x - aBox.minX) + dx), Trunc(y - 0.25 * (y - aBox.minY) + dy)};
    case 10:
        // Grows by a quarter away from the bottom right corner: with maxX 100, x 0 goes to -25
        // while x 100 stays.
        return POINT{Trunc(x - 0.25 * (aBox.maxX - x) + dx), Trunc(y - 0.25 * (Y - y) + dy)};
    case 11:
        return perspective(-1, -1);
    case 12:
        return perspective(1, -1);
    case 13:
    case 14:
        // Half the offset, because the light pass of these types already lies at the full offset
        // and must show beyond this one.
        return POINT{Trunc(x + dx / 2), Trunc(y + dy / 2)};
    case 15:
        return perspective(-1, 1);
    case 16:
        return perspective(1, 1);
    case 19:
        return perspective(0, -1);
    case 20:
        // A plain mirror image below the base line, pushed down by the pen width.
        return POINT{QDXSaturateInt(x + tx), QDXSaturateInt(double(Trunc(2 * Y - y + dy)) + aPenWidth)};
    default:
        return aPoint;
    }
}

// Returns 0 just for unusable arguments. A box off the canvas or a layer that cannot be made gives
// 1, so a missing shadow does not count as an error.
int QDXDrawShadowPath(CQDXDibSection* aCanvas, int aLeft, int aTop, int aRight, int aBottom, const QDXLineDesc* aLine,
                      const QDXShadowDesc* aShadow, const POINT* aPoints, const BYTE* aTypes, int aCount, bool aFilled,
                      int aPenWidth, COLORREF aColor)
{
    if (aCanvas == nullptr || aCanvas->GetDC() == nullptr || aShadow == nullptr || aPoints == nullptr ||
        aTypes == nullptr || aCount <= 0)
        return 0;
    HDC dc = aCanvas->GetDC();
    // Room for the half of the stroke outside the path; a pen of 1 would halve to 0 and so gets 1.
    const int f = aPenWidth == 1 ? 1 : aPenWidth / 2;
    // The layer is the box grown by f, cut to the canvas: a leaning shadow of a damaged shape may reach far out.
    const int64_t left = std::max<int64_t>(int64_t(aLeft) - f, 0), top = std::max<int64_t>(int64_t(aTop) - f, 0);
    const int64_t right = std::min<int64_t>(int64_t(aRight) + f, aCanvas->GetWidth());
    const int64_t bottom = std::min<int64_t>(int64_t(aBottom) + f, aCanvas->GetHeight());
    const int64_t width = right - left, height = bottom - top;
    if (width <= 0 || height <= 0)
        return 1;
    const int percent = Trunc(double(aShadow->transparency) * 100);
    std::vector<POINT> moved(aPoints, aPoints + aCount);
    // Points are made relative to the layer, and the blit at left, top puts them back: with left
    // 38, a point at 45 is painted at 7 and lands at 45 again.
    for (POINT& p : moved)
        p.x = QDXSaturateInt(double(p.x) - double(left)), p.y = QDXSaturateInt(double(p.y) - double(top));
    const int saved = SaveDC(dc);
    SetGraphicsMode(dc, GM_ADVANCED);
    const XFORM identity{1, 0, 0, 1, 0, 0};
    // The points carry the canvas transform already; leaving it in place would move the blitted
    // layer a second time.
    SetWorldTransform(dc, &identity);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    int result = 1;
    try {
        CQDXDibSection layer(dc);
        layer.QDXCreateDibSection(int(width), int(height));
        HPEN pen = nullptr;
        HBRUSH brush = nullptr;
        if (aFilled) {
            LOGBRUSH solid{BS_SOLID, aColor, 0};
            // A filled path gets a solid pen of the shadow's width, which widens the shadow as the
            // outline widens the shape.
            pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_MITER | PS_ENDCAP_SQUARE, DWORD(aPenWidth), &solid, 0,
                               nullptr);
            brush = CreateSolidBrush(aColor);
            if (pen != nullptr && brush != nullptr)
                layer.QDXStrokeAndFillPathAt(0, 0, moved.data(), aTypes, aCount, pen, brush, percent, 1);
        } else {
            // An unfilled path keeps the shape's own line settings; the copy lets the colour
            // change without touching the caller's line.
            QDXLineDesc line = aLine != nullptr ? *aLine : QDXLineDesc{};
            line.color = aColor;
            pen = QDXCreateLinePen(line);
            if (pen != nullptr)
                layer.QDXStrokePathAt(0, 0, moved.data(), aTypes, aCount, pen, percent, 1, nullptr);
        }
        if (pen != nullptr)
            DeleteObject(pen);
        if (brush != nullptr)
            DeleteObject(brush);
        aCanvas->QDXBitBlt(int(left), int(top), int(width), int(height), &layer, 0, 0, 1);
    } catch (int) {
        result = 1; // no layer: the shadow is left out
    }
    RestoreDC(dc, saved);
    return result;
}

// Returns 1 when there is nothing to draw as well as on success, and 0 when a path info cannot be
// cloned. Paths painted before such a failure stay on the canvas.
int QDXRenderShapeShadow(CQDXDibSection* aCanvas, float aRadians, int aLeft, int aTop, int aRight, int aBottom,
                         const QDXFillDesc* aFill, const QDXLineDesc* aLine, int aLineWidth,
                         const QDXShadowDesc* aShadow, const CPPTAutoShapeRender* aRender)
{
    if (aShadow == nullptr || aShadow->type == 0 || aRender == nullptr || aRender->GetPathInfoCount() == 0 ||
        aCanvas == nullptr || aCanvas->GetDC() == nullptr)
        return 1;
    HDC dc = aCanvas->GetDC();
    const int type = aShadow->type;
    const int w = QDXShadowPenWidth(aLineWidth);
    // One box serves all path infos, so the parts of a shape lean from the same base line.
    const QDXShadowBox box = QDXShadowBoxOf(aRadians, aLeft, aTop, aRight, aBottom, w);
    const bool filled = aFill != nullptr && aFill->kind > 0;
    const COLORREF fillColour = aFill != nullptr ? aFill->solidColor : RGB(10, 10, 10);
    // One pass: every path info moved alike; the first one filled, in its own box, which the others reuse.
    auto pass = [&](COLORREF aColour, auto aMove) {
        RECT first{};
        for (int i = 0; i < aRender->GetPathInfoCount(); ++i) {
            QDXPathInfo* info = aRender->ClonePathInfo(i);
            if (info == nullptr)
                return false;
            const std::vector<POINT> points = DevicePoints(dc, *info, aMove);
            if (i == 0) {
                std::vector<QDXPoint> corners(points.size());
                for (size_t k = 0; k < points.size(); ++k)
                    corners[k] = QDXPoint{points[k].x, points[k].y};
                QDXPoint bounds[2]{};
                QDXGetPointsBounds(corners.data(), int(corners.size()), bounds);
                first = RECT{bounds[0].x, bounds[0].y, bounds[1].x, bounds[1].y};
            }
            QDXDrawShadowPath(aCanvas, first.left, first.top, first.right, first.bottom, aLine, aShadow, points.data(),
                              info->types, info->count, i == 0 && filled && info->paint != kQDXPaintStrokeOnly, w,
                              aColour);
            // Freed after drawing, since the point types passed to QDXDrawShadowPath still belong
            // to the clone.
            QDXFreePathInfo(info);
        }
        return true;
    };
    if (type == 13 || type == 14 || type == 17 || type == 18) {
        const bool embossed = type == 13 || type == 14;
        const COLORREF light = embossed ? Lightened(aShadow->color, 0.8) : Lightened(fillColour, 0.5);
        // With an offset of 4, types 13 and 14 put the light pass at 4 and the dark one at 2, on
        // the same side. Types 17 and 18 put them at -4 and 4, on opposite sides of the shape.
        const float sign = embossed ? 1.0f : -1.0f;
        CQDXMatrix offset;
        offset.Translate(sign * aShadow->offsetX, sign * aShadow->offsetY);
        if (!pass(light, [&](POINT aPoint) {
                int x = 0, y = 0;
                offset.TransformPoint(int(aPoint.x), int(aPoint.y), &x, &y);
                return POINT{x, y};
            }))
            return 0;
    }
    COLORREF colour = aShadow->color;
    // These two types take their dark tone from the fill, not from the shadow: a channel of 200
    // becomes 100. Without a fill a fixed dark grey stands in.
    if (type == 17 || type == 18)
        colour = aFill != nullptr ? RGB(GetRValue(fillColour) / 2, GetGValue(fillColour) / 2, GetBValue(fillColour) / 2)
                                  : RGB(50, 50, 50);
    if (!pass(colour,
              [&](POINT aPoint) { return QDXShadowPoint(type, aPoint, aShadow->offsetX, aShadow->offsetY, box, w); }))
        return 0;
    return 1;
}
