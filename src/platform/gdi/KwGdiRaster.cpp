// Brush patterns in a target's values and the span filler every fill goes through.
#include <algorithm>
#include <climits>

#include "internal/KwGdiInternal.h"

namespace {

// 8x8 hatch cells, 1 where the hatch colour goes; rows top first, bit 7 the left pixel.
const BYTE kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00}, // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08}, // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}, // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08}, // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81}, // HS_DIAGCROSS
};

} // namespace

// The colour is converted once to the target's own pixel value, so filling needs no conversion per
// pixel.
CKwGdiPattern KwGdiSolidPattern(const CKwGdiBitmap& aTarget, COLORREF aColor)
{
    CKwGdiPattern p;
    p.m_Value = aTarget.ValueOf(aColor);
    return p;
}

// Realizes a brush for the DC's current target. No brush, a null brush or no target gives m_None,
// which KwGdiFillSpan skips; other brushes that are not solid become a table of target values, so
// the result does not fit a target of another format.
CKwGdiPattern KwGdiBrushPattern(const CKwGdiDc& aDc, const CKwGdiBrush* aBrush)
{
    CKwGdiPattern p;
    const CKwGdiBitmap* target = aDc.Target();
    if (aBrush == nullptr || target == nullptr || aBrush->m_Style == BS_NULL) {
        p.m_None = true;
        return p;
    }
    const CKwGdiDcState& s = aDc.m_State;
    // The brush origin is relative to the DC, while the filler asks for cells by surface position,
    // hence the sum.
    p.m_Org = POINT{s.m_BrushOrg.x + aDc.m_Origin.x, s.m_BrushOrg.y + aDc.m_Origin.y};
    if (aBrush->m_Style == BS_SOLID) {
        // A system colour is looked up at each realization, so a changed colour shows in the next
        // fill; -2 takes the DC's own brush colour.
        COLORREF c = aBrush->m_SysColor >= 0    ? KwGdiSysColor(aBrush->m_SysColor)
                     : aBrush->m_SysColor == -2 ? s.m_DcBrushColor
                                                : aBrush->m_Color;
        return KwGdiSolidPattern(*target, c);
    }
    p.m_Solid = false;
    if (aBrush->m_Style == BS_HATCHED) {
        uint32_t fg = target->ValueOf(aBrush->m_Color);
        uint32_t bg = target->ValueOf(s.m_BkColor);
        p.m_Cells.resize(64);
        // Holes exist only in transparent mode; an empty list means that every cell is painted.
        if (s.m_BkMode == TRANSPARENT)
            p.m_Holes.assign(64, 0);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) {
                // Bit 7 is the left pixel: for a row byte of 0x08 only x = 4 is on, as 0x08 >> 3
                // is 1.
                bool on = (kHatches[aBrush->m_Hatch][y] >> (7 - x)) & 1;
                p.m_Cells[static_cast<size_t>(y) * 8 + x] = on ? fg : bg;
                if (!on && !p.m_Holes.empty())
                    p.m_Holes[static_cast<size_t>(y) * 8 + x] = 1;
            }
        return p;
    }
    const CKwGdiBitmap& pat = *aBrush->m_Pattern;
    p.m_Width = pat.m_Width;
    p.m_Height = pat.m_Height;
    p.m_Cells.resize(static_cast<size_t>(pat.m_Width) * pat.m_Height);
    // Only a device-dependent monochrome pattern takes the DC's colours. A 1-bit DIB uses its own
    // colour table, and on a 1-bit target the bits pass through as they are.
    bool monoToColour = pat.m_Bpp == 1 && !pat.m_IsDib && target->m_Bpp != 1;
    for (int y = 0; y < pat.m_Height; ++y)
        for (int x = 0; x < pat.m_Width; ++x) {
            uint32_t v = pat.Get(x, y);
            uint32_t out;
            if (monoToColour)
                // A monochrome pattern: 0 bits take the text colour, 1 bits the background colour.
                out = target->ValueOf(v ? s.m_BkColor : s.m_TextColor);
            else if (pat.m_Bpp == 1 && target->m_Bpp == 1)
                out = v;
            else
                out = target->ValueOf(pat.ColorOf(v));
            p.m_Cells[static_cast<size_t>(y) * pat.m_Width + x] = out;
        }
    return p;
}

// For example R2_XORPEN is 7, so the table is 0110: set where pen and destination differ. That
// sets bits 1, 3, 4 and 6 of the result, 0x5A. R2_COPYPEN (13) gives 0xF0 in the same way.
unsigned KwGdiRop2To3(int aRop2)
{
    // The binary operation's table over (pen, destination), expanded over a source it ignores.
    unsigned t = static_cast<unsigned>(aRop2 - 1) & 0x0Fu;
    unsigned rop = 0;
    for (unsigned i = 0; i < 8; ++i) {
        unsigned p = (i >> 2) & 1;
        unsigned d = i & 1;
        if ((t >> (p * 2 + d)) & 1)
            rop |= 1u << i;
    }
    return rop;
}

// Applies aRop to the pixels [aX0, aX1) of row aY inside each clip rectangle. The rectangles must
// be disjoint and lie within the target: no bounds are checked here, and a pixel covered twice
// would be inverted back by an XOR.
void KwGdiFillSpan(CKwGdiBitmap& aTarget, const std::vector<RECT>& aClip, LONG aY, LONG aX0, LONG aX1,
                   const CKwGdiPattern& aPattern, unsigned aRop)
{
    if (aPattern.m_None || aX1 <= aX0)
        return;
    uint32_t mask = KwGdiValueMask(aTarget);
    for (const RECT& r : aClip) {
        if (aY < r.top || aY >= r.bottom)
            continue;
        LONG x0 = std::max(aX0, r.left);
        LONG x1 = std::min(aX1, r.right);
        if (x1 <= x0)
            continue;
        // 0xF0 is a plain copy of the pattern, the commonest fill; the fourth byte is written as
        // 0.
        if (aTarget.m_Bpp == 32 && aPattern.m_Solid && aRop == 0xF0) {
            KwGdiFillRow32(reinterpret_cast<uint32_t*>(aTarget.Row(static_cast<int>(aY))), x0, x1,
                           aPattern.m_Value & 0x00FFFFFFu);
            continue;
        }
        // Bits i and i + 1 of the operation differ only in the destination, so it is ignored when
        // each such pair is equal. 0x0F passes; 0x5A gives 0x77 & 0x55, which is not 0.
        if (aTarget.m_Bpp == 32 && aPattern.m_Solid && (((aRop >> 1) ^ aRop) & 0x55u) == 0 && KwGdiBlitRowsOn()) {
            // An operation that ignores the destination (WHITENESS, BLACKNESS, NOTPATCOPY): one value throughout.
            KwGdiFillRow32(reinterpret_cast<uint32_t*>(aTarget.Row(static_cast<int>(aY))), x0, x1,
                           KwGdiRop3(aRop, aPattern.m_Value, 0, 0) & 0x00FFFFFFu);
            continue;
        }
        if (aPattern.m_Solid && aPattern.m_Holes.empty() && (aTarget.m_Bpp == 32 || aTarget.m_Bpp == 1) &&
            KwGdiBlitRowsOn()) {
            // Any operation of a solid brush, bitwise over the row; a 1-bit row a byte at a time, its pattern
            // bit on every bit.
            BYTE* row = aTarget.Row(static_cast<int>(aY));
            if (aTarget.m_Bpp == 32) {
                KwGdiSolidRow32(reinterpret_cast<uint32_t*>(row), x0, x1, CKwSolidRop(aRop, aPattern.m_Value));
                continue;
            }
            const CKwSolidRop solid(aRop, aPattern.m_Value & 1u ? 0xFFFFFFFFu : 0u);
            // The mask m covers the span's bits within one byte. For x0 = 3 and x1 = 10, byte 0
            // gets 0x1F and byte 1 gets 0xC0; the bits outside keep their old value.
            for (LONG i = x0 >> 3; i <= (x1 - 1) >> 3; ++i) {
                LONG lo = std::max<LONG>(x0 - i * 8, 0);
                LONG hi = std::min<LONG>(x1 - i * 8, 8);
                auto m = static_cast<BYTE>((0xFFu >> lo) & (0xFFu << (8 - hi)));
                BYTE d = row[i];
                auto v = static_cast<BYTE>(solid(0u, static_cast<uint32_t>(d)));
                row[i] = static_cast<BYTE>((d & ~m) | (v & m));
            }
            continue;
        }
        // The general way, pixel by pixel, for patterns with cells, for other depths and for when
        // the row routines are off. The source operand is 0, since a brush fill has none.
        for (LONG x = x0; x < x1; ++x) {
            if (aPattern.Hole(x, aY))
                continue;
            uint32_t d = aTarget.Get(static_cast<int>(x), static_cast<int>(aY));
            uint32_t v = KwGdiRop3(aRop, aPattern.At(x, aY), 0, d) & mask;
            aTarget.Set(static_cast<int>(x), static_cast<int>(aY), v);
        }
    }
}

void KwGdiFillRects(CKwGdiBitmap& aTarget, const std::vector<RECT>& aClip, const std::vector<RECT>& aRects,
                    const CKwGdiPattern& aPattern, unsigned aRop)
{
    // Only the rows the clip holds: a rectangle from a record may be two billion rows high.
    LONG top = LONG_MAX, bottom = LONG_MIN;
    // An empty clip leaves top above bottom, so the loop below runs for no row.
    for (const RECT& c : aClip) {
        top = std::min(top, c.top);
        bottom = std::max(bottom, c.bottom);
    }
    for (const RECT& r : aRects)
        for (LONG y = std::max(r.top, top); y < std::min(r.bottom, bottom); ++y)
            KwGdiFillSpan(aTarget, aClip, y, r.left, r.right, aPattern, aRop);
}
