// Drawing of text boxes: each paragraph under the state its effects give it, its runs through text bitmaps when
// they carry effects or fade, else straight onto the target under the paragraph's transform.
#include <cmath>
#include <cstring>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiPaths.h"
#include "KwGdiRegions.h"
#include "animation/QDXParagraphEffects.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXEffect.h"
#include "records/QDXPptxPropertyEx.h"
#include "records/QDXShapeGroup.h"
#include "records/QDXText.h"
#include "records/QDXTextBox.h"
#include "render/QDXDibSection.h"
#include "render/QDXGdiConvert.h"
#include "util/QDXMatrix.h"
#include "util/QDXTrace.h"
#include "util/QDXUtil.h"

namespace {

// Effects that only a text bitmap can draw (the fills and the 1025-byte block do not count).
bool ParagraphNeedsTextBitmap(CQDXText* aText)
{
    const CQDXPptxPropertyEx* effects = aText->GetEffects();
    // Text without an effect record has nothing that needs a bitmap, so null answers false.
    if (effects == nullptr)
        return false;
    const QDXPptxPropertySet& s = *effects->GetPropertySet();
    return s.glow != nullptr || s.softEdge != nullptr || s.effectBlock != nullptr || s.outerShadow != nullptr ||
           s.reflection != nullptr || s.textEffect != nullptr || s.lineFill != nullptr || s.block80 != nullptr ||
           s.geometry != nullptr;
}

// Takes the handle by reference and clears it, so a second call on the same variable does nothing.
void ParagraphDeleteClip(void*& aClip)
{
    if (aClip != nullptr)
        DeleteObject(static_cast<HRGN>(aClip));
    aClip = nullptr;
}

// The paragraph's draw state from an effect chain's result.
QDXDrawState ParagraphStateOf(const QDXEffectState& aState, void* aClip, const QDXDrawState& aBefore)
{
    // Starting from the old state keeps the values of fields that the effect chain does not set.
    QDXDrawState d = aBefore;
    d.left = aState.x, d.top = aState.y;
    d.width = aState.width, d.height = aState.height;
    // The WORD cast wraps negative angles: -900 is stored as 64636, and DrawDirectly gets -900
    // back by casting to short.
    d.rotation = WORD(QDXSaturateInt(aState.rotation));
    d.transparency = BYTE(QDXSaturateInt(aState.transparency));
    d.clip = aClip;
    d.centerX = aState.centreX, d.centerY = aState.centreY;
    // The reference point is the centre measured from the top left corner: x 100 and centreX 250
    // give 150. Subtracting in double avoids int overflow for coordinates that lie very far apart.
    d.refX = QDXSaturateInt(double(aState.centreX) - double(aState.x)),
    d.refY = QDXSaturateInt(double(aState.centreY) - double(aState.y));
    std::memcpy(d.lineColor, aState.lineColor, 3);
    std::memcpy(d.fillColor, aState.fillColor, 3);
    // Clearing first and copying at most one byte less than the field holds keeps its last byte
    // zero, even when the source fills its own array.
    std::memset(d.fontName, 0, sizeof(d.fontName));
    std::memcpy(d.fontName, aState.fontName, std::min(sizeof(d.fontName) - 1, sizeof(aState.fontName)));
    d.textScale = aState.textScale;
    d.bold = aState.bold, d.italic = aState.italic, d.underline = aState.underline;
    d.flags = aState.flags;
    return d;
}

} // namespace

// Works out a state for each paragraph, hands it over with SetDrawState and then lets the
// paragraph draw itself. Each paragraph has its own try block, so an exception in one is traced
// and the next is still drawn.
void CQDXTextBox::Draw(void* aContext)
{
    QDXTrace("CQDXTextBox::Draw");
    CQDXShapeGroup* group = m_pOwner != nullptr ? m_pOwner->GetShapeGroup() : nullptr;
    if (group == nullptr)
        return;
    QDXRect groupBounds{};
    group->GetBoundRect(&groupBounds);
    for (int i = 0; i < m_paragraphs.GetCount(); ++i) {
        CQDXParagraph* paragraph = m_paragraphs.GetAt(i);
        if (paragraph == nullptr)
            continue;
        // Declared outside the try block so that the catch block can still reach the region.
        void* clip = nullptr;
        try {
            QDXRect b{};
            paragraph->GetBounds(&b);
            // The chain starts from the paragraph at rest: its own bounds and centre, a text scale
            // of 1 and zero for the rest.
            QDXEffectState state{};
            state.bounds = b;
            state.x = b.left, state.y = b.top;
            state.width = QDXSaturateInt(double(b.right) - double(b.left)),
            state.height = QDXSaturateInt(double(b.bottom) - double(b.top));
            // Truncation goes towards zero: left 10 and width 25 give 22.5, stored as 22.
            state.centreX = QDXSaturateInt(std::trunc(state.width * 0.5 + b.left));
            state.centreY = QDXSaturateInt(std::trunc(state.height * 0.5 + b.top));
            state.textScale = 1;
            CQDXEffect* effect = QDXFirstParagraphEffect(group, paragraph);
            if (effect == nullptr) {
                QDXTrace("CQDXTimeLinePlayer::Draw.paragraphid:%ld,no effect", long(paragraph->GetObjectId()));
                // Position, size, rotation, clip and transparency are reset so that nothing of an
                // earlier effect lingers. With the size equal to the bounds, DrawDirectly gets a
                // scale of 1.
                QDXDrawState neutral = paragraph->GetDrawState();
                neutral.left = b.left, neutral.top = b.top;
                neutral.width = state.width, neutral.height = state.height;
                neutral.rotation = 0, neutral.clip = nullptr, neutral.transparency = 0;
                neutral.centerX = state.centreX, neutral.centerY = state.centreY;
                neutral.refX = QDXSaturateInt(double(state.centreX) - double(b.left)),
                neutral.refY = QDXSaturateInt(double(state.centreY) - double(b.top));
                paragraph->SetDrawState(neutral);
                paragraph->SetAnimated(0);
                paragraph->Draw(aContext);
                continue;
            }
            // A false result leaves the paragraph undrawn; its position and size in the draw state
            // stay as they were.
            if (QDXPlayParagraphEffects(group, paragraph, effect, state, &clip, aContext)) {
                paragraph->SetDrawState(ParagraphStateOf(state, clip, paragraph->GetDrawState()));
                // A paragraph shrunk to nothing must be skipped here, because DrawDirectly leaves
                // out a scale that is not positive and would show the text at full size.
                if (state.width > 0 && state.height > 0) {
                    paragraph->SetAnimated(1);
                    paragraph->Draw(aContext);
                }
            }
            // The paragraph's draw has given the region back; ours goes now whether or not it was drawn.
            QDXDrawState kept = paragraph->GetDrawState();
            kept.clip = nullptr;
            paragraph->SetDrawState(kept);
            ParagraphDeleteClip(clip);
        } catch (...) {
            QDXTrace("CQDXTextBox::Draw.Exception.1");
            ParagraphDeleteClip(clip);
        }
    }
}

void CQDXParagraph::Draw(void* aContext)
{
    // The context is a pointer to an HDC, not the HDC itself, so both levels are checked.
    auto* target = static_cast<HDC*>(aContext);
    if (target == nullptr || *target == nullptr)
        return;
    HDC dc = *target;
    // GDI selects a copy of the region, so the clip stays in force independently of the handle.
    if (m_drawState.clip != nullptr)
        SelectClipRgn(dc, static_cast<HRGN>(m_drawState.clip));
    // A dim effect on this paragraph tints its texts until it goes.
    const CQDXShape* shape = m_pTextBox != nullptr ? m_pTextBox->GetOwnerShape() : nullptr;
    CQDXShapeGroup* group = shape != nullptr ? shape->GetShapeGroup() : nullptr;
    CQDXPage* page = group != nullptr ? group->GetOwnerPage() : nullptr;
    const BYTE* tint = nullptr;
    if (page != nullptr)
        for (CQDXIDObject* object : page->GetEffects()) {
            // The type is tested before the cast, since the page's list holds other objects too.
            // The loop does not stop at a match, so the last matching effect gives the tint.
            auto* effect = object != nullptr && object->GetType() == 93 ? static_cast<CQDXEffect*>(object) : nullptr;
            if (effect != nullptr && (effect->GetFlags() & 0x08) != 0 && effect->GetShapeGroup() == group &&
                effect->GetParagraph() == this)
                tint = effect->GetDimColor();
        }
    // Applies a call to the bullet, if there is one, and then to the runs in order, passing over
    // null entries.
    auto each = [&](auto aCall) {
        if (m_pBullet != nullptr)
            aCall(m_pBullet);
        for (int i = 0; i < m_runTexts.GetCount(); ++i)
            if (CQDXText* text = m_runTexts.GetAt(i))
                aCall(text);
    };
    if (tint != nullptr) {
        each([&](CQDXText* aText) { aText->OverrideTextColor(tint); });
        // The flag remembers that colours were overridden, so they are restored once, on the first
        // draw after the dim effect has gone.
        m_bTinted = 1;
    } else if (m_bTinted != 0) {
        each([](CQDXText* aText) { aText->RestoreTextColor(); });
        m_bTinted = 0;
    }
    auto* canvas = m_pTextBox != nullptr ? static_cast<CQDXDibSection*>(m_pTextBox->GetCanvas()) : nullptr;
    each([&](CQDXText* aText) {
        // Decided text by text: at transparency 0 a run with a glow takes the bitmap way while its
        // plain neighbour is drawn directly. Without a canvas everything is drawn directly,
        // effects or not.
        if (canvas != nullptr && (m_drawState.transparency > 0 || ParagraphNeedsTextBitmap(aText))) {
            aText->ComputeDeviceRect(dc);
            aText->CreateTextBitmap(canvas);
            aText->Draw(aContext);
        } else {
            DrawDirectly(target, aText);
        }
    });
    if (m_drawState.clip != nullptr) {
        // Selecting null lifts the clip, so that drawing after this paragraph is not cut by its
        // region.
        SelectClipRgn(dc, nullptr);
        DeleteObject(static_cast<HRGN>(m_drawState.clip));
        m_drawState.clip = nullptr;
    }
}

// Places one text by a world transform built from the shape's rotation and the paragraph's draw
// state, so the text itself can be drawn in its resting coordinates.
void CQDXParagraph::DrawDirectly(HDC* aTarget, CQDXText* aText)
{
    HDC dc = *aTarget;
    // The saved DC state covers the graphics mode and the world transform, so the RestoreDC at the
    // end undoes both.
    const int saved = SaveDC(dc);
    QDXRect b{};
    GetBounds(&b);
    const double w = double(b.right) - b.left, h = double(b.bottom) - b.top;
    const double cx = b.left + w / 2, cy = b.top + h / 2;
    // SetWorldTransform fails unless the DC is in advanced mode.
    SetGraphicsMode(dc, GM_ADVANCED);
    // The scale is the state's size against the resting size: width 200 over bounds of 100 gives
    // 2. Empty bounds count as 1 to avoid dividing by zero.
    const double kx = w != 0 ? m_drawState.width / w : 1.0, ky = h != 0 ? m_drawState.height / h : 1.0;
    // How far the effects have moved the centre: a centerX of 300 against a resting 250 shifts the
    // text by 50.
    const double px = m_drawState.centerX - cx, py = m_drawState.centerY - cy;
    const double ox = w * 0.5 + b.left, oy = h * 0.5 + b.top;
    QDXTrace("CQDXParagraph::DrawDirectly(). ox=%f, oy=%f, kx=%f, ky=%f, rot=%d, px=%d, py=%d, tp=%d", ox, oy, kx, ky,
             int(m_drawState.rotation), int(px), int(py), int(m_drawState.transparency));
    CQDXMatrix world;
    if (CQDXShape* shape = m_pTextBox != nullptr ? m_pTextBox->GetOwnerShape() : nullptr) {
        // A vertically flipped shape turns its text by half a turn more.
        short rho = short(shape->GetRotation());
        // Angles are in tenths of a degree, so 1800 is half a turn: a flipped shape at 900 turns
        // its text by 2700.
        if ((shape->GetShapeFlags() & kQDXShapeFlipV) != 0)
            rho = short(rho + 1800);
        const QDXRect r = shape->GetShapeRect();
        // This turn is about the shape's centre, not the paragraph's, so the text keeps its place
        // within the turned shape.
        if (rho != 0)
            world.RotateAbout(QDXTenthDegreeToRadian(rho), float((double(r.left) + r.right) / 2),
                              float((double(r.top) + r.bottom) / 2));
    }
    // Both factors must be positive; a zero factor would make a matrix without an inverse.
    if (kx > 0 && ky > 0)
        world.ScaleAbout(float(kx), float(ky), float(ox), float(oy));
    world.Translate(float(px), float(py));
    // The paragraph's own turn comes after the shift and uses the state's centre, which is cx + px
    // and cy + py.
    if (m_drawState.rotation != 0)
        world.RotateAbout(QDXTenthDegreeToRadian(short(m_drawState.rotation)), float(m_drawState.centerX),
                          float(m_drawState.centerY));
    const XFORM form{world.m11, world.m12, world.m21, world.m22, world.dx, world.dy};
    SetWorldTransform(dc, &form);
    aText->DrawDirectly(aTarget);
    RestoreDC(dc, saved);
}
