// A text run rendered with its effects into a canvas of its own, and that canvas blended onto the page.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXPptxEffects.h"
#include "records/QDXPptxPropertyEx.h"
#include "records/QDXShape.h"
#include "records/QDXText.h"
#include "records/QDXTextBox.h"
#include "render/QDXDibSection.h"
#include "render/QDXGdiConvert.h"
#include "render/QDXGradient.h"
#include "util/QDXColorHsl.h"
#include "util/QDXMatrix.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// Draw puts this into the bitmap's own DC for the blend, because CreateTextBitmap leaves a scaling
// and shifting transform there.
constexpr XFORM kTextIdentity{1, 0, 0, 1, 0, 0};

BYTE Alpha(const QDXPptxColor& aColor)
{
    return aColor.extra;
}

// Turns an opacity byte into whole percent of transparency, with the opacity rounded down: 255
// gives 0, 128 gives 50, and 1 or 2 still give 100.
int TransparencyOf(BYTE aAlpha)
{
    return 100 - aAlpha * 100 / 255;
}

// The run's gradient as the canvas fills it: style and origin words, angle, stops in percent; the outline kind
// becomes the rectangular one from the centre, which follows the glyphs' boxes.
QDXGradientDesc QDXTextGradient(const QDXPptxGradient& aGradient)
{
    QDXGradientDesc g;
    g.type = short(aGradient.word0);
    g.variant = short(aGradient.word1);
    g.angle = aGradient.first;
    if (g.type == 3) {
        g.type = 2;
        g.variant = 3;
    }
    // Positions above 100 are held at 100; the colour's extra byte, which Alpha reads as opacity,
    // goes along with the stop.
    for (const QDXPptxStop& s : aGradient.stops)
        g.stops.push_back(QDXGradientStop{int32_t(std::min<DWORD>(s.position, 100)), s.color.red, s.color.green,
                                          s.color.blue, s.color.extra});
    return g;
}

} // namespace

CQDXText::~CQDXText() = default;

const CQDXDibSection* CQDXText::GetTextBitmap() const
{
    return m_pBitmap.get();
}

// Looks the record up by id on each call instead of keeping a pointer. A missing document, page or
// object, or an object of another class, comes out as null, which the callers treat as a run
// without effects.
CQDXPptxPropertyEx* CQDXText::GetEffects() const
{
    if (m_header.effectsId == kQDXTextNoEffects || m_header.effectsId == 0 || m_pDocument == nullptr)
        return nullptr;
    CQDXPage* page = m_pDocument->GetLookupPage();
    return dynamic_cast<CQDXPptxPropertyEx*>(page != nullptr ? page->GetObjectByID(m_header.effectsId) : nullptr);
}

// Sets the two boxes CreateTextBitmap works from, so it has to run first: the logical one places
// the text, the device one gives the bitmap's size in pixels. Without a DC both boxes hold the
// same numbers.
void CQDXText::ComputeDeviceRect(HDC aDc)
{
    GetBoundRect(&m_bitmapLogical);
    POINT corners[2] = {{m_bitmapLogical.left, m_bitmapLogical.top}, {m_bitmapLogical.right, m_bitmapLogical.bottom}};
    if (aDc != nullptr)
        LPtoDP(aDc, corners, 2);
    m_bitmapDevice = QDXRect{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

// Expects a finished path in the DC and copies it into m_outline and m_outlineTypes, then derives
// the strike-out bars from its bounds. Both pairs of arrays start empty, so nothing of an earlier
// run survives a failure.
void CQDXText::BuildTextPaths(HDC aDc)
{
    m_outline.clear();
    m_outlineTypes.clear();
    m_decoration.clear();
    m_decorationTypes.clear();
    // With a size of 0 GetPath just returns the number of points, or -1 on an error, which the
    // test below treats like an empty path.
    const int count = GetPath(aDc, nullptr, nullptr, 0);
    if (count > 0) {
        std::vector<POINT> points(static_cast<size_t>(count));
        m_outlineTypes.resize(static_cast<size_t>(count));
        // A second count that differs from the first empties the types too, so points and types
        // keep the same length.
        if (GetPath(aDc, points.data(), m_outlineTypes.data(), count) == count)
            for (const POINT& p : points)
                m_outline.push_back(QDXPoint{p.x, p.y});
        else
            m_outlineTypes.clear();
    }
    AbortPath(aDc);
    CQDXPptxPropertyEx* effects = GetEffects();
    const QDXPptxBlock1025* block = effects != nullptr ? effects->GetPropertySet()->block1025 : nullptr;
    if (m_outline.empty() || block == nullptr || (block->last != 1 && block->last != 2))
        return;
    QDXPoint bounds[2];
    QDXGetPointsBounds(m_outline.data(), int(m_outline.size()), bounds);
    const int32_t l = bounds[0].x, r = bounds[1].x, t = bounds[0].y;
    // The bars are laid out in ninths of the glyph height. With top 0 and height 90, c is 10: a
    // single bar covers 40 to 50, a double one 30 to 40 and 50 to 60, both centred on 45. Below a
    // height of 9, c is 0 and the bars have no thickness.
    const int32_t c = std::abs(bounds[1].y - bounds[0].y) / 9;
    // Strike-out bars across the glyphs: one, or two about the same middle.
    auto bar = [&](int32_t aTop, int32_t aBottom) {
        const QDXPoint p[4] = {{l, aTop}, {r, aTop}, {r, aBottom}, {l, aBottom}};
        m_decoration.insert(m_decoration.end(), p, p + 4);
        // The close flag on the last point joins it to the first, so a stroked bar gets its left
        // edge as well.
        m_decorationTypes.insert(m_decorationTypes.end(),
                                 {PT_MOVETO, PT_LINETO, PT_LINETO, PT_LINETO | PT_CLOSEFIGURE});
    };
    if (block->last == 1) {
        bar(t + 4 * c, t + 5 * c);
    } else {
        bar(t + 3 * c, t + 4 * c);
        bar(t + 5 * c, t + 6 * c);
    }
}

// Works in stages: get a bitmap of the right size, capture the glyph outlines, paint fill and
// line, then run the pixel effects. Needs the boxes from ComputeDeviceRect. If no bitmap can be
// made, m_pBitmap stays null and Draw shows nothing.
void CQDXText::CreateTextBitmap(CQDXDibSection* aTarget)
{
    if (aTarget == nullptr || aTarget->GetDC() == nullptr)
        return;
    const int w = m_bitmapLogical.right - m_bitmapLogical.left;
    const int h = m_bitmapLogical.bottom - m_bitmapLogical.top;
    int dw = m_bitmapDevice.right - m_bitmapDevice.left;
    int dh = m_bitmapDevice.bottom - m_bitmapDevice.top;
    // An empty or mirrored device box still gets a bitmap of one pixel, while an empty logical box
    // ends the work here, before it becomes a divisor below.
    dw = dw > 0 ? dw : 1;
    dh = dh > 0 ? dh : 1;
    if (w <= 0 || h <= 0)
        return;
    // A new pixel size discards the bitmap together with the captured paths; at an unchanged size
    // the bitmap is cleared and used again.
    if (m_pBitmap != nullptr && (m_pBitmap->GetWidth() != dw || m_pBitmap->GetHeight() != dh)) {
        m_pBitmap.reset();
        m_outline.clear(), m_outlineTypes.clear(), m_decoration.clear(), m_decorationTypes.clear();
    }
    if (m_pBitmap != nullptr) {
        m_pBitmap->QDXFill(0, 0, 0, 0);
    } else {
        // Held locally until the pixels exist, so a thrown error frees it and leaves m_pBitmap
        // null.
        auto bitmap = std::make_unique<CQDXDibSection>(aTarget->GetDC());
        try {
            bitmap->QDXCreateDibSection(dw, dh);
        } catch (int) {
            QDXTrace("CQDXText::CreateTextBitmap.Create dibsection error ");
            return;
        }
        m_pBitmap = std::move(bitmap);
    }
    HDC dc = m_pBitmap->GetDC();
    SetMapMode(dc, MM_ANISOTROPIC);
    // SetWorldTransform fails unless the DC is in advanced graphics mode, so this comes first.
    SetGraphicsMode(dc, GM_ADVANCED);
    // The run's box in the target's logical units onto the whole bitmap.
    const float sx = float(dw) / float(w), sy = float(dh) / float(h);
    // For a box from x 100 to 300 on 50 pixels, sx is 0.25 and the shift is -25: 100 lands on 0
    // and 300 on 50.
    const XFORM place{sx, 0, 0, sy, -float(m_bitmapLogical.left) * sx, -float(m_bitmapLogical.top) * sy};
    SetWorldTransform(dc, &place);

    HDC target = aTarget->GetDC();
    // This pass goes to the target DC with the capture flag up, to obtain m_outline. The later
    // pass, with the flag down, draws into the bitmap. Without an outline there is nothing to
    // paint and the work stops.
    m_bCapture = true;
    DrawDirectly(&target);
    m_bCapture = false;
    if (m_outline.empty())
        return;
    std::vector<POINT> outline, decoration;
    for (const QDXPoint& p : m_outline)
        outline.push_back(POINT{p.x, p.y});
    for (const QDXPoint& p : m_decoration)
        decoration.push_back(POINT{p.x, p.y});

    BYTE colour[3];
    GetTextColor(colour);
    const QDXDrawState* format = m_pParagraph != nullptr ? &m_pParagraph->GetDrawState() : nullptr;
    if (format != nullptr && (format->flags & 0x40) != 0)
        colour[0] = format->fillColor[0], colour[1] = format->fillColor[1], colour[2] = format->fillColor[2];
    const COLORREF textColour = RGB(colour[0], colour[1], colour[2]);
    // Near black, with all three channels below 20, the adjustment is 50 instead of 20, so the
    // backdrop still differs from the text.
    const bool dark = colour[0] < 20 && colour[1] < 20 && colour[2] < 20;
    const DWORD glow = QDXAdjustColorHsl(textColour, dark ? 50 : 20, 0);
    // The alpha of 255 is a marker: GDI text output sets the alpha of the pixels it touches to 0,
    // so fixAlpha can tell glyphs from backdrop afterwards. The related colour is what smoothed
    // glyph edges mix with.
    m_pBitmap->QDXFill(GetRValue(glow), GetGValue(glow), GetBValue(glow), 255);

    // The effects as the target shows them: lengths in its pixels; a line-colour animation alone fills the glyphs
    // with that colour.
    const CQDXPptxPropertyEx* effects = GetEffects();
    // The conversion to pixels is done on a separate object, as the stored record serves other
    // targets and later calls too.
    CQDXPptxPropertyEx scaled;
    if (effects != nullptr) {
        scaled.SetAll(*effects->GetPropertySet());
        QDXScaleShapeFormatsToDC(target, &scaled);
        if (format != nullptr && format->flags == 0x20) {
            const QDXPptxColor animated{format->lineColor[0], format->lineColor[1], format->lineColor[2], 255};
            scaled.SetSolidColor(&animated);
            scaled.SetGradientFill(nullptr);
        }
    }
    // These pointers are taken after the scaling and the colour override, both of which change
    // what the set holds, and they are good only while scaled lives.
    const QDXPptxPropertySet* set = effects != nullptr ? scaled.GetPropertySet() : nullptr;
    const QDXPptxColor* solid = set != nullptr ? set->solidColor : nullptr;
    const QDXPptxTextEffect* line = set != nullptr ? set->textEffect : nullptr;
    const bool outlined = line != nullptr && Alpha(line->color) != 0;
    const QDXPptxGradient* gradient = set != nullptr ? set->gradientFill : nullptr;
    auto drawText = [&] {
        HDC own = dc;
        DrawDirectly(&own);
    };
    // Turns the marker alpha into real coverage. Pixels still at 255 were not drawn on and become
    // fully transparent; the others are premultiplied, as the alpha blend in Draw needs.
    auto fixAlpha = [&](const QDXPptxColor* aSolid) {
        DWORD* bits = m_pBitmap->GetBits();
        const size_t count = m_pBitmap->GetPixelCount();
        for (size_t i = 0; i < count; ++i) {
            const DWORD a = bits[i] >> 24;
            if (a == 255) {
                bits[i] = 0;
            } else if (aSolid != nullptr) {
                const DWORD fill = Alpha(*aSolid);
                // An alpha of 0 counts as full coverage: with a fill of 128 it gives 127, while a
                // pixel alpha of 128 gives 64.
                bits[i] = m_pBitmap->QDXPremultiply(bits[i], int(a != 0 ? (fill * a) >> 8 : (fill * 255) >> 8));
            } else {
                bits[i] = a != 0 ? m_pBitmap->QDXPremultiply(bits[i], int(a)) : (bits[i] | 0xFF000000u);
            }
        }
    };
    // A line or a gradient is painted from the captured paths onto a transparent bitmap, so the
    // marker backdrop is wiped first. Plain or solid text takes the other branch and is drawn as
    // text.
    if (outlined || gradient != nullptr) {
        m_pBitmap->QDXFill(0, 0, 0, 0);
        if (gradient != nullptr) {
            const QDXGradientDesc fill = QDXTextGradient(*gradient);
            m_pBitmap->QDXGradientFillPath(outline.data(), m_outlineTypes.data(), int(outline.size()), &fill, false);
            if (!decoration.empty())
                m_pBitmap->QDXGradientFillPath(decoration.data(), m_decorationTypes.data(), int(decoration.size()),
                                               &fill, false);
        }
        // The scaled width is the target's pixels, the outline path its logical units.
        const DWORD width = outlined ? DWORD(std::max(1, QDXDevToLogLength(target, int(line->width)))) : 1;
        LOGBRUSH brush{BS_SOLID, outlined ? RGB(line->color.red, line->color.green, line->color.blue) : 0u, 0};
        // A geometric pen takes its width in logical units and its colour from the LOGBRUSH.
        HPEN pen =
            outlined ? ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_JOIN_ROUND, width, &brush, 0, nullptr) : nullptr;
        const int transparency = outlined ? TransparencyOf(Alpha(line->color)) : 0;
        // A gradient has already filled the glyphs, so the solid colour is used just in its
        // absence.
        if (solid != nullptr && gradient == nullptr) {
            HBRUSH fill = CreateSolidBrush(RGB(solid->red, solid->green, solid->blue));
            m_pBitmap->QDXFillPath(outline.data(), m_outlineTypes.data(), int(outline.size()), fill,
                                   TransparencyOf(Alpha(*solid)));
            if (!decoration.empty())
                m_pBitmap->QDXFillPath(decoration.data(), m_decorationTypes.data(), int(decoration.size()), fill,
                                       TransparencyOf(Alpha(*solid)));
            DeleteObject(fill);
        }
        // Stroked after the fill so that the line lies on top of it.
        if (pen != nullptr && outlined) {
            m_pBitmap->QDXStrokePath(outline.data(), m_outlineTypes.data(), int(outline.size()), pen, transparency, 1,
                                     nullptr);
            if (!decoration.empty())
                m_pBitmap->QDXStrokePath(decoration.data(), m_decorationTypes.data(), int(decoration.size()), pen,
                                         transparency, 1, nullptr);
            DeleteObject(pen);
        }
    } else {
        drawText();
        fixAlpha(solid);
    }
    // Bars in the opaque text colour go over everything painted so far. They have to follow
    // fixAlpha, which clears pixels whose alpha is 255.
    if (!decoration.empty()) {
        HBRUSH bars = CreateSolidBrush(textColour);
        m_pBitmap->QDXFillPath(decoration.data(), m_decorationTypes.data(), int(decoration.size()), bars, 0);
        DeleteObject(bars);
    }
    // The effects that work on the drawn pixels: soft edge, glow, outer shadow and reflection.
    if (effects != nullptr) {
        QDXRect drawn{};
        QDXRenderPptxPropertyEx(m_pBitmap.get(), &scaled, this, &drawn);
    }
}

// Maps the run's box from the paragraph's original bounds into the rectangle of the draw state,
// turns it and blends the bitmap there. Nothing happens until CreateTextBitmap has made a bitmap
// and a paragraph is set.
void CQDXText::Draw(void* aContext)
{
    auto* target = static_cast<HDC*>(aContext);
    if (m_pBitmap == nullptr || m_pParagraph == nullptr || target == nullptr || *target == nullptr)
        return;
    const QDXDrawState& state = m_pParagraph->GetDrawState();
    QDXRect q{};
    m_pParagraph->GetBounds(&q);
    const QDXRect& b = m_bitmapLogical;
    // With paragraph bounds from 100 to 300 and a state at left 50, width 400, kx is 2, so a run
    // starting at 150 is placed at 50 + 50 * 2 = 150. Bounds without extent use a scale of 1.
    const double kx = q.right != q.left ? double(state.width) / (q.right - q.left) : 1.0;
    const double ky = q.bottom != q.top ? double(state.height) / (q.bottom - q.top) : 1.0;
    HDC dc = *target;
    POINT at[2] = {
        {QDXSaturateInt(state.left + (b.left - q.left) * kx), QDXSaturateInt(state.top + (b.top - q.top) * ky)},
        {0, 0}};
    at[1] = POINT{at[0].x + QDXSaturateInt((b.right - b.left) * kx), at[0].y + QDXSaturateInt((b.bottom - b.top) * ky)};
    const POINT offset{state.left + state.refX, state.top + state.refY};
    POINT centre = offset;
    // The points must be converted while the caller's mapping is still in force; further down the
    // DC is switched to plain pixels.
    LPtoDP(dc, at, 2);
    LPtoDP(dc, &centre, 1);
    // The shape's turn about its own centre, carried along with the paragraph's offset; a vertically flipped
    // shape turns its text by half a turn more.
    short rho = 0;
    POINT pivot{0, 0};
    const CQDXTextBox* box = m_pParagraph->GetTextBox();
    if (CQDXShape* shape = box != nullptr ? box->GetOwnerShape() : nullptr) {
        rho = short(shape->GetRotation());
        if ((shape->GetShapeFlags() & 0x08) != 0)
            rho = short(rho + 1800);
        const QDXRect r = shape->GetShapeRect();
        // The shape's centre moved by the distance from the paragraph's centre to the offset. With
        // the shape's centre at 500, the paragraph's at 300 and the offset at 320, the pivot is
        // 520.
        pivot = POINT{QDXSaturateInt((double(r.left) + r.right) / 2 + offset.x - (double(q.left) + q.right) / 2),
                      QDXSaturateInt((double(r.top) + r.bottom) / 2 + offset.y - (double(q.top) + q.bottom) / 2)};
        LPtoDP(dc, &pivot, 1);
    }
    // Mapping mode, origins and transform all change below; the matching RestoreDC gives the
    // caller's DC back as it was.
    const int saved = SaveDC(dc);
    SetMapMode(dc, MM_TEXT);
    SetViewportOrgEx(dc, 0, 0, nullptr);
    SetWindowOrgEx(dc, 0, 0, nullptr);
    SetGraphicsMode(dc, GM_ADVANCED);
    // Both turns gather in one matrix, each about its own point in device pixels, and it stays the
    // identity when both angles are 0.
    CQDXMatrix turn;
    if (rho != 0)
        turn.RotateAbout(QDXTenthDegreeToRadian(rho), float(pivot.x), float(pivot.y));
    if (const short r = short(state.rotation); r != 0) {
        QDXTrace("CQDXText::DrawTextBitmap:Rotation:%lf,pos:%ld,%ld", double(QDXTenthDegreeToRadian(r)), long(centre.x),
                 long(centre.y));
        turn.RotateAbout(QDXTenthDegreeToRadian(r), float(centre.x), float(centre.y));
    }
    const XFORM world{turn.m11, turn.m12, turn.m21, turn.m22, turn.dx, turn.dy};
    SetWorldTransform(dc, &world);
    HDC own = m_pBitmap->GetDC();
    const int ownSaved = SaveDC(own);
    // The bitmap's DC still carries the placement transform, which would also scale the source
    // rectangle. Plain pixels are needed for the blend, and the saved state is put back
    // afterwards.
    SetMapMode(own, MM_TEXT);
    SetWorldTransform(own, &kTextIdentity);
    // Laid out like a BLENDFUNCTION: the top byte asks for per-pixel alpha, the next one is the
    // constant opacity. A transparency of 40 gives 255 - 102 = 153, so 0x01990000. The value is
    // expected to be a percentage from 0 to 100.
    const DWORD blend = 0x01000000u | DWORD(255 - state.transparency * 255 / 100) << 16;
    m_pBitmap->QDXAlphaBlend(dc, at[0].x, at[0].y, at[1].x - at[0].x, at[1].y - at[0].y, m_pBitmap.get(), 0, 0,
                             m_pBitmap->GetWidth(), m_pBitmap->GetHeight(), blend);
    RestoreDC(own, ownSaved);
    RestoreDC(dc, saved);
}
