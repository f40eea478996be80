/*
 * Works presentation effects into a canvas that already holds the drawn shape.
 * QDXRenderPptxPropertyEx measures the drawn box, then applies soft edge, glow, outer shadow and
 * reflection in that order, each on the result of the one before. Shadow and reflection build
 * their image on a temporary canvas, then put the picture together anew on the given one. Lengths
 * are taken as pixels, so QDXScaleShapeFormatsToDC has to run once on a record held in page units
 * beforehand.
 */
#include "records/QDXPptxEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "KwGdiDc.h"
#include "KwGdiPaths.h"
#include "records/QDXText.h"
#include "records/QDXTextBox.h"
#include "render/QDXDibSection.h"
#include "render/QDXGdiConvert.h"
#include "util/QDXCanvasRegion.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

constexpr double kPi = 3.14159;

// Half away from zero, then to the context's pixels.
float ToPixels(HDC aDc, float aValue)
{
    return float(QDXLogToDevX(aDc, QDXSaturateInt(std::round(double(aValue)))));
}

// A transparent canvas for an effect's intermediate image; null when it cannot be made.
std::unique_ptr<CQDXDibSection> TemporaryCanvas(const CQDXDibSection& aLike, int aWidth, int aHeight)
{
    auto canvas = std::make_unique<CQDXDibSection>(aLike.GetDC());
    try {
        canvas->QDXCreateDibSection(aWidth, aHeight);
    } catch (int) {
        // A failure thrown as an int becomes null here, which each caller tests for.
        return nullptr;
    }
    canvas->QDXFill(0, 0, 0, 0);
    return canvas;
}

// Packs a GDI BLENDFUNCTION into a DWORD: source-over in the low byte, the constant alpha in bits
// 16 to 23, and AC_SRC_ALPHA on top so that the per-pixel alpha counts too. An alpha of 128 gives
// 0x01800000.
DWORD BlendWord(int aConstantAlpha)
{
    return 0x01000000u | DWORD(std::clamp(aConstantAlpha, 0, 255)) << 16;
}

// The reflection's constant alpha of step r of n, its alphas in percent.
int StepAlpha(float aStart, float aEnd, int aStep, int aSteps)
{
    // Step aSteps lands on aEnd. From 50 to 0 in 10 steps, step 1 has 45 percent, or 114.75 of 255
    // before it becomes an integer. aSteps must not be 0.
    const float alpha = aStart + float(aStep) * (aEnd - aStart) / float(aSteps);
    return int(BYTE(QDXSaturateInt(double(alpha) * 255 / 100)));
}

} // namespace

void QDXScaleShapeFormatsToDC(HDC aDc, CQDXPptxPropertyEx* aRecord)
{
    if (aRecord == nullptr || aDc == nullptr)
        return;
    // The set is const but the descriptors it points to are not, so the record itself changes; a
    // second call would scale the lengths again.
    const QDXPptxPropertySet* set = aRecord->GetPropertySet();
    if (QDXPptxOuterShadow* shadow = set->outerShadow) {
        shadow->value = ToPixels(aDc, shadow->value);
        shadow->distance = ToPixels(aDc, shadow->distance);
    }
    if (QDXPptxGlow* glow = set->glow)
        glow->radius = ToPixels(aDc, glow->radius);
    // The outline's width is kept in English metric units, 635 to a page unit.
    if (QDXPptxTextEffect* line = set->textEffect)
        line->width = DWORD(std::max(0, QDXLogToDevX(aDc, QDXSaturateInt(std::round(line->width / 635.0)))));
    if (QDXPptxReflection* reflection = set->reflection)
        reflection->values[1] = ToPixels(aDc, reflection->values[1]);
    if (float* softEdge = set->softEdge)
        *softEdge = ToPixels(aDc, *softEdge);
}

bool QDXRenderPptxOuterShadow(CQDXDibSection* aCanvas, int aLeft, int aTop, int aRight, int aBottom,
                              const QDXPptxOuterShadow* aShadow, QDXRect* aBounds)
{
    if (aShadow == nullptr || aCanvas == nullptr || !aCanvas->HasPixels())
        return false;
    int e = aRight - aLeft, s = aBottom - aTop;
    // Scales are percentages, and 0 means unscaled: a box 200 wide with scaleX 50 gives e = 100.
    if (QDXFabs(aShadow->scaleX) > 0)
        e = QDXSaturateInt(double(aShadow->scaleX) * e / 100);
    if (QDXFabs(aShadow->scaleY) > 0)
        s = QDXSaturateInt(double(s) * aShadow->scaleY / 100);
    // In degrees from the right; as rows count downwards, 90 moves the shadow down.
    const double direction = double(aShadow->direction) * kPi / 180;
    const int dx = QDXSaturateInt(std::cos(direction) * aShadow->distance);
    const int dy = QDXSaturateInt(std::sin(direction) * aShadow->distance);
    // The lean is taken from the unscaled height. Its sign tells the side the top leans to:
    // positive right, negative left.
    const int k = QDXFabs(aShadow->skewX) > 0
                      ? QDXSaturateInt(-std::tan(double(aShadow->skewX) * kPi / 180) * (aBottom - aTop))
                      : 0;
    // A negative height turns the shadow over: it hangs from the bottom edge, its rows bottom up.
    const bool flipped = s < 1;
    // No larger than a canvas can be, nor moved further than a canvas reaches: a far-fetched record draws none.
    if (s == 0 || e == 0 || std::llabs(s) > 100000 || std::llabs(e) > 100000 || std::llabs(dx) > (1 << 30) ||
        std::llabs(dy) > (1 << 30))
        return false;
    const int height = std::abs(s), width = std::abs(e);
    const int n = (aLeft + aRight) / 2;
    int x = n - width / 2, y = aBottom - height;
    // Rows of the alignment grid: 0 to 2 at the bottom edge, 3 to 5 in the middle, 6 to 8 at the
    // top. For a box from 100 to 200 and an upright height of 50, alignment 1 gives y = 150 and
    // alignment 4 gives y = 125.
    switch (aShadow->alignment) {
    case 0:
    case 1:
    case 2:
        y = flipped ? aBottom : aBottom - height;
        break;
    case 3:
    case 4:
    case 5:
        y = (aTop + aBottom) / 2 - height / 2;
        break;
    case 6:
    case 7:
    case 8:
        y = aTop;
        break;
    default:
        x = aLeft, y = aTop;
        break;
    }
    // Columns of the same grid: 1, 4 and 7 go left, 2, 5 and 8 go right, and 0, 3 and 6 keep the
    // centred x from above.
    switch (aShadow->alignment) {
    case 1:
    case 4:
    case 7:
        x = aLeft;
        break;
    case 2:
    case 5:
    case 8:
        x = aRight - width;
        break;
    default:
        break;
    }
    QDXRect box =
        aShadow->alignment <= 8 ? QDXRect{x, y, x + width, y + height} : QDXRect{aLeft, aTop, aRight, aBottom};
    if (box.right - box.left < 1 || box.bottom - box.top < 1)
        return false;
    std::unique_ptr<CQDXDibSection> image = TemporaryCanvas(*aCanvas, box.right - box.left, box.bottom - box.top);
    if (image == nullptr)
        return false;
    // Stretches the drawn box to the shadow's size; of its pixels only the alpha survives the
    // recolouring below.
    image->QDXAlphaBlend(0, 0, image->GetWidth(), image->GetHeight(), aCanvas, aLeft, aTop, aRight - aLeft,
                         aBottom - aTop, kQDXBlendOpaque);
    const QDXPptxColor& c = aShadow->color;
    const DWORD colour = DWORD(c.red) << 16 | DWORD(c.green) << 8 | c.blue;
    DWORD* bits = image->GetBits();
    for (size_t i = 0; i < image->GetPixelCount(); ++i)
        bits[i] = bits[i] >> 24 != 0 ? image->QDXPremultiply(colour, int(bits[i] >> 24)) : 0;
    box = QDXRect{box.left + dx, box.top + dy, box.right + dx, box.bottom + dy};
    // A lean of more than a canvas's width (a skew near a right angle) is not drawn.
    const long long lean = k < 0 ? -(long long)k : (long long)k;
    if (image->GetWidth() + lean > 100000)
        return false;
    if (k != 0 || flipped) {
        const int rows = image->GetHeight();
        std::unique_ptr<CQDXDibSection> sheared = TemporaryCanvas(*aCanvas, image->GetWidth() + int(lean), rows);
        if (sheared != nullptr) {
            // Each row is copied to its own offset, and from the opposite end when the shadow is
            // flipped. With 10 rows and k = 5, row 1 moves 5 pixels and row 9 moves 1; with k =
            // -5, row 1 moves 1 and row 9 moves 5.
            for (int r = 0; r < rows; ++r) {
                const int at = k > 0   ? QDXSaturateInt(double(rows - r) * k / rows + 0.5)
                               : k < 0 ? QDXSaturateInt(0.5 - double(k) / rows * r)
                                       : 0;
                const int from = flipped ? rows - 1 - r : r;
                std::copy_n(image->GetBits() + size_t(from) * size_t(image->GetWidth()), image->GetWidth(),
                            sheared->GetBits() + size_t(r) * size_t(sheared->GetWidth()) + size_t(at));
            }
            image = std::move(sheared);
            (k < 0 ? box.left : box.right) += k; // widened on the side the rows lean to
        }
    }
    // The last step that can fail comes before the canvas is cleared, so a false return leaves the
    // drawing as it was.
    std::unique_ptr<CQDXDibSection> kept = TemporaryCanvas(*aCanvas, aCanvas->GetWidth(), aCanvas->GetHeight());
    if (kept == nullptr)
        return false;
    std::copy_n(aCanvas->GetBits(), aCanvas->GetPixelCount(), kept->GetBits());
    aCanvas->QDXFill(0, 0, 0, 0);
    if (aShadow->value > 0)
        image->QDXSoftEdge(QDXSaturateInt(aShadow->value));
    // The shadow goes down first and the saved drawing after it, which puts the shape in front.
    // The colour's extra byte acts as the shadow's overall alpha.
    aCanvas->QDXAlphaBlend(box.left, box.top, box.right - box.left, box.bottom - box.top, image.get(), 0, 0,
                           image->GetWidth(), image->GetHeight(), BlendWord(c.extra));
    aCanvas->QDXBitBlt(0, 0, aCanvas->GetWidth(), aCanvas->GetHeight(), kept.get(), 0, 0, 1);
    if (aBounds != nullptr)
        QDXUnionRect(*aBounds, box);
    return true;
}

int RenderQDXPptxPropertyExOfReflection(CQDXDibSection* aCanvas, int aLeft, int aTop, int aRight, int aBottom,
                                        const QDXRect* aBounds, const QDXPptxReflection* aReflection, DWORD aDirection)
{
    (void)aBounds;
    if (aReflection == nullptr || aCanvas == nullptr || !aCanvas->HasPixels())
        return 0;
    const float distance = aReflection->values[1], startAlpha = aReflection->values[4];
    const float startPos = aReflection->values[5], endAlpha = aReflection->values[6];
    const float endPos = aReflection->values[7];
    QDXTrace("RenderQDXPptxPropertyExOfReflection.fDist:%.2lf,endPos:%0.2lf", double(distance), double(endPos));
    const bool sideways = aDirection >= 2 && aDirection <= 5;
    int extent = sideways ? aRight - aLeft : aBottom - aTop;
    extent = extent != 0 ? extent : 1;
    // Positions are percentages of the extent, rounded by the added half. With an extent of 50, a
    // startPos of 5 and an endPos of 35 give 3 and 18, hence 15 steps; a start past the end gives
    // none.
    const int start = QDXSaturateInt(double(startPos) * extent / 100 + 0.5);
    const int steps = std::max(0, QDXSaturateInt(double(endPos) * extent / 100 + 0.5) - start);
    const int gap = std::max(0, QDXSaturateInt(distance));
    const int across = sideways ? aCanvas->GetHeight() : aCanvas->GetWidth();
    // Mirror, gap and shape laid end to end, summed in 64 bits so that a huge distance cannot wrap
    // before the limit is tested.
    const long long along = (long long)steps + gap + extent;
    if (along > 100000 || extent < 0)
        return 1;
    std::unique_ptr<CQDXDibSection> image =
        sideways ? TemporaryCanvas(*aCanvas, int(along), across) : TemporaryCanvas(*aCanvas, across, int(along));
    if (image == nullptr)
        return 1;
    // One row (or column) of the canvas into one of the image. The bounds are half open: the shape's rows are
    // top .. bottom - 1, and the mirror begins with its last row.
    auto line = [&](int aFrom, int aTo, int aAlpha) {
        if (sideways)
            image->QDXAlphaBlend(aTo, 0, 1, across, aCanvas, aFrom, 0, 1, across, BlendWord(aAlpha));
        else
            image->QDXAlphaBlend(0, aTo, across, 1, aCanvas, 0, aFrom, across, 1, BlendWord(aAlpha));
    };
    // The mirror grows away from the shape. Below, with an extent of 50, a gap of 4 and 15 steps,
    // step 1 copies row aBottom - 1 to row 54 and step 15 fills row 68. Sideways, step 1 copies
    // column aLeft to column 14, four clear columns follow, and the shape starts at 19.
    for (int r = 1; r <= steps; ++r) {
        const int alpha = StepAlpha(startAlpha, endAlpha, r, steps);
        if (sideways)
            line(aLeft + r - 1, steps - r, alpha);
        else
            line(aBottom - r, gap + extent + r - 1, alpha);
    }
    for (int r = 0; r < extent; ++r)
        line((sideways ? aLeft : aTop) + r, (sideways ? steps + gap : 0) + r, 255);
    // The canvas has been read for the last time and can be emptied. The sideways offset takes
    // back the room of mirror and gap, so the shape lands on aLeft again.
    aCanvas->QDXFill(0, 0, 0, 0);
    if (sideways)
        aCanvas->QDXBitBlt(aLeft - gap - steps, 0, image->GetWidth(), image->GetHeight(), image.get(), 0, 0, 0);
    else
        aCanvas->QDXBitBlt(0, aTop, image->GetWidth(), image->GetHeight(), image.get(), 0, 0, 0);
    return 1;
}

int QDXRenderPptxPropertyEx(CQDXDibSection* aCanvas, const CQDXPptxPropertyEx* aRecord, CQDXIDObject* aDrawn,
                            QDXRect* aBounds)
{
    if (aCanvas == nullptr || aRecord == nullptr || !aCanvas->HasPixels())
        return 0;
    const QDXPptxPropertySet* set = aRecord->GetPropertySet();
    // Soft edge and glow need no box, so without shadow or reflection aBounds receives this
    // one-pixel box.
    QDXRect bounds{0, 0, 1, 1};
    if (set->outerShadow != nullptr || set->reflection != nullptr) {
        QDXRegion drawn;
        // Measured before soft edge and glow change the pixels, so the box is that of the bare
        // drawing.
        aCanvas->QDXAlphaToRegion(drawn);
        if (drawn.IsEmpty())
            return 0;
        const QDXRegionRect box = drawn.GetBounds();
        bounds = QDXRect{box.left, box.top, box.right, box.bottom};
    }
    HDC dc = aCanvas->GetDC();
    // The effects count in canvas pixels, so the world transform is set aside and put back at the
    // end; a return added in between would have to restore it.
    XFORM saved{1, 0, 0, 1, 0, 0};
    GetWorldTransform(dc, &saved);
    const XFORM identity{1, 0, 0, 1, 0, 0};
    SetWorldTransform(dc, &identity);
    if (set->softEdge != nullptr)
        aCanvas->QDXSoftEdge(QDXSaturateInt(*set->softEdge));
    // The glow takes transparency in percent while the record holds alpha: 255 gives 0 and 51
    // gives 80.
    if (const QDXPptxGlow* glow = set->glow)
        aCanvas->QDXGlow(QDXSaturateInt(glow->radius), RGB(glow->color.red, glow->color.green, glow->color.blue),
                         (255 - glow->color.extra) * 100 / 255);
    if (aBounds != nullptr)
        *aBounds = bounds;
    // A copy, as the shadow widens aBounds while the reflection still needs the drawn box.
    const QDXRect box = bounds;
    if (set->outerShadow != nullptr)
        QDXRenderPptxOuterShadow(aCanvas, box.left, box.top, box.right, box.bottom, set->outerShadow, aBounds);
    if (set->reflection != nullptr && aDrawn != nullptr) {
        DWORD direction = set->reflection->word;
        // Only a text record (type 5) may be cast to CQDXText. The orientation of its text box, if
        // it has one, replaces the direction stored in the reflection.
        if (aDrawn->GetType() == 5) {
            const CQDXParagraph* paragraph = static_cast<CQDXText*>(aDrawn)->GetParagraph();
            const CQDXTextBox* textBox = paragraph != nullptr ? paragraph->GetTextBox() : nullptr;
            if (textBox != nullptr)
                direction = textBox->GetHeader()->orientation;
        }
        RenderQDXPptxPropertyExOfReflection(aCanvas, box.left, box.top, box.right, box.bottom, aBounds, set->reflection,
                                            direction);
    }
    SetWorldTransform(dc, &saved);
    return 1;
}
