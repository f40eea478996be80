/*
 * Holds one run of text: reads and writes its record, works out the rectangle it covers and draws
 * it. String, font and effects are kept as ids and looked up when needed. GetBoundRect starts from
 * ComputeTextBounds, which gets the run's length from SumAdvances, then widens the result for the
 * effects and keeps it in m_bounds. DrawDirectly falls back on those bounds when the stored clip
 * is empty, and takes its colour from GetTextColor unless the paragraph's state sets one.
 */
#include "records/QDXText.h"
#include "records/QDXFontDescriptor.h"
#include "records/QDXRecordRefs.h"
#include "records/QDXStringObject.h"
#include "render/QDXGdiDraw.h"

#include <cstdlib>
#include <cstring>

#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "records/QDXPptxPropertyEx.h"
#include "records/QDXTextBox.h"
#include "util/QDXTrace.h"

CQDXText::CQDXText()
{
    m_head.kind = 5;
    // A new run must name no effects record; with this value GetBoundRect skips the lookup.
    m_header.effectsId = kQDXTextNoEffects;
    m_header.head = m_head;
}

// The caller's record head is dropped for a blank one of type 5, so an id in aHeader is not taken
// over. The advances stay as they are.
void CQDXText::SetData(const QDXTextHeader& aHeader)
{
    m_header = aHeader;
    m_head = QDXObjectHead{};
    m_head.kind = 5;
    m_header.head = m_head;
}

bool CQDXText::SetAdvances(const BYTE* aData, DWORD aLength)
{
    if (aData == nullptr || aLength == 0) {
        m_advances.Free();
        return true;
    }
    return m_advances.Copy(aData, aLength);
}

int CQDXText::SumAdvances(DWORD aCount) const
{
    // Whole advances only: a buffer of 10 bytes holds 2, and the remaining bytes are ignored.
    DWORD held = m_advances.m_nLength / 4;
    DWORD n = aCount < held ? aCount : held;
    int sum = 0;
    for (DWORD i = 0; i < n; ++i) {
        int32_t advance = 0;
        // Copied out byte by byte since the buffer is a plain BYTE array; the values are summed as
        // signed.
        std::memcpy(&advance, m_advances.m_pData + 4 * i, 4);
        sum += advance;
    }
    return sum;
}

// The first override wins until RestoreTextColor. A second one would otherwise save the first
// override's colour as the original. Meanwhile m_header.text holds the override, so GetTextColor
// and WriteBody use it too.
void CQDXText::OverrideTextColor(const BYTE aColor[3])
{
    if (m_bColorOverridden)
        return;
    std::memcpy(m_savedColor, m_header.text, 3);
    std::memcpy(m_header.text, aColor, 3);
    m_bColorOverridden = true;
}

void CQDXText::RestoreTextColor()
{
    if (!m_bColorOverridden)
        return;
    std::memcpy(m_header.text, m_savedColor, 3);
    m_bColorOverridden = false;
}

// The advances go out exactly when the options say so, count of them, so the reader takes back what it finds.
void CQDXText::WriteBody(CQDXArchive& aArchive)
{
    const QDXTextHeader& h = m_header;
    // SerializeFromArchive reads the fields in exactly this order, so a change here needs the same
    // change there.
    aArchive.WriteDWord(DWORD(h.x)).WriteDWord(DWORD(h.y));
    for (BYTE c : h.background)
        aArchive.WriteByte(c);
    for (BYTE c : h.text)
        aArchive.WriteByte(c);
    aArchive.WriteByte(h.options).WriteWord(h.reserved).WriteDWord(h.count).WriteDWord(h.stringId);
    aArchive.WriteDWord(h.fontId).WriteDWord(h.effectsId).WriteByte(h.alignment);
    aArchive.WriteDWord(DWORD(h.clip.left)).WriteDWord(DWORD(h.clip.top));
    aArchive.WriteDWord(DWORD(h.clip.right)).WriteDWord(DWORD(h.clip.bottom));
    aArchive.WriteDWord(h.outputOptions);
    if (h.options & kQDXTextAdvances)
        m_advances.WriteTo(aArchive, h.count * 4);
}

bool CQDXText::SerializeFromArchive(CQDXArchive& aArchive)
{
    aArchive.ReadObjectHead(&m_head);
    QDXTextHeader& h = m_header;
    h = QDXTextHeader{};
    h.head = m_head;
    DWORD x = 0, y = 0;
    aArchive.ReadDWord(x).ReadDWord(y);
    h.x = int32_t(x), h.y = int32_t(y);
    for (BYTE& c : h.background)
        aArchive.ReadByte(c);
    for (BYTE& c : h.text)
        aArchive.ReadByte(c);
    aArchive.ReadByte(h.options).ReadWord(h.reserved).ReadDWord(h.count).ReadDWord(h.stringId);
    aArchive.ReadDWord(h.fontId).ReadDWord(h.effectsId).ReadByte(h.alignment);
    DWORD l = 0, t = 0, r = 0, b = 0;
    aArchive.ReadDWord(l).ReadDWord(t).ReadDWord(r).ReadDWord(b).ReadDWord(h.outputOptions);
    h.clip = {int32_t(l), int32_t(t), int32_t(r), int32_t(b)};
    m_advances.Free();
    if (!(h.options & kQDXTextAdvances))
        return true;
    // CanRead gets count and size separately and comes first, because h.count * 4 is a 32-bit
    // product: a count of 0x40000001 would wrap to 4.
    if (!aArchive.CanRead(h.count, 4) || !m_advances.ReadFrom(aArchive, h.count * 4)) {
        // A page keeps an object whose read failed; written again, it must not pad a count it never held.
        m_advances.Free();
        h.options &= BYTE(~kQDXTextAdvances);
        h.count = 0;
        return false;
    }
    return true;
}

namespace {
constexpr BYTE kAlignTop = 0x01;
constexpr BYTE kAlignBaseline = 0x02;
constexpr BYTE kAlignBottom = 0x04;
constexpr BYTE kAlignLeft = 0x10;
constexpr BYTE kAlignRight = 0x20;
constexpr BYTE kAlignCentre = 0x40;
} // namespace

// The alignment says which edge of the run lies on the reference point. Across the line, top is
// tested before baseline and bottom; along it, left before centre and right. With no bit set, top
// and left apply.
void CQDXText::ComputeTextBounds(const CQDXFontDescriptor* aFont, QDXRect* aOut) const
{
    if (aOut == nullptr)
        return;
    const int x = m_header.x, y = m_header.y;
    *aOut = {x, y, x + 1, y + 1};
    if (aFont == nullptr)
        return;
    const QDXFontDescriptorHeader& font = aFont->GetHeader();
    const int a = font.metrics[0], d = font.metrics[1];
    const int h = std::abs(int32_t(font.dwords[2]));
    const int g = SumAdvances(m_header.count);
    // Rounds half up, so a length of 51 gives 26 on either side of the reference point and a
    // centred span of 52.
    const int half = int(g * 0.5 + 0.5);
    const BYTE align = m_header.alignment;
    int lo = 0, hi = 0; // the across-the-line span, then the along-the-line span
    // For turned text the across-the-line span falls on x and the length on y. At 900 the run goes
    // up, so left-aligned text ends at y and reaches up to y - g; at 2700 it goes down, and the
    // spans are mirrored.
    if (font.escapement == 900 || font.escapement == 2700) {
        const bool up = font.escapement == 900;
        if (align & kAlignTop)
            lo = up ? x : x - h, hi = up ? x + h : x;
        else if (align & kAlignBaseline)
            lo = up ? x - a : x - d, hi = up ? x + d : x + a;
        else if (align & kAlignBottom)
            lo = up ? x - h : x, hi = up ? x : x + h;
        else
            lo = up ? x : x - h, hi = up ? x + h : x;
        aOut->left = lo, aOut->right = hi;
        if (align & kAlignLeft)
            lo = up ? y - g : y, hi = up ? y : y + g;
        else if (align & kAlignCentre)
            lo = y - half, hi = y + half;
        else if (align & kAlignRight)
            lo = up ? y : y - g, hi = up ? y + g : y;
        else
            lo = up ? y - g : y, hi = up ? y : y + g;
        aOut->top = lo, aOut->bottom = hi;
    } else {
        // With y 200, a 16 and d 4, baseline alignment gives a top of 184 and a bottom of 204,
        // while top alignment starts at 200 and adds h.
        if (align & kAlignTop)
            lo = y, hi = y + h;
        else if (align & kAlignBaseline)
            lo = y - a, hi = y + d;
        else if (align & kAlignBottom)
            lo = y - h, hi = y;
        else
            lo = y, hi = y + h;
        aOut->top = lo, aOut->bottom = hi;
        if (align & kAlignLeft)
            lo = x, hi = x + g;
        else if (align & kAlignCentre)
            lo = x - half, hi = x + half;
        else if (align & kAlignRight)
            lo = x - g, hi = x;
        else
            lo = x, hi = x + g;
        aOut->left = lo, aOut->right = hi;
    }
    // Extra room on the right, cut to a whole number: for a run 20 high, 20 * 0.239 = 4.78 adds 4.
    if (font.bytes[0] & 1)
        aOut->right += int(std::abs(aOut->bottom - aOut->top) * 0.239);
}

void CQDXText::GetTextColor(BYTE aOut[3]) const
{
    aOut[0] = m_header.text[0], aOut[1] = m_header.text[1], aOut[2] = m_header.text[2];
    // A fill of the extended effects is what the glyphs show: a solid fill's colour, a gradient's first stop.
    const CQDXPptxPropertyEx* effects = GetEffects();
    const QDXPptxPropertySet* set = effects != nullptr ? effects->GetPropertySet() : nullptr;
    // Without effects the flags are 0, so neither test below reaches set, which is null then.
    const DWORD flags = effects != nullptr ? effects->GetFillFlags() : 0;
    const QDXPptxColor* colour = nullptr;
    // A gradient goes before a solid fill, but one without stops falls through to the solid
    // colour. If neither gives a colour, the header's stays.
    if ((flags & kQDXPptxFillGradient) != 0 && set->gradientFill != nullptr && !set->gradientFill->stops.empty())
        colour = &set->gradientFill->stops.front().color;
    else if ((flags & kQDXPptxFillSolid) != 0 && set->solidColor != nullptr)
        colour = set->solidColor;
    if (colour != nullptr)
        aOut[0] = colour->red, aOut[1] = colour->green, aOut[2] = colour->blue;
}

void CQDXText::GetBoundRect(QDXRect* aOut)
{
    if (aOut == nullptr)
        return;
    // Bounds that are not zero count as already computed and are returned as they stand.
    if (QDXIsRectZero(m_bounds)) {
        CQDXPage* page = m_pDocument != nullptr ? m_pDocument->GetLookupPage() : nullptr;
        CQDXIDObject* font = page != nullptr ? page->GetObjectByID(m_header.fontId) : nullptr;
        // The type is checked before the static_cast, as the id could belong to another kind of
        // record; a null font gives the one-unit rectangle.
        ComputeTextBounds(font != nullptr && font->GetType() == 36 ? static_cast<CQDXFontDescriptor*>(font) : nullptr,
                          &m_bounds);
        CQDXIDObject* found = page != nullptr && m_header.effectsId != kQDXTextNoEffects
                                  ? page->GetObjectByID(m_header.effectsId)
                                  : nullptr;
        if (auto* effects = dynamic_cast<CQDXPptxPropertyEx*>(found)) {
            QDXTrace("InflateDisplayBoundRect.pptx");
            // The order matters: each step works on the rectangle the one before has grown, and
            // the reflection is measured on the final height or width.
            InflateByShadowFormatEx(m_bounds, *effects);
            InflateByLineWidth(m_bounds, *effects);
            InflateByReflectionFormat(m_bounds, *effects);
        }
    }
    *aOut = m_bounds;
}

void CQDXText::InflateByShadowFormatEx(QDXRect& aRect, const CQDXPptxPropertyEx& aEffects)
{
    if (const QDXPptxOuterShadow* shadow = aEffects.GetPropertySet()->outerShadow)
        QDXInflateByOuterShadow(aRect, *shadow, 3.14159, "CQDXText");
}

// The outline's width is kept in English metric units: 635 to a page unit.
void CQDXText::InflateByLineWidth(QDXRect& aRect, const CQDXPptxPropertyEx& aEffects)
{
    const QDXPptxTextEffect* outline = aEffects.GetPropertySet()->textEffect;
    if (outline == nullptr)
        return;
    int32_t w = int32_t(outline->width / 635);
    // Widths under 20 units are raised to 20. An outline of 6350 becomes 10, then 20, which adds
    // 20 on the right and bottom and 10 on the left and top.
    if (w / 20 == 0)
        w = 20;
    aRect.right += w, aRect.bottom += w, aRect.left -= w / 2, aRect.top -= w / 2;
}

void CQDXText::InflateByReflectionFormat(QDXRect& aRect, const CQDXPptxPropertyEx& aEffects)
{
    const QDXPptxReflection* reflection = aEffects.GetPropertySet()->reflection;
    if (reflection == nullptr)
        return;
    double distance = reflection->values[1], start = reflection->values[6], end = reflection->values[7];
    QDXTrace("CQDXShape::InflateByReflectionFormat.fDist:%.2lf,endPos:%0.2lf", distance, end);
    // Stays 0, which grows the rectangle downwards, when the run has no paragraph or the paragraph
    // no text box.
    BYTE orientation = 0;
    if (m_pParagraph != nullptr && m_pParagraph->GetTextBox() != nullptr)
        orientation = m_pParagraph->GetTextBox()->GetHeader()->orientation;
    // The part of the size between the start and end percentages, each rounded first. A height of
    // 200 from 0 to 50 gives 100; with a distance of 30 the bottom moves down by 130. A size of 0
    // counts as 1.
    auto span = [&](int32_t aSize) {
        double size = aSize == 0 ? 1 : aSize;
        return int32_t(double(int32_t(size * end / 100 + 0.5) - int32_t(size * start / 100 + 0.5)) + 0.5);
    };
    // For orientations 2 to 5 the reflection lies to the left, so the width is measured instead of
    // the height.
    if (orientation >= 2 && orientation <= 5)
        aRect.left -= span(aRect.right - aRect.left) + int32_t(distance);
    else
        aRect.bottom += int32_t(distance) + span(aRect.bottom - aRect.top);
}

void CQDXText::DrawDirectly(HDC* aTarget)
{
    if (aTarget == nullptr)
        return;
    QDXRect clip = m_header.clip;
    // A clip without width or height counts as not set.
    if (clip.right == clip.left || clip.bottom == clip.top)
        GetBoundRect(&clip);
    BYTE colour[3];
    GetTextColor(colour);
    // The paragraph's state: its colour when an effect set it, its font changes.
    const QDXDrawState* format = m_pParagraph != nullptr ? &m_pParagraph->GetDrawState() : nullptr;
    // Comes after GetTextColor so that the paragraph's colour replaces both the header's and the
    // effects' fill.
    if (format != nullptr && (format->flags & 0x40) != 0)
        colour[0] = format->fillColor[0], colour[1] = format->fillColor[1], colour[2] = format->fillColor[2];
    const auto* text = static_cast<const CQDXStringObject*>(QDXFindRecord(m_pDocument, m_header.stringId, 48));
    const auto* font = static_cast<const CQDXFontDescriptor*>(QDXFindRecord(m_pDocument, m_header.fontId, 36));
    // Advances only when the record holds one for every character.
    const bool advances = (m_header.options & 0x40) != 0 && m_advances.m_nLength >= 4ull * m_header.count;
    QDXDrawText(this, aTarget, m_header.outputOptions, clip, POINT{m_header.x, m_header.y},
                RGB(m_header.background[0], m_header.background[1], m_header.background[2]),
                RGB(colour[0], colour[1], colour[2]), m_header.options, m_header.count, m_header.alignment, text, font,
                advances ? reinterpret_cast<const DWORD*>(m_advances.m_pData) : nullptr, m_pDocument, format);
}
