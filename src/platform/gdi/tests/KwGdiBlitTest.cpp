// Block transfers: the ternary operations, the conversions between monochrome and colour, stretching.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "KwGdiPaths.h"

#include "KwGdiBlit.h"
#include "KwGdiRegions.h"
#include "KwGdiTestSurface.h"

namespace {

// The operation's result by its definition: bit i of the index is set where (P, S, D) = (i>>2, i>>1, i) & 1.
uint32_t ByDefinition(unsigned aRop, uint32_t aP, uint32_t aS, uint32_t aD, int aBits)
{
    uint32_t r = 0;
    for (int b = 0; b < aBits; ++b) {
        // The pattern bit counts 4, the source bit 2 and the destination bit 1. For 0xCC, bits 2,
        // 3, 6 and 7 are set, which are the indexes with the source bit set, so the result is the
        // source.
        unsigned i = (((aP >> b) & 1) << 2) | (((aS >> b) & 1) << 1) | ((aD >> b) & 1);
        r |= ((aRop >> i) & 1u) << b;
    }
    return r;
}

// Puts the operation's index in the third byte and leaves the low word 0. SRCCOPY is 0x00CC0020,
// and here index 0xCC gives 0x00CC0000, so a transfer has to go by the index byte alone.
DWORD Rop(unsigned aIndex)
{
    return static_cast<DWORD>(aIndex) << 16;
}

} // namespace

TEST(KwGdiBlitTest, NamedOperationsDoWhatTheirNamesSay)
{
    const COLORREF p = RGB(0xF0, 0xCC, 0xAA);
    const COLORREF s = RGB(0x3C, 0x0F, 0x55);
    const COLORREF d = RGB(0x96, 0x69, 0xF3);
    // Inverting a COLORREF also sets its top byte, which GetPixel does not return, so results are
    // cut to 24 bits.
    auto r = [](COLORREF aColor) { return aColor & 0xFFFFFFu; };
    struct Case
    {
        const char* name;
        DWORD rop;
        COLORREF expect;
    } cases[] = {
        {"SRCCOPY", SRCCOPY, s},         {"SRCAND", SRCAND, s & d},         {"SRCPAINT", SRCPAINT, s | d},
        {"SRCINVERT", SRCINVERT, s ^ d}, {"DSna", 0x00220326u, d & r(~s)},  {"PATINVERT", PATINVERT, p ^ d},
        {"PATCOPY", PATCOPY, p},         {"NOTSRCCOPY", NOTSRCCOPY, r(~s)}, {"DSTINVERT", DSTINVERT, r(~d)},
        {"MERGECOPY", MERGECOPY, p & s}, {"BLACKNESS", BLACKNESS, 0},       {"WHITENESS", WHITENESS, 0xFFFFFF},
    };
    for (const Case& c : cases) {
        CKwTestSurface src(1, 1);
        CKwTestSurface dst(1, 1);
        src.Fill(s);
        dst.Fill(d);
        HBRUSH brush = CreateSolidBrush(p);
        // The brush selected into the destination is the pattern operand; the source DC's brush
        // plays no part.
        SelectObject(dst.Dc(), brush);
        ASSERT_TRUE(BitBlt(dst.Dc(), 0, 0, 1, 1, src.Dc(), 0, 0, c.rop)) << c.name;
        EXPECT_EQ(GetPixel(dst.Dc(), 0, 0), c.expect) << c.name;
        // The brush has to leave the DC before it is deleted, so a stock brush takes its place.
        SelectObject(dst.Dc(), GetStockObject(WHITE_BRUSH));
        DeleteObject(brush);
    }
}

TEST(KwGdiBlitTest, AllTernaryOperationsOnColourAndMonochromeBitmaps)
{
    // Colour: every operation over one pixel holding all eight (P, S, D) bit combinations in its channels.
    const COLORREF p = RGB(0xF0, 0x0F, 0xCC);
    // In red, the bits of 0xF0, 0xCC and 0xAA count through the eight combinations in order, so
    // the red byte of a result equals the operation's index: operation 0x5A gives red 0x5A.
    const COLORREF s = RGB(0xCC, 0x33, 0xAA);
    const COLORREF d = RGB(0xAA, 0x55, 0xF0);
    CKwTestSurface src(1, 1);
    src.Fill(s);
    CKwTestSurface dst(1, 1);
    HBRUSH brush = CreateSolidBrush(p);
    SelectObject(dst.Dc(), brush);
    // Monochrome: a 4x2 destination with every (S, D) pair, twice, under a pattern of 0 and 1 rows.
    HDC monoDst = CreateCompatibleDC(nullptr);
    HDC monoSrc = CreateCompatibleDC(nullptr);
    // Rows padded to 16 bits, the left pixel in the top bit of the first byte.
    const BYTE srcRows[4] = {0x50, 0, 0x50, 0}; // 0 1 0 1
    // Pattern rows alternate between all 0 and all 1, two bytes each, so destination row 0 has P =
    // 0 and row 1 has P = 1.
    const BYTE patRows[16] = {0x00, 0, 0xFF, 0, 0x00, 0, 0xFF, 0, 0x00, 0, 0xFF, 0, 0x00, 0, 0xFF, 0};
    HBITMAP sb = CreateBitmap(4, 2, 1, 1, srcRows);
    // Made without pixels, as the loop below writes the destination anew for each operation.
    HBITMAP db = CreateBitmap(4, 2, 1, 1, nullptr);
    HBITMAP pb = CreateBitmap(8, 8, 1, 1, patRows);
    HBRUSH monoBrush = CreatePatternBrush(pb);
    SelectObject(monoSrc, sb);
    SelectObject(monoDst, db);
    SelectObject(monoDst, monoBrush);
    // Across the four columns the source reads 0 1 0 1 and the destination 0 0 1 1, which are the
    // four pairs. With a pattern row of each value, the eight pixels cover all the combinations.
    const BYTE dstRows[2] = {0x30, 0x30}; // 0 0 1 1
    for (unsigned rop = 0; rop < 256; ++rop) {
        // The operation before has overwritten the pixel, and most operations read the
        // destination, so it is set again.
        dst.Fill(d);
        ASSERT_TRUE(BitBlt(dst.Dc(), 0, 0, 1, 1, src.Dc(), 0, 0, Rop(rop)));
        COLORREF got = GetPixel(dst.Dc(), 0, 0);
        ASSERT_EQ(got, ByDefinition(rop, p, s, d, 24)) << "colour operation " << rop;

        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                SetPixel(monoDst, x, y, ((dstRows[y] >> (7 - x)) & 1) ? RGB(255, 255, 255) : RGB(0, 0, 0));
        ASSERT_TRUE(BitBlt(monoDst, 0, 0, 4, 2, monoSrc, 0, 0, Rop(rop)));
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x) {
                // Pattern and source rows are two bytes apart, while the destination table has one
                // byte for each row. Bit 7 is the leftmost pixel.
                uint32_t pv = (patRows[y * 2] >> (7 - x)) & 1;
                uint32_t sv = (srcRows[y * 2] >> (7 - x)) & 1;
                uint32_t dv = (dstRows[y] >> (7 - x)) & 1;
                COLORREF want = ByDefinition(rop, pv, sv, dv, 1) ? RGB(255, 255, 255) : RGB(0, 0, 0);
                ASSERT_EQ(GetPixel(monoDst, x, y), want) << "monochrome operation " << rop << " at " << x << "," << y;
            }
    }
    // Deleting the DCs first releases the bitmaps and the brush still selected in them, so these
    // can be deleted next.
    DeleteDC(monoDst);
    DeleteDC(monoSrc);
    DeleteObject(sb);
    DeleteObject(db);
    DeleteObject(pb);
    DeleteObject(monoBrush);
    // This DC belongs to the surface and lives on to the end of the test, so its brush is
    // exchanged before the deletion.
    SelectObject(dst.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(KwGdiBlitTest, ColourToMonochromeUsesTheSourceBackgroundColour)
{
    CKwTestSurface colour(3, 1);
    SetPixel(colour.Dc(), 0, 0, RGB(255, 0, 255));
    SetPixel(colour.Dc(), 1, 0, RGB(10, 20, 30));
    SetPixel(colour.Dc(), 2, 0, RGB(255, 255, 255));
    // The background colour of the source DC chooses which colour turns into 1 bits. The white
    // pixel is there to show that brightness does not decide it.
    SetBkColor(colour.Dc(), RGB(255, 0, 255));
    HDC mono = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(3, 1, 1, 1, nullptr);
    SelectObject(mono, mask);
    BitBlt(mono, 0, 0, 3, 1, colour.Dc(), 0, 0, SRCCOPY);
    // The background colour becomes 1 (white), every other colour 0, white included.
    EXPECT_EQ(GetPixel(mono, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(mono, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(mono, 2, 0), RGB(0, 0, 0));
    DeleteDC(mono);
    DeleteObject(mask);
}

TEST(KwGdiBlitTest, MonochromeToColourUsesTheDestinationColours)
{
    // 0x40 has its second bit from the top set, so the left pixel is 0 and the right one 1.
    const BYTE rows[2] = {0x40, 0}; // 0 1
    HBITMAP bits = CreateBitmap(2, 1, 1, 1, rows);
    HDC mono = CreateCompatibleDC(nullptr);
    SelectObject(mono, bits);
    CKwTestSurface dst(2, 1);
    // The colours are set on the destination DC, and the monochrome DC keeps its own, so the
    // result shows whose colours are used.
    SetTextColor(dst.Dc(), RGB(200, 0, 0));
    SetBkColor(dst.Dc(), RGB(0, 0, 200));
    BitBlt(dst.Dc(), 0, 0, 2, 1, mono, 0, 0, SRCCOPY);
    EXPECT_EQ(GetPixel(dst.Dc(), 0, 0), RGB(200, 0, 0)) << "0 bits take the text colour";
    EXPECT_EQ(GetPixel(dst.Dc(), 1, 0), RGB(0, 0, 200)) << "1 bits take the background colour";
    DeleteDC(mono);
    DeleteObject(bits);
}

TEST(KwGdiBlitTest, TransparentBitmapByMaskAndInvertedMask)
{
    // The classic masked draw: mask by the key colour, AND the mask, blank the key in the image, OR it in.
    CKwTestSurface image(3, 1);
    SetPixel(image.Dc(), 0, 0, RGB(255, 0, 255));
    SetPixel(image.Dc(), 1, 0, RGB(0, 128, 0));
    SetPixel(image.Dc(), 2, 0, RGB(255, 0, 255));
    CKwTestSurface screen(3, 1);
    screen.Fill(RGB(50, 60, 70));
    HDC maskDc = CreateCompatibleDC(nullptr);
    HBITMAP mask = CreateBitmap(3, 1, 1, 1, nullptr);
    SelectObject(maskDc, mask);
    // The key as background makes the mask 1 where the picture is transparent and 0 where it is to
    // be drawn.
    SetBkColor(image.Dc(), RGB(255, 0, 255));
    BitBlt(maskDc, 0, 0, 3, 1, image.Dc(), 0, 0, SRCCOPY);
    // White for 1 bits and black for 0 bits turn the mask into operands that keep or clear a pixel
    // whole. Other colours would tint the screen in the AND.
    SetBkColor(screen.Dc(), RGB(255, 255, 255));
    SetTextColor(screen.Dc(), RGB(0, 0, 0));
    BitBlt(screen.Dc(), 0, 0, 3, 1, maskDc, 0, 0, SRCAND);
    // The image needs the same two colours for its own step: where the mask is white the key is
    // cleared to black, and elsewhere the picture stays.
    SetBkColor(image.Dc(), RGB(255, 255, 255));
    SetTextColor(image.Dc(), RGB(0, 0, 0));
    BitBlt(image.Dc(), 0, 0, 3, 1, maskDc, 0, 0, 0x00220326u); // DSna
    // At each pixel one side is now black, so OR joins them unchanged: (50, 60, 70) with 0 at the
    // ends and 0 with (0, 128, 0) in the middle.
    BitBlt(screen.Dc(), 0, 0, 3, 1, image.Dc(), 0, 0, SRCPAINT);
    EXPECT_EQ(GetPixel(screen.Dc(), 0, 0), RGB(50, 60, 70));
    EXPECT_EQ(GetPixel(screen.Dc(), 1, 0), RGB(0, 128, 0));
    EXPECT_EQ(GetPixel(screen.Dc(), 2, 0), RGB(50, 60, 70));
    DeleteDC(maskDc);
    DeleteObject(mask);
}

TEST(KwGdiBlitTest, StretchModesAndMirroring)
{
    // Source row: black white black white; shrunk to two pixels each output covers one black and one white.
    CKwTestSurface src(4, 1);
    SetPixel(src.Dc(), 0, 0, RGB(0, 0, 0));
    SetPixel(src.Dc(), 2, 0, RGB(0, 0, 0));
    struct Case
    {
        int mode;
        COLORREF expect;
    } cases[] = {
        {BLACKONWHITE, RGB(0, 0, 0)},
        {WHITEONBLACK, RGB(255, 255, 255)},
        {COLORONCOLOR, RGB(255, 255, 255)},
        {HALFTONE, RGB(128, 128, 128)},
    };
    // Output pixel 0 covers a black and a white source pixel. Combining them by AND gives black
    // and by OR white, dropping one leaves the white one here, and averaging gives 127.5, rounded
    // to 128.
    for (const Case& c : cases) {
        CKwTestSurface dst(2, 1);
        SetStretchBltMode(dst.Dc(), c.mode);
        StretchBlt(dst.Dc(), 0, 0, 2, 1, src.Dc(), 0, 0, 4, 1, SRCCOPY);
        EXPECT_EQ(GetPixel(dst.Dc(), 0, 0), c.expect) << c.mode;
    }
    // Doubling repeats every pixel; a negative width mirrors.
    CKwTestSurface big(8, 1);
    StretchBlt(big.Dc(), 0, 0, 8, 1, src.Dc(), 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(big.Art(), (KwArt{"##..##.."}));
    // Starting at column 7 with width -8 covers columns 7 down to 0, so the row comes out reversed
    // over the same eight pixels.
    StretchBlt(big.Dc(), 7, 0, -8, 1, src.Dc(), 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(big.Art(), (KwArt{"..##..##"}));
}

TEST(KwGdiBlitTest, OverlappingCopyWithinOneSurfaceMovesTheWholeBlock)
{
    CKwTestSurface s(5, 1);
    SetPixel(s.Dc(), 0, 0, RGB(0, 0, 0));
    SetPixel(s.Dc(), 1, 0, RGB(0, 0, 0));
    // Columns 0 to 3 move one to the right, so "##..." becomes "###..". Copying in place from left
    // to right would read pixels already written and carry black to the end of the row.
    BitBlt(s.Dc(), 1, 0, 4, 1, s.Dc(), 0, 0, SRCCOPY);
    EXPECT_EQ(s.Art(), (KwArt{"###.."}));
}

TEST(KwGdiBlitTest, PatBltRefusesOperationsThatReadASource)
{
    CKwTestSurface s(2, 1);
    EXPECT_FALSE(PatBlt(s.Dc(), 0, 0, 2, 1, SRCCOPY));
    // DSTINVERT reads only the destination, so it needs no source and is accepted. It turns the
    // white pixel black.
    EXPECT_TRUE(PatBlt(s.Dc(), 0, 0, 1, 1, DSTINVERT));
    EXPECT_EQ(s.Art(), (KwArt{"#."}));
    // Without a source DC, an operation that reads a source fails here too.
    EXPECT_FALSE(BitBlt(s.Dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
}

TEST(KwGdiBlitTest, AlphaBlendByConstantAndPerPixelAlpha)
{
    // One destination pixel per case; the source is premultiplied BGRA.
    auto mul = [](uint32_t a, uint32_t b) { return (a * b + 127) / 255; };
    struct Case
    {
        uint32_t src; // 0xAARRGGBB
        BYTE constant;
        BYTE format;
    } cases[] = {
        {0xFF204060u, 255, 0},
        {0xFF204060u, 128, 0},
        {0x80102030u, 255, AC_SRC_ALPHA},
        {0x80102030u, 100, AC_SRC_ALPHA},
        {0x00000000u, 255, AC_SRC_ALPHA},
        {0xFFFFFFFFu, 0, AC_SRC_ALPHA},
    };
    const uint32_t dst = 0xC0A08060u;
    // The last two cases have a source weight of 0, one by its pixel's alpha and one by the
    // constant, so the destination must come through unchanged.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.src);
        CKwTestSurface s(1, 1);
        CKwTestSurface d(1, 1);
        *static_cast<uint32_t*>(s.Bits()) = c.src;
        *static_cast<uint32_t*>(d.Bits()) = dst;
        ASSERT_TRUE(
            AlphaBlend(d.Dc(), 0, 0, 1, 1, s.Dc(), 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, c.constant, c.format}));
        // Without AC_SRC_ALPHA the pixel's own alpha byte is ignored and the constant alone is the
        // weight.
        uint32_t sa = c.format ? mul(c.src >> 24, c.constant) : c.constant;
        uint32_t expect = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            // In that case the source also counts as opaque when the alpha byte itself is blended.
            uint32_t sc = (shift == 24 && !c.format) ? 255 : (c.src >> shift) & 0xFF;
            // The same sum is taken for each of the four bytes, alpha included. The cap at 255
            // keeps a larger sum from carrying into the next byte.
            expect |= std::min<uint32_t>(mul(sc, c.constant) + mul((dst >> shift) & 0xFF, 255 - sa), 255) << shift;
        }
        EXPECT_EQ(*static_cast<uint32_t*>(d.Bits()), expect);
    }
    {
        // Half of opaque white over black is 128 in every byte.
        CKwTestSurface s(1, 1);
        CKwTestSurface d(1, 1);
        *static_cast<uint32_t*>(s.Bits()) = 0xFFFFFFFFu;
        *static_cast<uint32_t*>(d.Bits()) = 0;
        ASSERT_TRUE(AlphaBlend(d.Dc(), 0, 0, 1, 1, s.Dc(), 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0}));
        // Over zero only the source term is left, and 255 by 128 rounds to 128, which is 0x80, in
        // the alpha byte as well.
        EXPECT_EQ(*static_cast<uint32_t*>(d.Bits()), 0x80808080u);
    }
    // Stretched by the nearest pixel; clipped to the destination.
    CKwTestSurface s(2, 1);
    CKwTestSurface d(4, 1);
    static_cast<uint32_t*>(s.Bits())[0] = 0xFF0000FFu;
    static_cast<uint32_t*>(s.Bits())[1] = 0xFFFF0000u;
    ASSERT_TRUE(AlphaBlend(d.Dc(), 0, 0, 4, 1, s.Dc(), 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    EXPECT_EQ(d.Art({{RGB(0, 0, 255), 'b'}, {RGB(255, 0, 0), 'r'}}), (std::vector<std::string>{"bbrr"}));
    // Refused: a source outside its bitmap, negative sizes, another operation.
    EXPECT_FALSE(AlphaBlend(d.Dc(), 0, 0, 4, 1, s.Dc(), 1, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
    // A negative width is refused here, while StretchBlt takes it as a request to mirror.
    EXPECT_FALSE(AlphaBlend(d.Dc(), 0, 0, -4, 1, s.Dc(), 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, 0}));
    EXPECT_FALSE(AlphaBlend(d.Dc(), 0, 0, 4, 1, s.Dc(), 0, 0, 2, 1, BLENDFUNCTION{1, 0, 255, 0}));
}

TEST(KwGdiBlitTest, TransparentBltLeavesTheKeyColour)
{
    CKwTestSurface s(3, 1);
    CKwTestSurface d(6, 1);
    d.Fill(RGB(0, 0, 255));
    SetPixel(s.Dc(), 0, 0, RGB(255, 0, 255));
    SetPixel(s.Dc(), 1, 0, RGB(255, 0, 0));
    SetPixel(s.Dc(), 2, 0, RGB(255, 0, 255));
    // The key is compared on the source pixels. Each is doubled across, so the single red pixel
    // fills columns 2 and 3 and the blue stays on both sides.
    ASSERT_TRUE(TransparentBlt(d.Dc(), 0, 0, 6, 1, s.Dc(), 0, 0, 3, 1, RGB(255, 0, 255)));
    EXPECT_EQ(d.Art({{RGB(0, 0, 255), 'b'}, {RGB(255, 0, 0), 'r'}}), (std::vector<std::string>{"bbrrbb"}));
}

TEST(KwGdiBlitTest, BlitsTurnWholeUnderATurningTransform)
{
    // A 4 x 3 source of distinct colours.
    CKwTestSurface src(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(src.Dc(), x, y, RGB(10 + 40 * x, 20 + 60 * y, 100));
    // A quarter turn (x, y) -> (12 - y, x): the logical pixel (2 + i, 1 + j) lands on (11 - j, 2 + i), as the
    // pixels of lines and rectangles do.
    CKwTestSurface dst(16, 12);
    // A world transform can only be set in the advanced graphics mode, so this comes first.
    SetGraphicsMode(dst.Dc(), GM_ADVANCED);
    // The members give x' = 12 - y and y' = x, so the logical pixel (2, 1) goes to (11, 2).
    XFORM quarter{0, 1, -1, 0, 12, 0};
    SetWorldTransform(dst.Dc(), &quarter);
    ASSERT_TRUE(BitBlt(dst.Dc(), 2, 1, 4, 3, src.Dc(), 0, 0, SRCCOPY));
    int touched = 0;
    // GetPixel takes logical coordinates as well, so the transform is reset before device pixels
    // are read.
    ModifyWorldTransform(dst.Dc(), nullptr, MWT_IDENTITY);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x)
            if (GetPixel(dst.Dc(), x, y) != RGB(255, 255, 255))
                ++touched;
    // No source colour is white, so the count of other pixels is the count written: 4 times 3,
    // with no holes and no extra ones.
    EXPECT_EQ(touched, 12);
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(GetPixel(dst.Dc(), 11 - j, 2 + i), RGB(10 + 40 * i, 20 + 60 * j, 100)) << i << "," << j;

    // StretchBlt twice the size under the same turn, and PatBlt: the same pixels as a rectangle of the size.
    dst.Fill(RGB(255, 255, 255));
    SetWorldTransform(dst.Dc(), &quarter);
    ASSERT_TRUE(StretchBlt(dst.Dc(), 2, 1, 8, 6, src.Dc(), 0, 0, 4, 3, SRCCOPY));
    ModifyWorldTransform(dst.Dc(), nullptr, MWT_IDENTITY);
    // Each source pixel now covers 2 x 2 logical ones, hence the halved indexes. Logical (4, 2),
    // for instance, has i = 2 and j = 1 and takes source pixel (1, 0).
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(GetPixel(dst.Dc(), 11 - j, 2 + i), RGB(10 + 40 * (i / 2), 20 + 60 * (j / 2), 100));
    dst.Fill(RGB(255, 255, 255));
    SetWorldTransform(dst.Dc(), &quarter);
    SelectObject(dst.Dc(), GetStockObject(BLACK_BRUSH));
    ASSERT_TRUE(PatBlt(dst.Dc(), 1, 1, 3, 2, PATCOPY));
    ModifyWorldTransform(dst.Dc(), nullptr, MWT_IDENTITY);
    // The rectangle is 3 wide and 2 high, so turned it is 2 wide and 3 high: rows 1 and 2 of the
    // logical area become columns 11 and 10, and columns 1 to 3 become rows 1 to 3.
    EXPECT_EQ(dst.Art()[1], "..........##....");
    EXPECT_EQ(dst.Art()[3], "..........##....");
    // Row 4 is the first below the turned rectangle and must stay white.
    EXPECT_EQ(dst.Art()[4], "................");

    // An eighth of a turn: the image is a diamond of about the same area, every pixel one of the source's.
    dst.Fill(RGB(255, 255, 255));
    const double c = std::sqrt(0.5);
    // With cosine and sine both 0.7071, x' = 0.7071 (x - y) + 8 and y' = 0.7071 (x + y) + 1, so
    // the logical origin lies at (8, 1).
    XFORM eighth{static_cast<FLOAT>(c), static_cast<FLOAT>(c), static_cast<FLOAT>(-c), static_cast<FLOAT>(c), 8, 1};
    SetWorldTransform(dst.Dc(), &eighth);
    ASSERT_TRUE(StretchBlt(dst.Dc(), 0, 0, 8, 6, src.Dc(), 0, 0, 4, 3, SRCCOPY));
    ModifyWorldTransform(dst.Dc(), nullptr, MWT_IDENTITY);
    touched = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            COLORREF p = GetPixel(dst.Dc(), x, y);
            if (p == RGB(255, 255, 255))
                continue;
            ++touched;
            // Each source pixel has blue 100 and the ground has 255, so a pixel blended from both
            // at the slanted edge would show here.
            EXPECT_EQ(GetBValue(p), 100);
        }
    // The turned rectangle keeps its area of 8 times 6, but its slanted edges cut through pixels,
    // so the count may differ a little.
    EXPECT_NEAR(touched, 48, 8);
    // The source's first pixel sits at the turned rectangle's corner, its last at the far one.
    EXPECT_EQ(GetPixel(dst.Dc(), 8, 1), RGB(10, 20, 100));
    // The pixel's centre (9.5, 8.5) goes back to about (6.36, 4.24) in the logical rectangle.
    // Halved, that is source pixel (3, 2), whose colour is (130, 140, 100).
    EXPECT_EQ(GetPixel(dst.Dc(), 9, 8), RGB(130, 140, 100));
}

TEST(KwGdiBlitTest, AlphaBlendAndTransparentBltTurnWithTheTransform)
{
    CKwTestSurface src(3, 2);
    src.Fill(RGB(255, 0, 0));
    SetPixel(src.Dc(), 2, 1, RGB(0, 0, 255));
    CKwTestSurface dst(8, 8);
    SetGraphicsMode(dst.Dc(), GM_ADVANCED);
    XFORM quarter{0, 1, -1, 0, 8, 0}; // (x, y) -> (8 - y, x)
    SetWorldTransform(dst.Dc(), &quarter);
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(AlphaBlend(dst.Dc(), 1, 1, 3, 2, src.Dc(), 0, 0, 3, 2, half));
    ModifyWorldTransform(dst.Dc(), nullptr, MWT_IDENTITY);
    // The logical pixel (1 + i, 1 + j) lands on (7 - j, 1 + i).
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 3; ++i) {
            COLORREF p = GetPixel(dst.Dc(), 7 - j, 1 + i);
            bool blue = i == 2 && j == 1;
            // Over white, a full channel gives 128 + 127 = 255 and an empty one 0 + 127. Red
            // therefore turns to (255, 127, 127), and the one blue pixel to (127, 127, 255).
            EXPECT_EQ(p, blue ? RGB(127, 127, 255) : RGB(255, 127, 127)) << i << "," << j;
        }
    // The blend is two logical rows high, which are columns 7 and 6, so column 5 must be
    // untouched.
    EXPECT_EQ(GetPixel(dst.Dc(), 5, 1), RGB(255, 255, 255));
    dst.Fill(RGB(255, 255, 255));
    SetWorldTransform(dst.Dc(), &quarter);
    ASSERT_TRUE(TransparentBlt(dst.Dc(), 1, 1, 3, 2, src.Dc(), 0, 0, 3, 2, RGB(255, 0, 0)));
    ModifyWorldTransform(dst.Dc(), nullptr, MWT_IDENTITY);
    // The blue pixel has i = 2 and j = 1 and lands on (6, 3). The red ones equal the key, so (7,
    // 1) keeps its white.
    EXPECT_EQ(GetPixel(dst.Dc(), 6, 3), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(dst.Dc(), 7, 1), RGB(255, 255, 255));
}

TEST(KwGdiBlitTest, StretchedCopyByRowsGivesThePixelsOfThePlainTransfer)
{
    struct Case
    {
        int dx, dy, dw, dh; // destination, negative sizes mirror
        int sx, sy, sw, sh;
        bool clipped; // through a region of two rectangles
        int mode;
    } cases[] = {
        {0, 0, 48, 27, 0, 0, 32, 18, false, COLORONCOLOR}, // 1.5 times, as 720p to 1080p
        {3, 2, 40, 40, 5, 1, 13, 7, true, COLORONCOLOR},
        {47, 0, -45, 30, 2, 3, 20, 11, false, HALFTONE}, // mirrored
        {0, 29, 48, -29, 0, 0, 32, 18, true, COLORONCOLOR},
        {-5, -3, 60, 40, 20, 10, 17, 13, false, COLORONCOLOR}, // partly outside the destination
        {2, 2, 44, 25, 28, 14, 9, 9, false, COLORONCOLOR}, // columns past the source's edge
    };
    CKwTestSurface src(32, 18);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 32; ++x)
            SetPixel(src.Dc(), x, y, RGB(x * 8, y * 14, (x * y) & 0xFF));
    for (const Case& c : cases) {
        std::vector<BYTE> out[2];
        // The same transfer runs twice onto equal surfaces, first with the row form switched off
        // and then with it on, and the plain result is the measure for the other.
        for (int form = 0; form < 2; ++form) {
            KwGdiUseBlitRows(form == 1);
            CKwTestSurface dst(48, 30);
            // A ground that is neither black nor white also shows pixels written outside the
            // rectangle or the clip.
            dst.Fill(RGB(1, 2, 3));
            SetStretchBltMode(dst.Dc(), c.mode);
            if (c.clipped) {
                HRGN a = CreateRectRgn(0, 0, 20, 30);
                HRGN b = CreateRectRgn(25, 5, 48, 22);
                // The union leaves a gap in columns 20 to 24 and has its right part only in rows 5
                // to 21, so rows are cut into spans that start at odd places.
                CombineRgn(a, a, b, RGN_OR);
                SelectClipRgn(dst.Dc(), a);
                // SelectClipRgn takes a copy of the region, so the handle can be deleted at once.
                DeleteObject(a);
                DeleteObject(b);
            }
            EXPECT_TRUE(StretchBlt(dst.Dc(), c.dx, c.dy, c.dw, c.dh, src.Dc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY));
            const BYTE* bits = static_cast<const BYTE*>(dst.Bits());
            // The whole surface is copied out here, because the surface ends with this turn of the
            // loop.
            out[form].assign(bits, bits + 48 * 30 * 4);
        }
        // The switch is not tied to this test or surface, so it is left on for the tests that
        // follow.
        KwGdiUseBlitRows(true);
        EXPECT_EQ(out[0], out[1]) << c.dx << "," << c.dy << " " << c.dw << "x" << c.dh;
    }
}

TEST(KwGdiBlitTest, ShrunkCopyByRowsGivesThePixelsOfThePlainTransfer)
{
    struct Case
    {
        int dx, dy, dw, dh; // destination, negative sizes mirror
        int sx, sy, sw, sh;
        bool clipped; // through a region of two rectangles
    } cases[] = {
        {0, 0, 30, 17, 0, 0, 40, 23, false}, // three quarters, as a page zoomed to 0.75
        {1, 2, 7, 5, 0, 0, 40, 23, true}, // boxes of 5 x 4 and more
        {29, 0, -30, 17, 0, 0, 40, 23, false}, // mirrored
        {0, 16, 30, -17, 3, 2, 37, 21, true},  {2, 1, 25, 30, 0, 0, 40, 23, false}, // shrunk across, stretched down
        {-4, -3, 30, 20, 5, 4, 35, 19, false}, // partly outside the destination
        {3, 3, 20, 12, 30, 15, 25, 14, false}, // boxes past the source's edge
        {0, 0, 24, 1, 0, 0, 40, 23, false}, // one row of 40 x 23 boxes
    };
    // Every byte varies, the fourth too: the copy must leave it 0.
    CKwTestSurface src(40, 23);
    auto* pixels = static_cast<uint32_t*>(src.Bits());
    uint32_t seed = 12345;
    for (int i = 0; i < 40 * 23; ++i) {
        // A fixed seed gives the same bytes on each run, so a difference can be repeated. The
        // shift below mixes high bits into the low ones, which vary least in a generator of this
        // kind.
        seed = seed * 1103515245u + 12345u;
        pixels[i] = seed ^ (seed >> 15);
    }
    for (const Case& c : cases)
        for (int mode : {BLACKONWHITE, WHITEONBLACK, COLORONCOLOR, HALFTONE}) {
            std::vector<BYTE> out[2];
            for (int form = 0; form < 2; ++form) {
                KwGdiUseBlitRows(form == 1);
                CKwTestSurface dst(32, 32);
                dst.Fill(RGB(1, 2, 3));
                SetStretchBltMode(dst.Dc(), mode);
                if (c.clipped) {
                    HRGN a = CreateRectRgn(0, 0, 12, 32);
                    HRGN b = CreateRectRgn(16, 3, 32, 14);
                    CombineRgn(a, a, b, RGN_OR);
                    SelectClipRgn(dst.Dc(), a);
                    DeleteObject(a);
                    DeleteObject(b);
                }
                EXPECT_TRUE(StretchBlt(dst.Dc(), c.dx, c.dy, c.dw, c.dh, src.Dc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY));
                const BYTE* bits = static_cast<const BYTE*>(dst.Bits());
                out[form].assign(bits, bits + 32 * 32 * 4);
            }
            KwGdiUseBlitRows(true);
            EXPECT_EQ(out[0], out[1]) << c.dx << "," << c.dy << " " << c.dw << "x" << c.dh << " mode " << mode;
        }
}

TEST(KwGdiBlitTest, PicturesReadInPlaceGiveThePixelsOfACopy)
{
    struct Case
    {
        int bpp;
        bool topDown;
        int dx, dy, dw, dh; // destination, negative sizes mirror
        int sx, sy, sw, sh;
    } cases[] = {
        {32, false, 0, 0, 21, 13, 0, 0, 21, 13}, // unstretched, rows bottom-up as files keep them
        {32, true, 2, 1, 15, 9, 1, 2, 20, 11}, // shrunk
        {32, false, 20, 0, -21, 30, 0, 0, 21, 13}, // mirrored and stretched down
        {24, false, 1, 1, 40, 26, 3, 1, 17, 12}, // stretched
        {24, true, 0, 0, 7, 5, 0, 0, 21, 13},      {32, false, -3, -2, 21, 13, 0, 0, 21, 13}, // partly outside
    };
    for (const Case& c : cases) {
        // Rows are rounded up to 4 bytes: 21 pixels of 24 bits are 63 bytes and take 64, while at
        // 32 bits they are 84 already.
        const int stride = (21 * c.bpp / 8 + 3) & ~3;
        std::vector<BYTE> bits(static_cast<size_t>(stride) * 13);
        uint32_t seed = 99;
        // The padding at the row ends is filled too, so reading it as a pixel would show up.
        for (BYTE& b : bits) {
            seed = seed * 1103515245u + 12345u;
            b = static_cast<BYTE>(seed >> 16);
        }
        BITMAPINFO info{};
        info.bmiHeader = BITMAPINFOHEADER{
            sizeof(BITMAPINFOHEADER), 21, c.topDown ? -13 : 13, 1, static_cast<WORD>(c.bpp), BI_RGB, 0, 0, 0, 0, 0};
        std::vector<BYTE> out[2];
        for (int form = 0; form < 2; ++form) {
            KwGdiUseBlitRows(form == 1);
            CKwTestSurface dst(48, 32);
            dst.Fill(RGB(1, 2, 3));
            // Under HALFTONE the shrunk cases average several source pixels, so a wrong row or
            // column anywhere in a box changes the result.
            SetStretchBltMode(dst.Dc(), HALFTONE);
            // The call returns the number of source rows, not the height drawn: 12 for the case
            // that is stretched to 26.
            EXPECT_EQ(StretchDIBits(dst.Dc(), c.dx, c.dy, c.dw, c.dh, c.sx, c.sy, c.sw, c.sh, bits.data(), &info,
                                    DIB_RGB_COLORS, SRCCOPY),
                      c.sh);
            const BYTE* p = static_cast<const BYTE*>(dst.Bits());
            out[form].assign(p, p + 48 * 32 * 4);
        }
        KwGdiUseBlitRows(true);
        EXPECT_EQ(out[0], out[1]) << c.bpp << (c.topDown ? " top-down " : " bottom-up ") << c.dw << "x" << c.dh;
    }
    // A surface's own pixels drawn onto itself move as a whole, as from a copy.
    CKwTestSurface self(16, 8);
    auto* pixels = static_cast<uint32_t*>(self.Bits());
    for (int i = 0; i < 16 * 8; ++i)
        pixels[i] = static_cast<uint32_t>(i);
    // Kept from before the call, since the source rows are the very memory that is being written.
    const std::vector<uint32_t> before(pixels, pixels + 16 * 8);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 16, -8, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    // The picture moves one column to the right within itself. Copied in place from the left, the
    // pixel of column 0 would run through the whole row.
    StretchDIBits(self.Dc(), 1, 0, 15, 8, 0, 0, 15, 8, pixels, &info, DIB_RGB_COLORS, SRCCOPY);
    // Column 0 lies outside the destination. Each other pixel must hold what its left neighbour
    // held before the call.
    for (int y = 0; y < 8; ++y)
        for (int x = 1; x < 16; ++x)
            ASSERT_EQ(pixels[y * 16 + x], before[y * 16 + x - 1] & 0x00FFFFFFu) << x << "," << y;
}

TEST(KwGdiBlitTest, AlphaBlendFourAtATimeGivesThePixelsOfThePlainOne)
{
    struct Case
    {
        BYTE constant, format;
        int dx, dy, w, h, sx, sy;
        // With the second flag set the destination is its own source and the two areas overlap, so
        // the blend must read pixels as they were before it wrote any.
        bool clipped, sameDc;
    } cases[] = {
        {255, AC_SRC_ALPHA, 1, 1, 37, 9, 0, 0, false, false},
        {255, 0, 3, 2, 30, 7, 2, 1, false, false},
        {0, AC_SRC_ALPHA, 0, 0, 37, 9, 0, 0, false, false},
        {0, 0, 2, 1, 33, 8, 1, 1, true, false},
        {102, 0, 1, 1, 37, 9, 0, 0, true, false},
        {77, AC_SRC_ALPHA, 4, 0, 29, 11, 5, 0, true, false},
        {128, AC_SRC_ALPHA, 3, 2, 21, 6, 0, 0, false, true},
        {1, 0, -3, -1, 37, 9, 0, 0, false, false},
    };
    // Every alpha next to every colour byte, and destination bytes of their own.
    CKwTestSurface src(37, 11);
    auto* sp = static_cast<uint32_t*>(src.Bits());
    // Colour bytes may exceed the alpha, which drives sums past 255. In the first case source
    // pixel 0, with alpha 0 and blue 255, meets a blue of 202, so the forms must agree on the cap
    // as well.
    for (uint32_t i = 0; i < 37 * 11; ++i)
        sp[i] = ((i * 7) & 0xFF) << 24 | ((i * 13 + 5) & 0xFF) << 16 | ((i * 101) & 0xFF) << 8 | ((255 - i) & 0xFF);
    for (const Case& c : cases) {
        // Plain, then 128-bit, then 256-bit where the processor has it.
        std::vector<BYTE> out[3];
        for (int form = 0; form < 3; ++form) {
            // Form 0 turns the row code off, form 1 turns it on but holds it to SSE2, and form 2
            // lifts that limit.
            KwGdiUseBlitRows(form != 0);
            KwGdiKeepRowsToSse2(form == 1);
            CKwTestSurface dst(41, 11);
            auto* dp = static_cast<uint32_t*>(dst.Bits());
            // The destination is written anew for each form, with an alpha that varies as well,
            // because the blend reads and changes all four bytes.
            for (uint32_t i = 0; i < 41 * 11; ++i)
                dp[i] = ((i * 3) & 0xFF) << 24 | ((i * 29) & 0xFF) << 16 | ((i ^ 0x5A) & 0xFF) << 8 | ((i * 17) & 0xFF);
            if (c.clipped) {
                HRGN a = CreateRectRgn(0, 0, 14, 11);
                HRGN b = CreateRectRgn(19, 2, 41, 8);
                CombineRgn(a, a, b, RGN_OR);
                SelectClipRgn(dst.Dc(), a);
                DeleteObject(a);
                DeleteObject(b);
            }
            EXPECT_TRUE(AlphaBlend(dst.Dc(), c.dx, c.dy, c.w, c.h, c.sameDc ? dst.Dc() : src.Dc(), c.sx, c.sy, c.w, c.h,
                                   BLENDFUNCTION{AC_SRC_OVER, 0, c.constant, c.format}));
            const BYTE* bits = static_cast<const BYTE*>(dst.Bits());
            out[form].assign(bits, bits + 41 * 11 * 4);
        }
        // Both switches go back before the comparisons, so the tests that follow run with the row
        // form on and without the SSE2 limit.
        KwGdiUseBlitRows(true);
        KwGdiKeepRowsToSse2(false);
        EXPECT_EQ(out[0], out[1]) << int(c.constant) << "/" << int(c.format) << " at " << c.dx << "," << c.dy;
        EXPECT_EQ(out[0], out[2]) << int(c.constant) << "/" << int(c.format) << " at " << c.dx << "," << c.dy;
    }
}

TEST(KwGdiBlitTest, OperationsUnderASolidBrushFourAtATimeGiveThePixelsOfThePlainOnes)
{
    // By the bits of its index, 0xB8 takes the brush where the source is 0 and keeps the
    // destination where it is 1, and 0xE2 does the reverse. 0x96 is the exclusive or of all three,
    // 0x6A inverts the destination where brush and source are both 1, and 0xCA lets the brush
    // choose between source and destination.
    const DWORD rops[] = {0x00B8074Au, 0x00E20746u, 0x001D0000u, 0x00960000u, 0x006A0000u, 0x00CA0749u, 0x00010000u};
    CKwTestSurface src(37, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 37; ++x)
            SetPixel(src.Dc(), x, y, RGB((x * 37 + y) & 0xFF, (x * y * 11) & 0xFF, (255 - x * 5) & 0xFF));
    for (DWORD rop : rops) {
        std::vector<BYTE> out[2];
        for (int form = 0; form < 2; ++form) {
            KwGdiUseBlitRows(form == 1);
            CKwTestSurface dst(41, 11);
            for (int y = 0; y < 11; ++y)
                for (int x = 0; x < 41; ++x)
                    SetPixel(dst.Dc(), x, y, RGB((x * 13) & 0xFF, (y * 29) & 0xFF, (x ^ y) * 7 & 0xFF));
            HBRUSH brush = CreateSolidBrush(RGB(0x5A, 0xC3, 0x18));
            HGDIOBJ old = SelectObject(dst.Dc(), brush);
            // Odd widths and offsets, so rows end between groups of four.
            EXPECT_TRUE(BitBlt(dst.Dc(), 1, 1, 37, 9, src.Dc(), 0, 0, rop));
            // This transfer lies over the result of the first, so a wrong pixel there goes into a
            // second operation that reads the destination.
            EXPECT_TRUE(BitBlt(dst.Dc(), 3, 2, 30, 7, src.Dc(), 2, 1, rop));
            SelectObject(dst.Dc(), old);
            DeleteObject(brush);
            const BYTE* bits = static_cast<const BYTE*>(dst.Bits());
            out[form].assign(bits, bits + 41 * 11 * 4);
        }
        KwGdiUseBlitRows(true);
        EXPECT_EQ(out[0], out[1]) << std::hex << rop;
    }
}

namespace {

// A store of one of the kinds the row forms of monochrome transfers meet, selected into a DC of its own.
enum EKwStoreKind
{
    KW_STORE_DIB32,
    KW_STORE_DIB1, // black and white
    KW_STORE_DIB1_COLOURED, // a colour table of red and blue
    // The one kind that is a device bitmap. It gives no pointer to its bits, so its pixels are set
    // and read through calls.
    KW_STORE_DDB1,
    KW_STORE_DIB24,
    KW_STORE_DIB8, // 200 colours, so some values lie past the table
    KW_STORE_DIB4,
};

int BitsOf(EKwStoreKind aKind)
{
    switch (aKind) {
    case KW_STORE_DIB32:
        return 32;
    case KW_STORE_DIB24:
        return 24;
    case KW_STORE_DIB8:
        return 8;
    case KW_STORE_DIB4:
        return 4;
    // The three remaining kinds have one bit for each pixel.
    default:
        return 1;
    }
}

// Owns a memory DC and the bitmap selected into it for its whole life. The contents follow from
// the arguments alone, through seeds made of the kind and the width, so two stores made alike
// start with equal pixels. The comparisons rely on this when they build a new destination for each
// form.
class CKwStore
{
public:
    CKwStore(EKwStoreKind aKind, int aWidth, int aHeight, bool aBottomUp) : m_Kind(aKind)
    {
        m_Dc = CreateCompatibleDC(nullptr);
        if (aKind == KW_STORE_DDB1) {
            m_Bitmap = CreateBitmap(aWidth, aHeight, 1, 1, nullptr);
        } else {
            // Room for the header and a full table of 256 entries. The zeroed entries are black,
            // so the kinds below set only the entries that differ.
            std::vector<BYTE> info(sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD), 0);
            auto* bi = reinterpret_cast<BITMAPINFO*>(info.data());
            bi->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
            bi->bmiHeader.biWidth = aWidth;
            bi->bmiHeader.biHeight = aBottomUp ? aHeight : -aHeight;
            bi->bmiHeader.biPlanes = 1;
            bi->bmiHeader.biBitCount = static_cast<WORD>(BitsOf(aKind));
            if (aKind == KW_STORE_DIB8 || aKind == KW_STORE_DIB4) {
                // An index of 200 or more then has no table entry, and the forms must agree on
                // what such a pixel reads as.
                bi->bmiHeader.biClrUsed = aKind == KW_STORE_DIB8 ? 200 : 16;
                for (unsigned i = 0; i < bi->bmiHeader.biClrUsed; ++i)
                    bi->bmiColors[i] =
                        RGBQUAD{static_cast<BYTE>(i * 7), static_cast<BYTE>(i * 13 + 5), static_cast<BYTE>(255 - i), 0};
            } else if (aKind == KW_STORE_DIB1) {
                // Entry 0 stays black from the zeroed buffer.
                bi->bmiColors[1] = RGBQUAD{255, 255, 255, 0};
            } else if (aKind == KW_STORE_DIB1_COLOURED) {
                // An RGBQUAD starts with blue, so 0 bits are red and 1 bits are blue. Code that
                // takes 1 for white or for the brighter colour fails on this store.
                bi->bmiColors[0] = RGBQUAD{0, 0, 255, 0};
                bi->bmiColors[1] = RGBQUAD{255, 0, 0, 0};
            }
            m_Bitmap = CreateDIBSection(m_Dc, bi, DIB_RGB_COLORS, &m_Bits, nullptr, 0);
        }
        m_Old = SelectObject(m_Dc, m_Bitmap);
        // Rows are rounded up to 32 bits: 45 pixels of 24 bits are 1080 bits, so 34 words or 136
        // bytes. The size is used for sections only, as a device bitmap has no bytes to reach.
        m_Size = static_cast<size_t>((aWidth * BitsOf(aKind) + 31) / 32 * 4) * static_cast<size_t>(aHeight);
        if (BitsOf(aKind) > 1 && BitsOf(aKind) < 32) {
            // Any bytes, row ends included.
            uint32_t seed = static_cast<uint32_t>(aKind) * 31u + static_cast<uint32_t>(aWidth);
            for (size_t i = 0; i < m_Size; ++i) {
                seed = seed * 1103515245u + 12345u;
                // Writing the bytes directly also yields table indexes past the end and filled row
                // ends, which SetPixel would not produce.
                static_cast<BYTE*>(m_Bits)[i] = static_cast<BYTE>(seed >> 16);
            }
        }
        // Pixels of every kind of value, the key colour a third of them in a 32-bit store, some of those with a
        // fourth byte that is not 0.
        uint32_t seed = static_cast<uint32_t>(aKind) * 7919u + static_cast<uint32_t>(aWidth);
        for (int y = 0; y < aHeight; ++y)
            for (int x = 0; x < aWidth; ++x) {
                seed = seed * 1103515245u + 12345u;
                // The lowest bits of such a generator repeat soonest, so they are dropped before
                // the value is tested.
                uint32_t r = seed >> 8;
                if (BitsOf(aKind) > 1 && BitsOf(aKind) < 32) {
                    // Stores of 4, 8 and 24 bits already have their contents from the loop above.
                    continue;
                } else if (aKind == KW_STORE_DIB32) {
                    uint32_t v = r % 3 == 0 ? 0x00FF00FFu : (r & 0x00FFFFFFu);
                    if (r % 7 == 0)
                        v |= 0x5A000000u;
                    // In a bottom-up store the row y lies at height - 1 - y. The width serves as
                    // the stride because 32-bit rows have no padding.
                    static_cast<uint32_t*>(m_Bits)[static_cast<size_t>(aBottomUp ? aHeight - 1 - y : y) * aWidth + x] =
                        v;
                } else {
                    const bool coloured = aKind == KW_STORE_DIB1_COLOURED;
                    COLORREF set = coloured ? RGB(255, 0, 0) : RGB(255, 255, 255);
                    COLORREF clear = coloured ? RGB(0, 0, 255) : RGB(0, 0, 0);
                    // SetPixel finds the table entry for the colour, so in the coloured store the
                    // red pixels become 0 bits and the blue ones 1 bits.
                    SetPixel(m_Dc, x, y, (r & 4) != 0 ? set : clear);
                }
            }
    }
    ~CKwStore()
    {
        // The DC's first bitmap goes back in before the deletion, since a bitmap still selected
        // cannot be deleted.
        SelectObject(m_Dc, m_Old);
        DeleteObject(m_Bitmap);
        DeleteDC(m_Dc);
    }
    // A copy would delete the same DC and bitmap a second time.
    CKwStore(const CKwStore&) = delete;
    CKwStore& operator=(const CKwStore&) = delete;

    HDC Dc() const { return m_Dc; }
    // Reads the bitmap through the layer's capture, so it also works for the device bitmap, which
    // has no pointer.
    std::vector<uint32_t> Pixels() const
    {
        int w = 0;
        int h = 0;
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(KwGdiCapture(m_Bitmap, w, h, pixels));
        return pixels;
    }
    // The store's bytes as they lie, fourth bytes and row ends included (DIB sections only).
    std::vector<BYTE> Bytes() const
    {
        const auto* bits = static_cast<const BYTE*>(m_Bits);
        return std::vector<BYTE>(bits, bits + m_Size);
    }

private:
    EKwStoreKind m_Kind;
    size_t m_Size = 0;
    HDC m_Dc = nullptr;
    HBITMAP m_Bitmap = nullptr;
    // The bitmap the DC was created with, kept for the destructor.
    HGDIOBJ m_Old = nullptr;
    // Set by CreateDIBSection and null for the device bitmap.
    void* m_Bits = nullptr;
};

struct CKwMonoGeometry
{
    // Destination corner, size and source corner. One size serves both sides, as these transfers
    // do not stretch.
    int m_Dx, m_Dy, m_W, m_H, m_Sx, m_Sy;
    bool m_Clipped; // through a region of two rectangles
};

// Odd bit places on both sides, a rectangle partly off the destination and columns past the source's edge.
const CKwMonoGeometry kMonoGeometries[] = {
    {0, 0, 45, 13, 0, 0, false}, {3, 1, 37, 11, 5, 2, true}, {-6, -2, 40, 12, 1, 0, false},
    {9, 2, 40, 12, 17, 1, true}, {13, 4, 3, 5, 2, 6, false},
};

} // namespace

// Transfers between 1-bit and 32-bit stores (the masks of a transparent picture) taken a row at a time give the
// pixels of the transfer that maps every pixel alone, whatever the stores, operation, clip and bit places.
TEST(KwGdiBlitTest, MonochromeTransfersByRowsGiveThePixelsOfThePlainOnes)
{
    const DWORD rops[] = {SRCCOPY, SRCAND, SRCPAINT, 0x00220326u, SRCINVERT, NOTSRCCOPY, MERGECOPY, 0x00B8074Au};
    const EKwStoreKind kinds[] = {KW_STORE_DIB32, KW_STORE_DIB1, KW_STORE_DIB1_COLOURED, KW_STORE_DDB1};
    for (EKwStoreKind from : kinds) {
        CKwStore src(from, 45, 13, from == KW_STORE_DIB1);
        // For a 32-bit source this is the colour that becomes 1 bits in a monochrome destination.
        // It is the magenta which the store gives to about a third of its pixels, so both bit
        // values occur often.
        SetBkColor(src.Dc(), from == KW_STORE_DIB32 ? RGB(255, 0, 255) : RGB(255, 0, 0));
        for (EKwStoreKind to : kinds) {
            // Sixteen pairs of stores, eight operations and five places make 640 transfers, each
            // done in both forms.
            for (DWORD rop : rops) {
                for (const CKwMonoGeometry& g : kMonoGeometries) {
                    std::vector<uint32_t> out[2];
                    for (int form = 0; form < 2; ++form) {
                        KwGdiUseBlitRows(form == 1);
                        // A fresh store for each form starts with the same pixels as the other,
                        // which matters because many of the operations read the destination.
                        CKwStore dst(to, 50, 15, to == KW_STORE_DIB32);
                        // These two colours stand for the 0 and 1 bits when a monochrome source is
                        // expanded. As neither is black nor white, a row form that assumes those
                        // two gives itself away.
                        SetTextColor(dst.Dc(), RGB(10, 200, 30));
                        SetBkColor(dst.Dc(), RGB(250, 100, 0));
                        HBRUSH brush = CreateSolidBrush(to == KW_STORE_DIB32 ? RGB(0x5A, 0xC3, 0x18) : RGB(0, 0, 0));
                        HGDIOBJ old = SelectObject(dst.Dc(), brush);
                        // The gap in columns 20 to 25 cuts a row inside a byte of a 1-bit store,
                        // so bits next to a span's end must be kept.
                        if (g.m_Clipped) {
                            HRGN a = CreateRectRgn(0, 0, 20, 15);
                            HRGN b = CreateRectRgn(26, 3, 50, 12);
                            CombineRgn(a, a, b, RGN_OR);
                            SelectClipRgn(dst.Dc(), a);
                            DeleteObject(a);
                            DeleteObject(b);
                        }
                        EXPECT_TRUE(BitBlt(dst.Dc(), g.m_Dx, g.m_Dy, g.m_W, g.m_H, src.Dc(), g.m_Sx, g.m_Sy, rop));
                        SelectObject(dst.Dc(), old);
                        DeleteObject(brush);
                        // Read while the store still lives, as it is destroyed at the end of this
                        // turn.
                        out[form] = dst.Pixels();
                    }
                    KwGdiUseBlitRows(true);
                    ASSERT_EQ(out[0], out[1])
                        << "from " << from << " to " << to << " rop " << std::hex << rop << std::dec << " at " << g.m_Dx
                        << "," << g.m_Dy << " " << g.m_W << "x" << g.m_H << " from " << g.m_Sx << "," << g.m_Sy;
                }
            }
        }
    }
}

// Fills of a solid brush by any operation, a row at a time on 32-bit and 1-bit stores, give the pixels of the
// fill that takes every pixel alone.
TEST(KwGdiBlitTest, SolidFillsByRowsGiveThePixelsOfThePlainOnes)
{
    // None of these depends on the source, as PatBlt requires: the result is the same for indexes
    // that differ only in the source bit. 0xAF, for example, gives 1 where the brush is 0 and the
    // destination where it is 1.
    const DWORD rops[] = {WHITENESS, BLACKNESS, DSTINVERT, PATINVERT, PATCOPY, 0x00AF0229u, 0x000F0001u};
    for (EKwStoreKind kind : {KW_STORE_DIB32, KW_STORE_DIB1, KW_STORE_DIB1_COLOURED, KW_STORE_DDB1}) {
        for (DWORD rop : rops) {
            // Black and white are the plain cases for 1-bit stores, and the third colour has to be
            // brought to one of the table's entries there.
            for (COLORREF colour : {RGB(0, 0, 0), RGB(255, 255, 255), RGB(0x5A, 0xC3, 0x18)}) {
                std::vector<uint32_t> out[2];
                for (int form = 0; form < 2; ++form) {
                    KwGdiUseBlitRows(form == 1);
                    CKwStore dst(kind, 50, 15, false);
                    HBRUSH brush = CreateSolidBrush(colour);
                    HGDIOBJ old = SelectObject(dst.Dc(), brush);
                    HRGN a = CreateRectRgn(0, 0, 21, 15);
                    HRGN b = CreateRectRgn(27, 3, 50, 12);
                    CombineRgn(a, a, b, RGN_OR);
                    SelectClipRgn(dst.Dc(), a);
                    DeleteObject(a);
                    DeleteObject(b);
                    // Columns 3 to 46 start and end inside a byte of a 1-bit row, and the clip's
                    // gap at 21 to 26 adds two more cuts.
                    EXPECT_TRUE(PatBlt(dst.Dc(), 3, 1, 44, 12, rop));
                    // Columns 9 to 13 lie within a single byte of a 1-bit row, so both ends of the
                    // span have to be masked in the same byte. The pixels were already filled
                    // once, so the inverting operations act on them twice.
                    EXPECT_TRUE(PatBlt(dst.Dc(), 9, 2, 5, 3, rop));
                    SelectObject(dst.Dc(), old);
                    DeleteObject(brush);
                    out[form] = dst.Pixels();
                }
                KwGdiUseBlitRows(true);
                ASSERT_EQ(out[0], out[1]) << "kind " << kind << " rop " << std::hex << rop << " colour " << colour;
            }
        }
    }
}

// Unstretched copies of pictures of 4, 8, 24 and 32 bits into a 32-bit store taken a row at a time give the bytes
// of the copy that maps every pixel alone, whatever the rows' order, clip and places.
TEST(KwGdiBlitTest, PictureCopiesByRowsGiveTheBytesOfThePlainOnes)
{
    // The source is 45 x 13. The place with source (-4, 8) begins four columns before it and asks
    // for rows 8 to 16, of which the last four do not exist.
    const CKwMonoGeometry geometries[] = {
        {0, 0, 45, 13, 0, 0, false}, {3, 1, 37, 11, 5, 2, true}, {-6, -2, 40, 12, 1, 0, false},
        {9, 2, 40, 12, 17, 1, true}, {13, 4, 3, 5, 2, 6, false}, {2, 3, 20, 9, -4, 8, false}, // source rows and
        {1, 0, 1, 1, 44, 12, false}, // columns before and past its edges; its last pixel alone
    };
    for (EKwStoreKind from : {KW_STORE_DIB24, KW_STORE_DIB8, KW_STORE_DIB4, KW_STORE_DIB32}) {
        // Each order of the source rows meets each order of the destination rows, so a row walk
        // has to step up or down on each side separately.
        for (bool fromBottomUp : {false, true}) {
            CKwStore src(from, 45, 13, fromBottomUp);
            for (bool toBottomUp : {false, true}) {
                for (const CKwMonoGeometry& g : geometries) {
                    std::vector<BYTE> out[2];
                    for (int form = 0; form < 2; ++form) {
                        KwGdiUseBlitRows(form == 1);
                        CKwStore dst(KW_STORE_DIB32, 50, 15, toBottomUp);
                        if (g.m_Clipped) {
                            HRGN a = CreateRectRgn(0, 0, 20, 15);
                            HRGN b = CreateRectRgn(26, 3, 50, 12);
                            CombineRgn(a, a, b, RGN_OR);
                            SelectClipRgn(dst.Dc(), a);
                            DeleteObject(a);
                            DeleteObject(b);
                        }
                        EXPECT_TRUE(BitBlt(dst.Dc(), g.m_Dx, g.m_Dy, g.m_W, g.m_H, src.Dc(), g.m_Sx, g.m_Sy, SRCCOPY));
                        // The raw bytes are compared, so the fourth byte of each pixel has to
                        // agree as well as the colour.
                        out[form] = dst.Bytes();
                    }
                    KwGdiUseBlitRows(true);
                    ASSERT_EQ(out[0], out[1])
                        << "from " << BitsOf(from) << " bits" << (fromBottomUp ? " bottom-up" : "")
                        << (toBottomUp ? " to bottom-up" : "") << " at " << g.m_Dx << "," << g.m_Dy << " " << g.m_W
                        << "x" << g.m_H << " from " << g.m_Sx << "," << g.m_Sy;
                }
            }
        }
    }
}

// A solid fill sets each pixel of its spans inside the clip to the brush's colour, fourth byte 0, and no other,
// whatever the span's length on either side of the length where rows change to the wide fill.
TEST(KwGdiBlitTest, SolidFillSetsEveryPixelOfItsSpansAndNoOther)
{
    const int width = 1100;
    const int height = 4;
    // Columns 500 to 529 are outside the clip, and the right part takes only rows 1 and 2, so one
    // fill yields spans of different lengths.
    const RECT clip[] = {{0, 0, 500, 4}, {530, 1, 1100, 3}};
    const COLORREF colour = RGB(0x12, 0x34, 0x56);
    for (int length : {3, 63, 64, 65, 129, 1031}) {
        // From column 470 a span of 64 is cut at 500 and has 4 pixels beyond 530, so a long fill
        // turns into short spans. The length of 1031 runs past the surface's right edge.
        for (int left : {0, 1, 5, 470}) {
            CKwStore dst(KW_STORE_DIB32, width, height, false);
            // The expected bytes start from the store's own random contents, so any pixel outside
            // the fill must keep all four of its bytes.
            std::vector<BYTE> expect = dst.Bytes();
            const RECT span{left, 0, left + length, height};
            // The span may end at column 1501, so the loop stops at the width. Going on would mark
            // pixels of the next row as filled.
            for (int y = 0; y < height; ++y)
                for (int x = span.left; x < std::min<int>(span.right, width); ++x)
                    for (const RECT& c : clip)
                        if (x >= c.left && x < c.right && y >= c.top && y < c.bottom) {
                            // RGB(0x12, 0x34, 0x56) has red in the lowest byte, but the store
                            // keeps red in the third, so the pixel reads 0x00123456.
                            const uint32_t value = 0x00123456u;
                            std::memcpy(&expect[(static_cast<size_t>(y) * width + x) * 4], &value, 4);
                        }
            HRGN a = CreateRectRgnIndirect(&clip[0]);
            HRGN b = CreateRectRgnIndirect(&clip[1]);
            CombineRgn(a, a, b, RGN_OR);
            SelectClipRgn(dst.Dc(), a);
            DeleteObject(a);
            DeleteObject(b);
            HBRUSH brush = CreateSolidBrush(colour);
            // FillRect is given the brush directly and it is not selected into the DC, so it can
            // be deleted right after.
            EXPECT_TRUE(FillRect(dst.Dc(), &span, brush));
            DeleteObject(brush);
            ASSERT_EQ(dst.Bytes(), expect) << length << " pixels from " << left;
        }
    }
}

// Transfers that combine, stretch or convert leave alpha 0 on what they write (the alpha blend computes one), so
// masks pre-filled with 0xFFFFFFFF tell the pixels drawn on. An unstretched copy between 32-bit stores keeps the
// source's fourth byte, as the system's does: copies of pictures with alpha (icons) rely on it.
TEST(KwGdiBlitTest, TransfersLeaveAlphaZeroOnWhatTheyWriteButPlainCopiesKeepIt)
{
    // Makes an 8 x 8 top-down section filled with one value and hands back its pixels through the
    // pointer. The caller selects the bitmap and deletes it.
    auto dib = [](HDC aDc, DWORD aFill, DWORD** aBits) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = 8;
        info.bmiHeader.biHeight = -8;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(aDc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        *aBits = static_cast<DWORD*>(bits);
        std::fill(*aBits, *aBits + 64, aFill);
        return bitmap;
    };
    HDC srcDc = CreateCompatibleDC(nullptr);
    DWORD* src = nullptr;
    HBITMAP srcBitmap = dib(srcDc, 0xFF336699u, &src);
    HGDIOBJ oldSrc = SelectObject(srcDc, srcBitmap);
    BITMAPINFO srcInfo{};
    srcInfo.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, 0, 0, 0, 0, 0, 0};
    struct Case
    {
        const char* name;
        // The lambdas capture nothing and so convert to a plain function pointer. Each gets both
        // the source DC and the raw pixels and uses the one its call needs.
        void (*draw)(HDC aDst, HDC aSrc, const void* aBits, const BITMAPINFO* aInfo);
    };
    const Case cases[] = {
        {"BitBlt and", [](HDC d, HDC s, const void*, const BITMAPINFO*) { BitBlt(d, 0, 0, 4, 4, s, 0, 0, SRCAND); }},
        {"StretchBlt",
         [](HDC d, HDC s, const void*, const BITMAPINFO*) { StretchBlt(d, 0, 0, 4, 4, s, 0, 0, 2, 2, SRCCOPY); }},
        {"StretchBlt halftone",
         [](HDC d, HDC s, const void*, const BITMAPINFO*) {
             SetStretchBltMode(d, HALFTONE);
             StretchBlt(d, 0, 0, 4, 4, s, 0, 0, 8, 8, SRCCOPY);
         }},
        {"StretchDIBits",
         [](HDC d, HDC, const void* b, const BITMAPINFO* i) {
             StretchDIBits(d, 0, 0, 4, 4, 0, 0, 8, 8, b, i, DIB_RGB_COLORS, SRCCOPY);
         }},
    };
    for (const Case& c : cases) {
        HDC dstDc = CreateCompatibleDC(nullptr);
        DWORD* dst = nullptr;
        HBITMAP dstBitmap = dib(dstDc, 0xFFFFFFFFu, &dst);
        HGDIOBJ old = SelectObject(dstDc, dstBitmap);
        c.draw(dstDc, srcDc, src, &srcInfo);
        // Pixel (2, 2) lies inside the 4 x 4 area which each case draws. Its alpha was 0xFF in
        // both source and destination, so a 0 can only come from the transfer.
        EXPECT_EQ(dst[2 * 8 + 2] >> 24, 0u) << c.name;
        // The source has a single colour, so repeating or averaging its pixels, or an AND with
        // white, gives that colour back, and one expected value serves all the cases.
        EXPECT_EQ(dst[2 * 8 + 2] & 0xFFFFFFu, 0x336699u) << c.name;
        EXPECT_EQ(dst[7 * 8 + 7] >> 24, 0xFFu) << c.name << ": outside the transfer";
        SelectObject(dstDc, old);
        DeleteObject(dstBitmap);
        DeleteDC(dstDc);
    }
    HDC copyDc = CreateCompatibleDC(nullptr);
    DWORD* copy = nullptr;
    HBITMAP copyBitmap = dib(copyDc, 0, &copy);
    HGDIOBJ oldCopy = SelectObject(copyDc, copyBitmap);
    // A second alpha value next to the 0xFF of the other pixels shows that the byte is copied and
    // not set to a constant.
    src[0] = 0x80336699u;
    BitBlt(copyDc, 0, 0, 2, 2, srcDc, 0, 0, SRCCOPY);
    EXPECT_EQ(copy[0], 0x80336699u);
    EXPECT_EQ(copy[1], 0xFF336699u);
    // Each bitmap leaves its DC before it is deleted, and the source is freed last because the
    // cases and the copy all read it.
    SelectObject(copyDc, oldCopy);
    DeleteObject(copyBitmap);
    DeleteDC(copyDc);
    SelectObject(srcDc, oldSrc);
    DeleteObject(srcBitmap);
    DeleteDC(srcDc);
}

// A pattern transfer two billion rows high (a damaged record's) fills the rows the target has and returns.
TEST(KwGdiBlitTest, AHugePatternTransferFillsOnlyTheTargetsRows)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 8, -8, 1, 32, 0, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);
    // The rows run from -2000000000 to just before 100000000 and so include all eight of the
    // target. Walking through each row asked for, instead of cutting to the target first, would
    // take very long.
    EXPECT_TRUE(PatBlt(dc, 2, -2000000000, 3, 2100000000, BLACKNESS));
    // This one ends at row -1, just above the target, so it succeeds without writing a pixel.
    EXPECT_TRUE(PatBlt(dc, 0, -1000000000, 8, 999999999, WHITENESS)) << "all above the target";
    const DWORD* pixels = static_cast<const DWORD*>(bits);
    // Pixel (3, 7) is in the last row and in columns 2 to 4 of the black transfer. If the white
    // one had reached the target, it would no longer be black.
    EXPECT_EQ(pixels[7 * 8 + 3] & 0xFFFFFFu, 0u);
    EXPECT_EQ(pixels[7 * 8 + 6] & 0xFFFFFFu, 0u) << "untouched";
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
