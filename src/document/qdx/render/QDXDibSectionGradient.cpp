// The canvas's gradient fills: stepped lines, arcs or frames of the stops' colours on masks clipped to the path.
#include <algorithm>
#include <climits>
#include <cmath>
#include <memory>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "render/QDXDibSection.h"
#include "render/QDXFillDesc.h"
#include "render/QDXGradient.h"
#include "util/QDXGeometry.h"
#include "util/QDXMatrix.h"
#include "util/QDXUtil.h"

namespace {

// Turned coordinates stay in float until a line is drawn, so they are rounded just once.
struct GradientPoint
{
    float x, y;
};

// One step's stroke on the colour mask and, for a colour that is not opaque, in grey on the alpha mask.
template <typename Draw>
void Stroke(HDC aColor, HDC aAlpha, DWORD aStopColor, int aWidth, Draw aDraw)
{
    const BYTE alpha = BYTE(aStopColor >> 24);
    for (int pass = 0; pass < 2; ++pass) {
        HDC dc = pass == 0 ? aColor : aAlpha;
        // An opaque colour leaves the alpha mask alone: pixels that stay unpainted there keep
        // their top byte of 255 and are read as fully opaque when the masks are combined.
        if (pass == 1 && (dc == nullptr || alpha == 255))
            break;
        const COLORREF colour = pass == 0 ? (aStopColor & 0xFFFFFFu) : RGB(alpha, alpha, alpha);
        HPEN pen = CreatePen(PS_SOLID, aWidth, colour);
        // A pen that can't be made costs this pass alone; the other mask is still tried.
        if (pen == nullptr)
            continue;
        // The old pen goes back before the delete, because GDI won't delete a pen that is selected
        // into a DC.
        HGDIOBJ old = SelectObject(dc, pen);
        aDraw(dc);
        SelectObject(dc, old);
        DeleteObject(pen);
    }
}

// The path flattened on a DC and read back, less the vertices where it turns the other way: a convex outline.
std::vector<POINT> ConvexOutline(HDC aDc, const POINT* aPoints, const BYTE* aTypes, int aCount)
{
    BeginPath(aDc);
    PolyDraw(aDc, aPoints, aTypes, aCount);
    EndPath(aDc);
    FlattenPath(aDc);
    // With a size of 0 GetPath just reports the number of points, or -1 on failure, which the
    // std::max turns into an empty list.
    const int count = GetPath(aDc, nullptr, nullptr, 0);
    std::vector<POINT> points(size_t(std::max(count, 0)));
    std::vector<BYTE> types(points.size());
    if (count <= 0 || GetPath(aDc, points.data(), types.data(), count) != count) {
        AbortPath(aDc);
        return {};
    }
    // The path has been copied out, so it is dropped from the DC and can't leak into the drawing
    // that follows.
    AbortPath(aDc);
    std::vector<QDXPoint> copy;
    for (const POINT& p : points)
        copy.push_back(QDXPoint{p.x, p.y});
    std::vector<int> values(copy.size());
    // The values index the points put in clockwise order.
    const bool reversed = QDXIsClockwisePolygon(copy.data(), int(copy.size())) == 0;
    QDXComputeVertexValues(copy.data(), values.data(), int(copy.size()));
    std::vector<POINT> kept;
    const size_t n = points.size();
    // For a reversed outline the values run backwards against the points: with five points, point
    // 0 looks up values[4]. The kept points stay in the path's own order.
    for (size_t i = 0; i < n; ++i)
        if (values[reversed ? n - 1 - i : i] == 0)
            kept.push_back(points[i]);
    return kept;
}

} // namespace

// Turns the path into a clip region and a bounding box and passes both to GradientFill, with the
// points kept for the type that follows the outline. The region is in device pixels while the box
// is in the path's logical units. It is owned here and deleted after the fill.
bool CQDXDibSection::QDXGradientFillPath(const POINT* aPoints, const BYTE* aTypes, int aCount,
                                         const QDXGradientDesc* aGradient, bool aMaskMode)
{
    if (aPoints == nullptr || aTypes == nullptr || aCount <= 0 || aGradient == nullptr || !HasPixels())
        return false;
    // The box covers curve control points too, so it can be larger than the shape that is drawn.
    RECT box{aPoints[0].x, aPoints[0].y, aPoints[0].x, aPoints[0].y};
    for (int i = 1; i < aCount; ++i) {
        box.left = std::min(box.left, aPoints[i].x), box.right = std::max(box.right, aPoints[i].x);
        box.top = std::min(box.top, aPoints[i].y), box.bottom = std::max(box.bottom, aPoints[i].y);
    }
    BeginPath(m_hDC);
    PolyDraw(m_hDC, aPoints, aTypes, aCount);
    EndPath(m_hDC);
    HRGN clip = PathToRegion(m_hDC);
    const bool result = GradientFill(clip, box, aGradient, aMaskMode, aPoints, aTypes, aCount);
    if (clip != nullptr)
        DeleteObject(clip);
    return result;
}

// Fills a region that has no path behind it. The caller keeps ownership of aRegion, and true means
// that the input was usable, not that pixels were painted.
bool CQDXDibSection::QDXGradientFillRegion(HRGN aRegion, const QDXGradientDesc* aGradient)
{
    if (aRegion == nullptr || aGradient == nullptr || !HasPixels())
        return false;
    RECT box{};
    GetRgnBox(aRegion, &box);
    GradientFill(aRegion, box, aGradient, false, nullptr, nullptr, 0);
    return true;
}

bool CQDXDibSection::QDXGradientFill(const POINT* aPoints, const BYTE* aTypes, int aCount, const QDXFillDesc* aFill,
                                     bool aMaskMode)
{
    // Tested here because the address of a member of a null aFill would not be null and would pass
    // the next method's check.
    if (aFill == nullptr)
        return false;
    return QDXGradientFillPath(aPoints, aTypes, aCount, &aFill->gradient, aMaskMode);
}

// Draws the gradient as overlapping strokes on a colour mask and, if a stop is translucent, their
// alphas as greys on a second mask. Both start with a top byte of 255, which GDI drawing sets to
// 0, so the end of the method can tell painted pixels from untouched ones. Types 0, 1, 2 and 3
// draw lines, arcs, frames and bands along the outline.
bool CQDXDibSection::GradientFill(HRGN aClip, RECT aBox, const QDXGradientDesc* aGradient, bool aMaskMode,
                                  const POINT* aPoints, const BYTE* aTypes, int aCount)
{
    // Without points the box and the clip are the region's, in device units.
    const bool regionForm = aPoints == nullptr;
    LONG left = aBox.left, top = aBox.top, right = aBox.right, bottom = aBox.bottom;
    bool translucent = false;
    // One stop that isn't opaque is enough to need the alpha mask and the blend at the end.
    for (const QDXGradientStop& s : aGradient->stops)
        translucent = translucent || s.alpha != 255;
    XFORM world{1, 0, 0, 1, 0, 0};
    GetWorldTransform(m_hDC, &world);
    // Type 3 draws the shape's own outline, so it has to move with the shape whatever the flag
    // says.
    const bool follow = aGradient->rotateWithShape != 0 || aGradient->type == 3;
    auto makeMask = [&](CQDXDibSection& aMask) {
        aMask.QDXCreateDibSection(m_nWidth, m_nHeight);
        // SetWorldTransform works only in the advanced graphics mode, so the mode comes first.
        SetGraphicsMode(aMask.m_hDC, GM_ADVANCED);
        // Without the transform the mask draws in device pixels. The clip fits in both cases,
        // since clip regions are in device units.
        if (follow)
            SetWorldTransform(aMask.m_hDC, &world);
        aMask.QDXFill(255, 255, 255, 255);
        SelectClipRgn(aMask.m_hDC, aClip);
    };
    if (!follow && !regionForm) {
        // The gradient stays upright: its box takes in the path as the world transform places it.
        const POINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
        for (const POINT& c : corners) {
            const LONG x = QDXSaturateInt(c.x * world.eM11 + c.y * world.eM21 + world.eDx);
            const LONG y = QDXSaturateInt(c.x * world.eM12 + c.y * world.eM22 + world.eDy);
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    if (regionForm) {
        // The region's box back in the logical units the masks draw in.
        CQDXMatrix inverse(world.eM11, world.eM12, world.eM21, world.eM22, world.eDx, world.eDy);
        // A transform without an inverse leaves the box in device units.
        if (follow && inverse.Invert() != 0) {
            const POINT corners[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
            // LONG is 32 bits here: the C limits would wrap.
            left = top = INT_MAX;
            right = bottom = INT_MIN;
            for (const POINT& c : corners) {
                float x = 0, y = 0;
                inverse.TransformPoint(float(c.x), float(c.y), &x, &y);
                left = std::min(left, LONG(QDXSaturateInt(x))), right = std::max(right, LONG(QDXSaturateInt(x)));
                top = std::min(top, LONG(QDXSaturateInt(y))), bottom = std::max(bottom, LONG(QDXSaturateInt(y)));
            }
        }
    }
    CQDXDibSection colour(m_hDC);
    makeMask(colour);
    std::unique_ptr<CQDXDibSection> alpha;
    if (translucent) {
        alpha = std::make_unique<CQDXDibSection>(m_hDC);
        makeMask(*alpha);
    }
    HDC cdc = colour.m_hDC;
    HDC adc = alpha != nullptr ? alpha->m_hDC : nullptr;
    // The loops below advance by this step while most pens are two steps wide, so neighbouring
    // strokes overlap and rounding leaves no gaps between them.
    const int step = QDXDevicePixelWidth(m_hDC);
    QDXGradientRange range = QDXFindGradientStops(0, aGradient->stops);
    // The current range is kept between calls and looked up again only once the progress passes
    // its upper end. Callers must therefore go through the gradient with rising progress; a step
    // back would be coloured from the wrong range.
    auto colourAt = [&](int aProgress, int aDistance, int aLength) {
        aProgress = std::min(aProgress, 100);
        if (aProgress > range.highPosition)
            range = QDXFindGradientStops(aProgress, aGradient->stops);
        return QDXGradientColorAt(range, aDistance, aLength);
    };
    const LONG width = right - left, height = bottom - top;
    // Horizontal lines across a box around the centre are turned by the gradient's angle. The box
    // comes from the corners turned the same way; as a rectangle is symmetric about its centre,
    // turning it back would give the same extents, so the turned lines still cover it.
    if (aGradient->type == 0 && height > 0) {
        const float radians = (aGradient->angle + 270) / 180 * 3.14159f;
        const float cx = (left + right) * 0.5f, cy = (top + bottom) * 0.5f;
        const float c = std::cos(radians), s = std::sin(radians);
        auto turn = [&](float aX, float aY) {
            return GradientPoint{cx + (aX - cx) * c - (aY - cy) * s, cy + (aX - cx) * s + (aY - cy) * c};
        };
        float l = 1e30f, t = 1e30f, r = -1e30f, b = -1e30f;
        for (const GradientPoint& p : {turn(left, top), turn(right, top), turn(right, bottom), turn(left, bottom)}) {
            l = std::min(l, p.x), r = std::max(r, p.x), t = std::min(t, p.y), b = std::max(b, p.y);
        }
        const int bl = QDXSaturateInt(l), bt = QDXSaturateInt(t), br = QDXSaturateInt(r), bb = QDXSaturateInt(b);
        for (int y = bt; y < bb; y += step) {
            // The position is passed as a percentage to choose the range and as a distance to mix
            // within it: 50 of 200 pixels is progress 25.
            const DWORD stop = colourAt((y - bt) * 100 / std::max(1, bb - bt), y - bt, bb - bt);
            const GradientPoint a = turn(float(bl), float(y)), e = turn(float(br), float(y));
            Stroke(cdc, adc, stop, 2 * step, [&](HDC aDc) {
                MoveToEx(aDc, QDXSaturateInt(a.x), QDXSaturateInt(a.y), nullptr);
                LineTo(aDc, QDXSaturateInt(e.x), QDXSaturateInt(e.y));
            });
        }
    } else if (aGradient->type == 1) {
        // The diagonal lets arcs from one corner reach the opposite one. From the centre half is
        // enough: a 300 by 400 box gives 500, or 250 plus a step for variant 3. An empty box gives
        // 0 for the corner variants and the loop doesn't run.
        int length = QDXSaturateInt(std::sqrt(double(width) * width + double(height) * height));
        if (aGradient->variant == 3)
            length = length / 2 + step;
        for (int r = 0; r < length; r += step) {
            const DWORD stop = colourAt(r * 100 / length, r, length);
            Stroke(cdc, adc, stop, 2 * step, [&](HDC aDc) {
                // The variant picks the centre: 2 bottom left, 3 the middle, 4 top right, 5 top
                // left, otherwise bottom right. GDI draws arcs anticlockwise by default, so
                // swapping start and end would draw the three quarters outside the box.
                switch (aGradient->variant) {
                case 2:
                    Arc(aDc, left - r, bottom - r, left + r, bottom + r, left + r, bottom, left, bottom - r);
                    break;
                case 3: {
                    const LONG cx = (left + right) / 2, cy = (top + bottom) / 2;
                    // Equal start and end points make Arc draw the full ellipse.
                    Arc(aDc, cx - r, cy - r, cx + r, cy + r, cx + r, cy, cx + r, cy);
                    break;
                }
                case 4:
                    Arc(aDc, right - r, top - r, right + r, top + r, right - r, top, right, bottom + r);
                    break;
                case 5:
                    Arc(aDc, left - r, top - r, left + r, top + r, left, top + r, left + r, top);
                    break;
                default:
                    Arc(aDc, right - r, bottom - r, right + r, bottom + r, right, bottom - r, right - r, bottom);
                    break;
                }
            });
        }
    } else if (aGradient->type == 2 && width > 0 && height > 0) {
        int extent = std::max(width, height);
        // These are the advances across and down per step, in the box's proportions: 200 by 100
        // with step 1 gives 1 and 0.5, so the frames reach both far sides together. They are
        // worked out before extent is halved; afterwards they would be twice as large.
        const float ru = float(width) * float(step) / float(extent);
        const float uu = float(height) * float(step) / float(extent);
        if (aGradient->variant == 3)
            extent = extent / 2 + step;
        const LONG cx = (left + right) / 2, cy = (top + bottom) / 2;
        // The product is taken in 64 bits so that it can't overflow before the comparison ends the
        // loop.
        for (int k = 0; int64_t(k) * step < extent; ++k) {
            const int d = k * step;
            const DWORD stop = colourAt(d * 100 / extent, d, extent);
            // a and b lie one step further out than a0 and b0, so a frame's sides sit on
            // neighbouring steps.
            const LONG a = QDXSaturateInt((k + 1) * ru), b = QDXSaturateInt((k + 1) * uu);
            const LONG a0 = QDXSaturateInt(k * ru), b0 = QDXSaturateInt(k * uu);
            Stroke(cdc, adc, stop, 2 * step, [&](HDC aDc) {
                switch (aGradient->variant) {
                case 2: {
                    const POINT p[] = {{left, bottom - b}, {left + a0, bottom - b}, {left + a0, bottom}};
                    Polyline(aDc, p, 3);
                    break;
                }
                case 3: {
                    // Polyline doesn't close a figure, so the first point is repeated as the
                    // fifth.
                    const POINT p[] = {
                        {cx - a, cy - b}, {cx + a0, cy - b}, {cx + a0, cy + b0}, {cx - a, cy + b0}, {cx - a, cy - b}};
                    Polyline(aDc, p, 5);
                    break;
                }
                case 4: {
                    const POINT p[] = {{right - a, top}, {right - a, top + b0}, {right, top + b0}};
                    Polyline(aDc, p, 3);
                    break;
                }
                case 5: {
                    const POINT p[] = {{left + a0, top}, {left + a0, top + b0}, {left, top + b0}};
                    Polyline(aDc, p, 3);
                    break;
                }
                default: {
                    const POINT p[] = {{right - a, bottom}, {right - a, bottom - b}, {right, bottom - b}};
                    Polyline(aDc, p, 3);
                    break;
                }
                }
            });
        }
    } else if (aGradient->type == 3) {
        // Positions count from the outline inwards.
        auto outlineColour = [&](int aHalf, int aExtent) {
            // The largest half width comes first and gives progress 0; progress then rises towards
            // 100 at the outline, the order colourAt needs.
            const int progress = std::max(0, 100 - aHalf * 100 / aExtent);
            DWORD stop = colourAt(progress, 0, 1);
            // aHalf shrinks while progress grows, so a copy of the range is mirrored to match: 20
            // to 60 becomes 80 to 40. colourAt has to run first, since it may move the range, and
            // its own result stands where both ends have the same colour.
            QDXGradientRange flipped = range;
            flipped.lowPosition = 100 - range.lowPosition;
            flipped.highPosition = 100 - range.highPosition;
            if (range.lowColor != range.highColor)
                stop = QDXGradientColorAt(flipped, aHalf, aExtent);
            return stop;
        };
        if (regionForm) {
            const int extent = std::max(width, height) / 2;
            // Frames go from thick to thin, so a thinner one covers the outer part of the last and
            // leaves a strip one step deep showing.
            for (int h = extent; h > 0; h -= step) {
                const DWORD stop = outlineColour(h, extent);
                const BYTE alpha = BYTE(stop >> 24);
                for (int pass = 0; pass < 2; ++pass) {
                    HDC dc = pass == 0 ? cdc : adc;
                    if (pass == 1 && (dc == nullptr || alpha == 255))
                        break;
                    HBRUSH brush = CreateSolidBrush(pass == 0 ? (stop & 0xFFFFFFu) : RGB(alpha, alpha, alpha));
                    if (brush == nullptr)
                        continue;
                    FrameRgn(dc, aClip, brush, h, h);
                    DeleteObject(brush);
                }
            }
        } else {
            std::vector<POINT> outline = ConvexOutline(cdc, aPoints, aTypes, aCount);
            // An outline that couldn't be read comes back empty, and this test also guards the
            // front() calls below.
            if (outline.size() >= 2) {
                LONG l = outline[0].x, t = outline[0].y, r = l, b = t;
                for (const POINT& p : outline) {
                    l = std::min(l, p.x), r = std::max(r, p.x);
                    t = std::min(t, p.y), b = std::max(b, p.y);
                }
                const int extent = std::min(r - l, b - t) / 2;
                outline.push_back(outline.front());
                for (int h = extent; h > 0; h -= step) {
                    const DWORD stop = outlineColour(h, extent);
                    // The pen is centred on the outline and its outer half is clipped away, so h =
                    // 10 with step 1 makes a pen of 22 that reaches 11 inwards.
                    Stroke(cdc, adc, stop, 2 * h + 2 * step,
                           [&](HDC aDc) { Polyline(aDc, outline.data(), int(outline.size())); });
                }
            }
        }
    }
    SelectClipRgn(cdc, nullptr);
    if (adc != nullptr)
        SelectClipRgn(adc, nullptr);
    bool result = false;
    const size_t count = GetPixelCount();
    if (alpha != nullptr) {
        for (size_t i = 0; i < count; ++i) {
            const DWORD c = colour.m_pBits[i];
            // Unpainted pixels become fully transparent, so the blend leaves the canvas as it was
            // there.
            if ((c >> 24) != 0) {
                colour.m_pBits[i] = 0;
                continue;
            }
            const DWORD a = alpha->m_pBits[i];
            // The grey is the stop's alpha, so 0x00808080 gives 128, and a pixel with no grey
            // counts as opaque.
            colour.m_pBits[i] = QDXPremultiply(c, (a >> 24) != 0 ? 255 : int(a & 0xFF));
        }
        const XFORM identity{1, 0, 0, 1, 0, 0};
        SetGraphicsMode(m_hDC, GM_ADVANCED);
        // Both DCs are set to identity so that the blend copies pixel to pixel; the strokes
        // already contain the transform. The canvas gets its own transform back afterwards.
        SetWorldTransform(m_hDC, &identity);
        SetWorldTransform(cdc, &identity);
        result = AlphaBlend(m_hDC, 0, 0, m_nWidth, m_nHeight, cdc, 0, 0, m_nWidth, m_nHeight,
                            QDXBlendFunction(kQDXBlendOpaque)) != 0;
        SetWorldTransform(m_hDC, &world);
    } else {
        for (size_t i = 0; i < count; ++i) {
            const DWORD c = colour.m_pBits[i];
            // Opaque colours need no blend and are written straight into the canvas. For a path in
            // mask mode the alpha byte stays 0, the same mark that GDI drawing leaves; otherwise
            // it becomes 255.
            if ((c >> 24) == 0)
                m_pBits[i] = (c & 0x00FFFFFFu) | (aMaskMode && !regionForm ? 0u : 0xFF000000u);
        }
    }
    return result;
}
