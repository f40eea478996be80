// Text through the packaged faces: the face table, metrics, extents and the DrawText flags, with expectations
// computed from the face's own metrics.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "KwGdiPaths.h"
#include "KwGdiRegions.h"

#include "KwGdiTestSurface.h"
#include "KwGdiText.h"

namespace {

// Draws text into small in-memory surfaces and checks it against the selected font's own metrics,
// or against the same pixels produced in a simpler way, so that few expectations rest on fixed
// numbers. Font builds the font, CKwTextCase selects it into a surface and draws through
// DrawTextW, Extent gives the advance box and Ink the box of pixels really touched. Ink reads
// through the DC, so the tests that set a world transform reset it to identity before they
// measure. Most state lives in the DC, so fonts, modes and colours have to be set before the
// drawing call that depends on them.
HFONT Font(const char16_t* aFace, LONG aHeight, LONG aWeight = FW_NORMAL, BYTE aItalic = 0, BYTE aCharSet = 0)
{
    LOGFONTW lf{};
    lf.lfHeight = aHeight;
    lf.lfWeight = aWeight;
    lf.lfItalic = aItalic;
    lf.lfCharSet = aCharSet;
    // Copies at most LF_FACESIZE - 1 characters, 31 of 32. The structure was zeroed, so the last
    // element stays the terminator even for a longer name.
    for (int i = 0; aFace[i] != 0 && i < LF_FACESIZE - 1; ++i)
        lf.lfFaceName[i] = aFace[i];
    return CreateFontIndirectW(&lf);
}

// Changes the pointer type alone, which is right as long as WCHAR is a 16-bit unit. The result
// points into the caller's string, so that string has to outlive the call it is passed to.
const WCHAR* W(const char16_t* aText)
{
    return reinterpret_cast<const WCHAR*>(aText);
}

// Measures with the font and character extra that the DC holds at that moment, so a test has to
// select its font first. The length counts UTF-16 units and leaves out the terminator.
SIZE Extent(HDC aDc, const std::u16string& aText)
{
    SIZE s{};
    GetTextExtentPoint32W(aDc, W(aText.c_str()), static_cast<int>(aText.size()), &s);
    return s;
}

// The box of the pixels that are not white; empty when there are none.
RECT Ink(const CKwTestSurface& aSurface, int aWidth, int aHeight)
{
    // Starts inside out, so that the first inked pixel sets all four sides. With no ink it stays
    // like this: on a 200 by 100 surface left is 200 and right is 0. Callers test for a blank
    // surface by right == 0 or left > right.
    RECT box{aWidth, aHeight, 0, 0};
    for (int y = 0; y < aHeight; ++y)
        for (int x = 0; x < aWidth; ++x)
            if (GetPixel(aSurface.Dc(), x, y) != RGB(255, 255, 255)) {
                box.left = std::min<LONG>(box.left, x);
                box.top = std::min<LONG>(box.top, y);
                // Right and bottom are exclusive: a single pixel at x = 5 gives left 5 and right
                // 6, a width of 1.
                box.right = std::max<LONG>(box.right, x + 1);
                box.bottom = std::max<LONG>(box.bottom, y + 1);
            }
    return box;
}

// A surface with the font selected and text drawn by DrawText.
struct CKwTextCase
{
    // m_Surface is declared before m_Old, so its DC exists when the body selects the font. The
    // font is borrowed: the caller keeps ownership, and several cases can share one font.
    CKwTextCase(int aWidth, int aHeight, HFONT aFont) : m_Surface(aWidth, aHeight), m_Font(aFont)
    {
        m_Old = SelectObject(m_Surface.Dc(), m_Font);
        SetBkMode(m_Surface.Dc(), TRANSPARENT);
    }
    // The destructor's body runs before m_Surface is destroyed, so the DC is still there to take
    // the old font back.
    ~CKwTextCase() { SelectObject(m_Surface.Dc(), m_Old); }
    // The rectangle is taken by value, because DrawTextW may write to the one it is given. The
    // return value is DrawTextW's own height.
    int Draw(const std::u16string& aText, RECT aRect, UINT aFormat)
    {
        return DrawTextW(m_Surface.Dc(), W(aText.c_str()), static_cast<int>(aText.size()), &aRect, aFormat);
    }
    CKwTestSurface m_Surface;
    HFONT m_Font;
    HGDIOBJ m_Old;
};

} // namespace

// Each row maps a requested face, weight, slant and character set to a file. Names match whatever
// their case ("tahoma") and with or without the space ("LiberationSerif"). An unknown or empty
// name falls back to DejaVu, but "Some Face" with GB2312_CHARSET gets the CJK collection instead,
// so the character set decides when the name does not.
TEST(KwGdiTextTest, FaceTableChoosesThePackagedFiles)
{
    struct Case
    {
        const char16_t* face;
        LONG weight;
        BYTE italic;
        BYTE charset;
        const char* file;
    } cases[] = {
        {u"Arial", FW_NORMAL, 0, 0, "liberation/LiberationSans-Regular.ttf"},
        {u"tahoma", FW_BOLD, 0, 0, "liberation/LiberationSans-Bold.ttf"},
        {u"MS Sans Serif", FW_NORMAL, 1, 0, "liberation/LiberationSans-Italic.ttf"},
        {u"Times New Roman", FW_BOLD, 1, 0, "liberation/LiberationSerif-BoldItalic.ttf"},
        {u"Courier New", FW_NORMAL, 0, 0, "liberation/LiberationMono-Regular.ttf"},
        {u"Liberation Sans", FW_NORMAL, 0, 0, "liberation/LiberationSans-Regular.ttf"},
        {u"LiberationSerif", FW_NORMAL, 0, 0, "liberation/LiberationSerif-Regular.ttf"},
        {u"liberation mono", FW_BOLD, 0, 0, "liberation/LiberationMono-Bold.ttf"},
        {u"SimSun", FW_NORMAL, 0, 0, "wqy/wqy-microhei.ttc"},
        {u"宋体", FW_NORMAL, 0, GB2312_CHARSET, "wqy/wqy-microhei.ttc"},
        {u"Some Face", FW_NORMAL, 0, GB2312_CHARSET, "wqy/wqy-microhei.ttc"},
        {u"Wingdings", FW_NORMAL, 0, 0, "dejavu/DejaVuSans.ttf"},
        {u"", FW_BOLD, 0, 0, "dejavu/DejaVuSans-Bold.ttf"},
    };
    for (const Case& c : cases) {
        HFONT f = Font(c.face, -12, c.weight, c.italic, c.charset);
        char path[256] = {};
        ASSERT_GT(KwPlatformFontFile(f, path, sizeof(path)), 0);
        // Looks for the file as a part of the path, since the directory in front of it depends on
        // where the package lies.
        EXPECT_NE(std::strstr(path, c.file), nullptr) << path;
        DeleteObject(f);
    }
}

TEST(KwGdiTextTest, HeightsFollowTheSystemRulesForTrueTypeFaces)
{
    CKwTestSurface s(4, 4);
    for (LONG h : {-11, -16, -24}) {
        HFONT f = Font(u"Arial", h);
        HGDIOBJ old = SelectObject(s.Dc(), f);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(s.Dc(), &tm));
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
        // Internal leading is the part of the cell above the em square, so taking it off gives the
        // em size back: for height -11 the difference has to be 11.
        EXPECT_EQ(tm.tmHeight - tm.tmInternalLeading, -h) << "a negative height is the em size";
        EXPECT_GT(tm.tmAveCharWidth, 0);
        SelectObject(s.Dc(), old);
        DeleteObject(f);
    }
    HFONT cell = Font(u"Arial", 20);
    HGDIOBJ old = SelectObject(s.Dc(), cell);
    TEXTMETRICW tm{};
    GetTextMetricsW(s.Dc(), &tm);
    // A positive height asks for the whole cell, ascent plus descent, and the tolerance lets
    // whole-pixel rounding end at 19 or 21.
    EXPECT_NEAR(tm.tmHeight, 20, 1) << "a positive height is the cell height";
    SelectObject(s.Dc(), old);
    DeleteObject(cell);
}

TEST(KwGdiTextTest, ExtentsAddUpAndFitCountsWhatFits)
{
    CKwTestSurface s(4, 4);
    HFONT f = Font(u"Arial", -13);
    SelectObject(s.Dc(), f);
    SIZE whole = Extent(s.Dc(), u"Hello world");
    int sum = 0;
    for (char16_t c : std::u16string(u"Hello world"))
        sum += Extent(s.Dc(), std::u16string(1, c)).cx;
    EXPECT_EQ(whole.cx, sum) << "no kerning between characters";
    EXPECT_LT(Extent(s.Dc(), u"iiii").cx, Extent(s.Dc(), u"WWWW").cx);
    int fit = 0;
    int dx[11] = {};
    SIZE total{};
    // The limit is exactly the width of "Hello", so a fit of 5 shows that a character ending right
    // on the limit still counts, while the space after it does not.
    ASSERT_TRUE(GetTextExtentExPointW(s.Dc(), W(u"Hello world"), 11, Extent(s.Dc(), u"Hello").cx, &fit, dx, &total));
    EXPECT_EQ(fit, 5);
    // The running widths are filled for all 11 characters and not just for the 5 that fit, so the
    // last one equals the whole width.
    EXPECT_EQ(dx[10], whole.cx);
    SetTextCharacterExtra(s.Dc(), 2);
    // The extra follows each character, the last one too: 11 characters times 2 is 22.
    EXPECT_EQ(Extent(s.Dc(), u"Hello world").cx, whole.cx + 22);
    SelectObject(s.Dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(KwGdiTextTest, DrawTextFlagsPlaceTheTextByItsMetrics)
{
    const int w = 120;
    const int h = 40;
    HFONT f = Font(u"Arial", -13);
    const std::u16string text = u"Place";
    struct Case
    {
        const char* name;
        UINT format;
    } cases[] = {
        {"left top", DT_SINGLELINE},
        {"centre, vertical centre", DT_SINGLELINE | DT_CENTER | DT_VCENTER},
        {"right, bottom", DT_SINGLELINE | DT_RIGHT | DT_BOTTOM},
    };
    for (const Case& c : cases) {
        CKwTextCase t(w, h, f);
        TEXTMETRICW tm{};
        GetTextMetricsW(t.m_Surface.Dc(), &tm);
        SIZE ext = Extent(t.m_Surface.Dc(), text);
        // Works out the cell's corner as the flags should place it. If the cell were 15 high,
        // DT_VCENTER would give y0 = (40 - 15) / 2 = 12 and DT_BOTTOM 25.
        LONG x0 = (c.format & DT_CENTER) ? (w - ext.cx) / 2 : (c.format & DT_RIGHT) ? w - ext.cx : 0;
        LONG y0 = (c.format & DT_VCENTER) ? (h - tm.tmHeight) / 2 : (c.format & DT_BOTTOM) ? h - tm.tmHeight : 0;
        int drawn = t.Draw(text, RECT{0, 0, w, h}, c.format);
        // The result is the offset from the rectangle's top to the bottom of the text, not the
        // bare text height: with a cell of 15 that is 27 when centred and 40 at the bottom.
        EXPECT_EQ(drawn, y0 + tm.tmHeight) << c.name;
        RECT ink = Ink(t.m_Surface, w, h);
        // The ink lies inside the cell the metrics give: the advance box across, ascent + descent down.
        EXPECT_GE(ink.left, x0) << c.name;
        // One pixel of slack to the right, for a last glyph whose ink reaches past its advance.
        EXPECT_LE(ink.right, x0 + ext.cx + 1) << c.name;
        EXPECT_GE(ink.top, y0) << c.name;
        EXPECT_LE(ink.bottom, y0 + tm.tmHeight) << c.name;
        // This is the check that fails on a blank surface. Ink's empty box {120, 40, 0, 0} meets
        // all four bounds above, but here its width would be -120.
        EXPECT_GT(ink.right - ink.left, ext.cx / 2) << c.name;
    }
    DeleteObject(f);
}

TEST(KwGdiTextTest, CalcRectMeasuresWithoutDrawing)
{
    HFONT f = Font(u"Arial", -13);
    CKwTextCase t(200, 100, f);
    TEXTMETRICW tm{};
    GetTextMetricsW(t.m_Surface.Dc(), &tm);
    // Starts as an empty rectangle away from the origin, so the checks below compare differences
    // and show that the measured size is added to the given corner.
    RECT r{10, 10, 10, 10};
    std::u16string one = u"One line of text";
    EXPECT_EQ(DrawTextW(t.m_Surface.Dc(), W(one.c_str()), -1, &r, DT_CALCRECT | DT_SINGLELINE), tm.tmHeight);
    EXPECT_EQ(r.right - r.left, Extent(t.m_Surface.Dc(), one).cx);
    EXPECT_EQ(r.bottom - r.top, tm.tmHeight);
    // Word breaking into a width that holds two words a line.
    std::u16string words = u"aaa bbb ccc ddd";
    // Two words and one pixel fit. A third word does not, so the four words take two lines.
    LONG width = Extent(t.m_Surface.Dc(), u"aaa bbb").cx + 1;
    RECT wr{0, 0, width, 0};
    DrawTextW(t.m_Surface.Dc(), W(words.c_str()), -1, &wr, DT_CALCRECT | DT_WORDBREAK);
    EXPECT_EQ(wr.bottom, 2 * tm.tmHeight);
    // With word breaking the given width is kept, not shrunk to the longest line; the height is
    // what gets measured.
    EXPECT_EQ(wr.right, width);
    RECT none = Ink(t.m_Surface, 200, 100);
    EXPECT_GT(none.left, none.right) << "nothing was drawn";
    DeleteObject(f);
}

// Compares whole surfaces drawn in two ways, so position, line step and cut have to agree to the
// pixel. Each half has its own scope, which gives it fresh white surfaces.
TEST(KwGdiTextTest, WordBreakAndEllipsisDrawWhatTheirMeasuresSay)
{
    HFONT f = Font(u"Arial", -13);
    // Word break: the same pixels as the two lines drawn one below the other.
    {
        CKwTextCase wrapped(120, 40, f);
        CKwTextCase byHand(120, 40, f);
        TEXTMETRICW tm{};
        GetTextMetricsW(byHand.m_Surface.Dc(), &tm);
        LONG width = Extent(byHand.m_Surface.Dc(), u"aaa bbb").cx + 1;
        wrapped.Draw(u"aaa bbb ccc", RECT{0, 0, width, 40}, DT_WORDBREAK);
        byHand.Draw(u"aaa bbb", RECT{0, 0, 120, 40}, DT_SINGLELINE);
        // The second line starts exactly one tmHeight below the first, with no external leading
        // between them.
        byHand.Draw(u"ccc", RECT{0, tm.tmHeight, 120, 40}, DT_SINGLELINE);
        EXPECT_EQ(wrapped.m_Surface.Art(), byHand.m_Surface.Art());
    }
    // End ellipsis: the longest head that fits with "..." after it.
    {
        CKwTextCase cut(120, 20, f);
        CKwTextCase byHand(120, 20, f);
        std::u16string text = u"A rather long caption";
        // Two thirds of the full width, so the text cannot fit and the ellipsis has to appear.
        LONG width = Extent(cut.m_Surface.Dc(), text).cx * 2 / 3;
        std::u16string head = text;
        // Drops one character at a time until the head and its three dots fit together. The dots
        // are measured along with the head, because measuring the head alone would let them run
        // past the width. The empty check ends the loop if not even the dots fit.
        while (!head.empty() && Extent(cut.m_Surface.Dc(), head + u"...").cx > width)
            head.pop_back();
        cut.Draw(text, RECT{0, 0, width, 20}, DT_SINGLELINE | DT_END_ELLIPSIS);
        byHand.Draw(head + u"...", RECT{0, 0, width, 20}, DT_SINGLELINE);
        EXPECT_EQ(cut.m_Surface.Art(), byHand.m_Surface.Art());
        EXPECT_LE(Ink(cut.m_Surface, 120, 20).right, width);
        // Text that fits keeps all of it.
        CKwTextCase fits(120, 20, f);
        CKwTextCase plain(120, 20, f);
        // The flag must change nothing when the text fits: no dots and no shift.
        fits.Draw(u"Short", RECT{0, 0, 120, 20}, DT_SINGLELINE | DT_END_ELLIPSIS);
        plain.Draw(u"Short", RECT{0, 0, 120, 20}, DT_SINGLELINE);
        EXPECT_EQ(fits.m_Surface.Art(), plain.m_Surface.Art());
    }
    DeleteObject(f);
}

// Draws the same word with and without the mark. Since the ampersand takes no room, the two
// surfaces may differ in the underline and nowhere else.
TEST(KwGdiTextTest, PrefixUnderlinesTheMarkedCharacterOnly)
{
    HFONT f = Font(u"Arial", -13);
    CKwTextCase marked(60, 20, f);
    CKwTextCase plain(60, 20, f);
    marked.Draw(u"&File", RECT{0, 0, 60, 20}, DT_SINGLELINE);
    plain.Draw(u"File", RECT{0, 0, 60, 20}, DT_SINGLELINE | DT_NOPREFIX);
    // The underline has to end within the advance of the F, so any difference at or beyond this x
    // belongs to another character.
    LONG f1 = Extent(plain.m_Surface.Dc(), u"F").cx;
    int differing = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (GetPixel(marked.m_Surface.Dc(), x, y) != GetPixel(plain.m_Surface.Dc(), x, y)) {
                ++differing;
                EXPECT_LT(x, f1) << "only the F is underlined";
            }
    // Without this the loop would also pass if no underline were drawn at all.
    EXPECT_GT(differing, 0);
    CKwTextCase literal(60, 20, f);
    CKwTextCase amp(60, 20, f);
    // A doubled ampersand stands for one literal character, so it has to match "a&b" drawn with
    // prefixes turned off.
    literal.Draw(u"a&&b", RECT{0, 0, 60, 20}, DT_SINGLELINE);
    amp.Draw(u"a&b", RECT{0, 0, 60, 20}, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(literal.m_Surface.Art(), amp.m_Surface.Art());
    DeleteObject(f);
}

TEST(KwGdiTextTest, ChineseTextIsDrawnWithTheCjkFace)
{
    const std::u16string text = u"中文会议";
    HFONT simsun = Font(u"SimSun", -16, FW_NORMAL, 0, GB2312_CHARSET);
    HFONT arial = Font(u"Arial", -16);
    CKwTextCase a(100, 24, simsun);
    CKwTextCase b(100, 24, arial);
    a.Draw(text, RECT{0, 0, 100, 24}, DT_SINGLELINE);
    b.Draw(text, RECT{0, 0, 100, 24}, DT_SINGLELINE);
    RECT ink = Ink(a.m_Surface, 100, 24);
    // Four ideographs of a 16-pixel em take about 64 pixels. Two of them would reach about 32 and
    // fail here.
    EXPECT_GT(ink.right - ink.left, 40);
    // Each ideograph is about one em wide.
    LONG one = Extent(a.m_Surface.Dc(), u"中").cx;
    EXPECT_GE(one, 14);
    EXPECT_LE(one, 18);
    // A Latin face lends its missing characters from the CJK face: the same ideographs.
    EXPECT_EQ(Extent(b.m_Surface.Dc(), text).cx, Extent(a.m_Surface.Dc(), text).cx);
    // Equal advances could also come from blanks of the right width; comparing the ink shows that
    // glyphs were drawn through the Latin face as well.
    RECT inkB = Ink(b.m_Surface, 100, 24);
    EXPECT_EQ(inkB.right - inkB.left, ink.right - ink.left);
    DeleteObject(simsun);
    DeleteObject(arial);
}

TEST(KwGdiTextTest, TextOutBackgroundAlignmentAndCurrentPosition)
{
    HFONT f = Font(u"Arial", -13);
    CKwTestSurface s(80, 20);
    SelectObject(s.Dc(), f);
    // A new DC has the OPAQUE background mode, so setting the colour is enough. CKwTextCase is not
    // used here because it switches to TRANSPARENT.
    SetBkColor(s.Dc(), RGB(0, 0, 255));
    TextOutW(s.Dc(), 0, 0, W(u"Hi"), 2);
    SIZE ext = Extent(s.Dc(), u"Hi");
    TEXTMETRICW tm{};
    GetTextMetricsW(s.Dc(), &tm);
    // Opaque: the cell is filled, corner to corner.
    EXPECT_EQ(GetPixel(s.Dc(), 0, 0), RGB(0, 0, 255));
    // The last column and row of the cell are filled, and the column at ext.cx is already outside:
    // the background box is exclusive on its right like other rectangles.
    EXPECT_EQ(GetPixel(s.Dc(), ext.cx - 1, tm.tmHeight - 1), RGB(0, 0, 255));
    EXPECT_EQ(GetPixel(s.Dc(), ext.cx, 0), RGB(255, 255, 255));
    // The current position moves by the extent.
    SetTextAlign(s.Dc(), TA_UPDATECP);
    // With TA_UPDATECP the coordinates passed to TextOutW are ignored. The text starts at x = 10,
    // so the position afterwards is 10 plus the extent and not the extent alone.
    MoveToEx(s.Dc(), 10, 0, nullptr);
    TextOutW(s.Dc(), 0, 0, W(u"Hi"), 2);
    POINT pos{};
    GetCurrentPositionEx(s.Dc(), &pos);
    EXPECT_EQ(pos.x, 10 + ext.cx);
    SelectObject(s.Dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}

TEST(KwGdiTextTest, TextInAPathBracketRecordsItsGlyphOutlines)
{
    CKwTextCase c(60, 40, Font(u"Arial", -28));
    HDC dc = c.m_Surface.Dc();
    ASSERT_TRUE(BeginPath(dc));
    ASSERT_TRUE(TextOutW(dc, 4, 4, W(u"O"), 1));
    ASSERT_TRUE(EndPath(dc));
    // Nothing is drawn inside the bracket; the O is two closed contours of curves.
    EXPECT_EQ(Ink(c.m_Surface, 60, 40).right, 0);
    // A size of 0 asks for the number of points without copying any; the second call needs arrays
    // of that length.
    int n = GetPath(dc, nullptr, nullptr, 0);
    ASSERT_GT(n, 8);
    std::vector<POINT> points(static_cast<size_t>(n));
    std::vector<BYTE> types(points.size());
    ASSERT_EQ(GetPath(dc, points.data(), types.data(), n), n);
    int starts = 0;
    int closes = 0;
    int curves = 0;
    for (BYTE t : types) {
        // The closing flag is combined with the type of a figure's last point, so it is masked off
        // before the type is compared. Otherwise closing curve points would be missed.
        starts += (t & ~PT_CLOSEFIGURE) == PT_MOVETO;
        closes += (t & PT_CLOSEFIGURE) != 0;
        curves += (t & ~PT_CLOSEFIGURE) == PT_BEZIERTO;
    }
    EXPECT_EQ(starts, 2);
    EXPECT_EQ(closes, 2);
    EXPECT_GT(curves, 0);

    // Filled, the ring is ink and its hole is not, in both fill modes; the same as drawn text within a pixel.
    SIZE e = Extent(dc, u"O");
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    LONG midX = 4 + e.cx / 2;
    // Example: with an ascent of 25 the baseline is at 29, 25 * 7 / 20 is 8, and the row tested is
    // 21.
    LONG midY = 4 + tm.tmAscent - tm.tmAscent * 7 / 20; // half the cap height above the baseline
    // ALTERNATE leaves the hole open whatever the direction of the contours. WINDING does so when
    // the inner contour runs against the outer one, so the second pass checks that the recorded
    // outlines keep their directions.
    for (int mode : {ALTERNATE, WINDING}) {
        c.m_Surface.Fill(RGB(255, 255, 255));
        SetPolyFillMode(dc, mode);
        // The path is recorded anew in each pass, because FillPath uses up the one in the DC.
        BeginPath(dc);
        TextOutW(dc, 4, 4, W(u"O"), 1);
        EndPath(dc);
        SelectObject(dc, GetStockObject(BLACK_BRUSH));
        ASSERT_TRUE(FillPath(dc));
        EXPECT_EQ(GetPixel(dc, midX, midY), RGB(255, 255, 255)) << mode;
        RECT ink = Ink(c.m_Surface, 60, 40);
        EXPECT_EQ(GetPixel(dc, ink.left + 1, midY), RGB(0, 0, 0)) << mode;
        EXPECT_EQ(GetPixel(dc, ink.right - 2, midY), RGB(0, 0, 0)) << mode;
        // Where the drawn glyph puts its ink.
        CKwTestSurface drawn(60, 40);
        SelectObject(drawn.Dc(), c.m_Font);
        SetBkMode(drawn.Dc(), TRANSPARENT);
        TextOutW(drawn.Dc(), 4, 4, W(u"O"), 1);
        RECT want = Ink(drawn, 60, 40);
        SelectObject(drawn.Dc(), GetStockObject(SYSTEM_FONT));
        EXPECT_NEAR(ink.left, want.left, 1);
        EXPECT_NEAR(ink.right, want.right, 1);
        EXPECT_NEAR(ink.top, want.top, 1);
        EXPECT_NEAR(ink.bottom, want.bottom, 1);
    }

    // PathToRegion of text: the region holds the stem of an L and not the space beside it; StrokePath draws its
    // outline only.
    BeginPath(dc);
    TextOutW(dc, 4, 4, W(u"L"), 1);
    EndPath(dc);
    // Turns the closed path into a region and takes the path out of the DC, which is why the
    // StrokePath part records its text again.
    HRGN region = PathToRegion(dc);
    ASSERT_NE(region, nullptr);
    RECT box{};
    ASSERT_EQ(GetRgnBox(region, &box), COMPLEXREGION);
    EXPECT_TRUE(PtInRegion(region, box.left + 1, (box.top + box.bottom) / 2));
    // Near the top right of the box lies the open space beside the stem, while two lines on, the
    // same column at the bottom is in the foot. Together with the stem this tells an L from a
    // filled box.
    EXPECT_FALSE(PtInRegion(region, box.right - 2, box.top + 2));
    EXPECT_TRUE(PtInRegion(region, box.right - 2, box.bottom - 1));
    DeleteObject(region);
    c.m_Surface.Fill(RGB(255, 255, 255));
    BeginPath(dc);
    TextOutW(dc, 4, 4, W(u"O"), 1);
    EndPath(dc);
    ASSERT_TRUE(StrokePath(dc));
    EXPECT_EQ(GetPixel(dc, midX, midY), RGB(255, 255, 255));
    EXPECT_NE(Ink(c.m_Surface, 60, 40).right, 0);
}

TEST(KwGdiTextTest, TextTurnsAndScalesWithTheWorldTransform)
{
    HFONT font = Font(u"Arial", -16);
    CKwTestSurface upright(48, 48);
    SelectObject(upright.Dc(), font);
    SetBkMode(upright.Dc(), TRANSPARENT);
    TextOutW(upright.Dc(), 8, 8, W(u"Hello"), 5);
    RECT a = Ink(upright, 48, 48);
    // The word has to be wider than tall, or a quarter turn could not be told from no turn by its
    // box.
    ASSERT_GT(a.right - a.left, a.bottom - a.top);

    // A quarter turn clockwise about (24, 24): the text runs down the surface.
    CKwTestSurface turned(48, 48);
    SelectObject(turned.Dc(), font);
    SetBkMode(turned.Dc(), TRANSPARENT);
    // A world transform is accepted only in GM_ADVANCED, so this has to come before
    // SetWorldTransform.
    SetGraphicsMode(turned.Dc(), GM_ADVANCED);
    // The reference point (8, 8) lands on (40, 8). Left becomes top, and the text's top edge
    // becomes its right edge, which is what the four checks below compare.
    XFORM quarter{0, 1, -1, 0, 48, 0}; // (x, y) -> (48 - y, x)
    SetWorldTransform(turned.Dc(), &quarter);
    ASSERT_TRUE(TextOutW(turned.Dc(), 8, 8, W(u"Hello"), 5));
    ModifyWorldTransform(turned.Dc(), nullptr, MWT_IDENTITY); // read the pixels where they are
    RECT b = Ink(turned, 48, 48);
    EXPECT_NEAR(b.bottom - b.top, a.right - a.left, 2);
    EXPECT_NEAR(b.right - b.left, a.bottom - a.top, 2);
    EXPECT_NEAR(b.top, a.left, 1);
    EXPECT_NEAR(b.right, 48 - a.top, 1);

    // The opaque background box turns with it: as tall as the text is wide, as wide as the font's cell.
    turned.Fill(RGB(255, 255, 255));
    SetBkMode(turned.Dc(), OPAQUE);
    SetBkColor(turned.Dc(), RGB(0, 255, 0));
    SetWorldTransform(turned.Dc(), &quarter);
    TextOutW(turned.Dc(), 8, 8, W(u"Hello"), 5);
    ModifyWorldTransform(turned.Dc(), nullptr, MWT_IDENTITY);
    SIZE e = Extent(upright.Dc(), u"Hello");
    int green = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            green += GetPixel(turned.Dc(), x, y) == RGB(0, 255, 0);
    int ink = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x)
            ink += GetPixel(turned.Dc(), x, y) == RGB(0, 0, 0);
    // The box keeps its area when it turns. Pixels of any other colour are in neither count, and
    // the margin of one row and one column has to cover them.
    EXPECT_NEAR(green + ink, e.cx * e.cy, e.cx + e.cy);
    // Column 39 holds 48 - y for y from 8 to 9, the top row of the cell, and row 10 is two pixels
    // into the text.
    EXPECT_EQ(GetPixel(turned.Dc(), 48 - 9, 10), RGB(0, 255, 0)); // above the capitals at the text's start

    // Twice the scale: twice the ink.
    CKwTestSurface twice(96, 48);
    SelectObject(twice.Dc(), font);
    SetBkMode(twice.Dc(), TRANSPARENT);
    SetGraphicsMode(twice.Dc(), GM_ADVANCED);
    XFORM two{2, 0, 0, 2, 0, 0};
    SetWorldTransform(twice.Dc(), &two);
    // Position (4, 4) is doubled as well and becomes (8, 8) on the device.
    TextOutW(twice.Dc(), 4, 4, W(u"Hello"), 5);
    ModifyWorldTransform(twice.Dc(), nullptr, MWT_IDENTITY);
    RECT c = Ink(twice, 96, 48);
    EXPECT_NEAR(c.right - c.left, 2 * (a.right - a.left), 3);
    EXPECT_NEAR(c.bottom - c.top, 2 * (a.bottom - a.top), 3);
    SelectObject(upright.Dc(), GetStockObject(SYSTEM_FONT));
    SelectObject(turned.Dc(), GetStockObject(SYSTEM_FONT));
    SelectObject(twice.Dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(font);
}

// Under a page mapping a font's height, the advances and the reference point are logical: a page in twips drawn at
// a twentieth shows the pixels of the same text set in MM_TEXT at the device size.
TEST(KwGdiTextTest, PageMappingScalesFontsAndAdvances)
{
    struct Case
    {
        const char* name;
        UINT align;
        bool advances;
        bool opaque;
    };
    const Case cases[] = {
        {"top left, own advances", TA_TOP | TA_LEFT, false, false},
        {"baseline, given advances", TA_BASELINE | TA_LEFT, true, false},
        {"centred, given advances, opaque", TA_TOP | TA_CENTER, true, true},
        {"right, own advances, opaque", TA_BOTTOM | TA_RIGHT, false, true},
    };
    HFONT device = Font(u"Arial", -16);
    // Twenty logical units make one device pixel, so 320 stands for the height of 16 above, just
    // as an advance of 220 stands for 11.
    HFONT logical = Font(u"Arial", -320);
    const std::u16string text = u"Kiwi 42";
    std::vector<INT> deviceDx(text.size(), 11);
    std::vector<INT> logicalDx(text.size(), 220);
    for (const Case& c : cases) {
        CKwTestSurface plain(160, 48);
        SelectObject(plain.Dc(), device);
        SetTextAlign(plain.Dc(), c.align);
        SetBkMode(plain.Dc(), c.opaque ? OPAQUE : TRANSPARENT);
        SetBkColor(plain.Dc(), RGB(0, 255, 0));
        ExtTextOutW(plain.Dc(), 80, 24, 0, nullptr, W(text.c_str()), UINT(text.size()),
                    c.advances ? deviceDx.data() : nullptr);

        CKwTestSurface mapped(160, 48);
        SelectObject(mapped.Dc(), logical);
        // The extents below take effect only in a mode that lets them be set, so the mode comes
        // first. 3200 to 160 and 960 to 48 both give the ratio 20 to 1.
        SetMapMode(mapped.Dc(), MM_ANISOTROPIC);
        SetWindowExtEx(mapped.Dc(), 3200, 960, nullptr);
        SetViewportExtEx(mapped.Dc(), 160, 48, nullptr);
        // Only the mapped DC uses the current position. Its start (1600, 480) is (80, 24) on the
        // device, the point passed directly to the plain drawing, and the zeros in its ExtTextOutW
        // call are ignored.
        SetTextAlign(mapped.Dc(), c.align | TA_UPDATECP);
        SetBkMode(mapped.Dc(), c.opaque ? OPAQUE : TRANSPARENT);
        SetBkColor(mapped.Dc(), RGB(0, 255, 0));
        MoveToEx(mapped.Dc(), 1600, 480, nullptr);
        ExtTextOutW(mapped.Dc(), 0, 0, 0, nullptr, W(text.c_str()), UINT(text.size()),
                    c.advances ? logicalDx.data() : nullptr);
        EXPECT_EQ(mapped.Art(), plain.Art()) << c.name;
        EXPECT_LT(Ink(mapped, 160, 48).right - Ink(mapped, 160, 48).left, 100) << c.name;
        // The current position moves on by the logical width.
        POINT at{};
        GetCurrentPositionEx(mapped.Dc(), &at);
        SIZE e = Extent(mapped.Dc(), text);
        const LONG width = c.advances ? LONG(220 * text.size()) : e.cx;
        // TA_CENTER contains the TA_RIGHT bit, so it is compared as a whole and tested first.
        // Centred text leaves the position alone, right-aligned text moves it back. In the
        // baseline case 7 characters of 220 move it from 1600 to 3140.
        const LONG expected = (c.align & TA_CENTER) == TA_CENTER ? 1600
                              : (c.align & TA_RIGHT) != 0        ? 1600 - width
                                                                 : 1600 + width;
        EXPECT_EQ(at.x, expected) << c.name;
        SelectObject(plain.Dc(), GetStockObject(SYSTEM_FONT));
        SelectObject(mapped.Dc(), GetStockObject(SYSTEM_FONT));
    }
    DeleteObject(device);
    DeleteObject(logical);
}

// Draws the same text with each blend and compares the raw surface memory. Clipping, row order,
// slant and colour vary, because each changes which pixels or rows the blend runs over.
TEST(KwGdiTextTest, RowBlendGivesThePixelsOfThePlainBlend)
{
    struct Case
    {
        const char16_t* face;
        LONG height;
        LONG weight;
        BYTE italic;
        COLORREF colour;
        bool clipped; // through a clip region that cuts glyphs
        bool bottomUp;
        bool fourthByte; // a background whose fourth bytes are set: untouched pixels keep theirs
    } cases[] = {
        {u"Arial", -13, FW_NORMAL, 0, RGB(0, 0, 0), false, false, false},
        {u"Tahoma", -11, FW_BOLD, 0, RGB(200, 30, 90), true, false, false},
        {u"Times New Roman", -17, FW_NORMAL, 1, RGB(20, 120, 250), false, true, false},
        {u"SimSun", -14, FW_NORMAL, 0, RGB(255, 255, 255), true, true, false},
        {u"Arial", -13, FW_NORMAL, 0, RGB(0, 0, 0), false, false, true},
        {u"Tahoma", -24, FW_BOLD, 1, RGB(90, 200, 40), true, true, true},
    };
    const std::u16string text = u"Quick & brown fox, jumps 0123 \u4F1A\u8BAE";
    for (const Case& c : cases) {
        // The plain form, the row form, and the background alone.
        std::vector<BYTE> out[3];
        for (int form = 0; form < 3; ++form) {
            // The switch outlives the surface, so it is set for each form and turned on again
            // after the loop for whatever runs next.
            KwGdiUseRowBlend(form == 1);
            CKwTestSurface s(180, 30, 32, !c.bottomUp);
            // A background of many colours, so that the blend meets something other than white.
            for (int x = 0; x < 180; x += 6) {
                // Each band of 6 pixels gets its own colour: x = 42 gives RGB(42, 213, 38), since
                // 294 & 0xFF is 38.
                HBRUSH brush = CreateSolidBrush(RGB(x, 255 - x, (x * 7) & 0xFF));
                RECT band{x, 0, x + 6, 30};
                FillRect(s.Dc(), &band, brush);
                DeleteObject(brush);
            }
            // Set after the bands are painted, so the fills cannot overwrite it. The OR touches
            // the top byte alone and leaves the colours as they are.
            if (c.fourthByte) {
                uint32_t* px = static_cast<uint32_t*>(s.Bits());
                for (int i = 0; i < 180 * 30; ++i)
                    px[i] |= 0xA5000000u;
            }
            HFONT f = Font(c.face, c.height, c.weight, c.italic, 0);
            HGDIOBJ old = SelectObject(s.Dc(), f);
            SetBkMode(s.Dc(), TRANSPARENT);
            SetTextColor(s.Dc(), c.colour);
            if (c.clipped) {
                // The edges at 13 and 150 and at 4 and 19 fall within the text's area, so glyphs
                // are cut on their sides and along their rows. SelectClipRgn works with a copy, so
                // the region can be deleted at once.
                HRGN clip = CreateRectRgn(13, 4, 150, 19);
                SelectClipRgn(s.Dc(), clip);
                DeleteObject(clip);
            }
            // The third form skips the text and keeps the bare background. Comparing with it rules
            // out two blends that agree because neither drew anything.
            if (form < 2)
                TextOutW(s.Dc(), 2, 3, W(text.c_str()), static_cast<int>(text.size()));
            SelectObject(s.Dc(), old);
            DeleteObject(f);
            const BYTE* bits = static_cast<const BYTE*>(s.Bits());
            // Copies the bytes while the surface still exists, as its bits go away with it at the
            // end of the pass. At 32 bits a pixel the rows need no padding. The fourth bytes are
            // compared too, which Art would drop.
            out[form].assign(bits, bits + 180 * 30 * 4);
        }
        KwGdiUseRowBlend(true);
        EXPECT_EQ(out[0], out[1]) << c.height;
        EXPECT_NE(out[1], out[2]) << c.height; // the text drew something
    }
}

TEST(KwGdiTextTest, TabbedTextStopsAtItsTabsAndDrawsTheRunsThere)
{
    HFONT f = Font(u"Arial", -13);
    CKwTestSurface s(200, 20);
    SelectObject(s.Dc(), f);
    TEXTMETRICW tm{};
    GetTextMetricsW(s.Dc(), &tm);
    int a = Extent(s.Dc(), u"a").cx;
    int b = Extent(s.Dc(), u"b").cx;
    int space = Extent(s.Dc(), u" ").cx;
    // The stop at 30 has to lie beyond the "a", or the tab would go on to the next multiple and
    // the widths below would be wrong.
    ASSERT_LT(a, 30);
    const INT one[] = {30};
    const INT some[] = {a + 2, 60};
    // One stop repeats at its multiples: the second tab of "a\tb\tb" goes to 60, so the width is
    // 60 + b. Several stops do not repeat: in "a\tb\ta\tb" the tabs reach a + 2 and 60, and the
    // third, with no stop left, is as wide as a space.
    struct CKwCase
    {
        const char* m_Name;
        std::u16string m_Text;
        int m_Count;
        const INT* m_Stops;
        int m_Width;
    } cases[] = {
        {"no stops: eight average widths", u"a\tb", 0, nullptr, tm.tmAveCharWidth * 8 + b},
        {"one stop repeats", u"a\tb\tb", 1, one, 60 + b},
        {"listed stops, then a space", u"a\tb\ta\tb", 2, some, 60 + a + space + b},
        {"no tab", u"ab", 0, nullptr, Extent(s.Dc(), u"ab").cx},
    };
    for (const CKwCase& c : cases) {
        // Width and height come packed in one value, the width in the low 16 bits and the height
        // in the high 16.
        DWORD extent =
            GetTabbedTextExtentW(s.Dc(), W(c.m_Text.c_str()), static_cast<int>(c.m_Text.size()), c.m_Count, c.m_Stops);
        EXPECT_EQ(static_cast<int>(extent & 0xFFFF), c.m_Width) << c.m_Name;
        EXPECT_EQ(static_cast<int>(extent >> 16), tm.tmHeight) << c.m_Name;
    }
    EXPECT_EQ(GetTabbedTextExtentA(s.Dc(), "a\tb", 3, 1, one), GetTabbedTextExtentW(s.Dc(), W(u"a\tb"), 3, 1, one));
    EXPECT_EQ(GetTabbedTextExtentW(s.Dc(), nullptr, 2, 0, nullptr), 0u);

    // Drawn: each run where its stop is, counted from the tab origin, and the same pixels as the runs drawn alone.
    SetBkMode(s.Dc(), TRANSPARENT);
    // Stops count from the origin 5 and not from the start 15, so the tab goes to 5 + 30 = 35. The
    // returned width is measured from the start: 35 - 15 + b.
    LONG drawn = TabbedTextOutA(s.Dc(), 15, 2, "a\tb", 3, 1, one, 5);
    EXPECT_EQ(static_cast<int>(drawn & 0xFFFF), 35 - 15 + b);
    CKwTestSurface runs(200, 20);
    SelectObject(runs.Dc(), f);
    SetBkMode(runs.Dc(), TRANSPARENT);
    TextOutW(runs.Dc(), 15, 2, W(u"a"), 1);
    TextOutW(runs.Dc(), 35, 2, W(u"b"), 1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 200; ++x)
            ASSERT_EQ(GetPixel(s.Dc(), x, y), GetPixel(runs.Dc(), x, y)) << x << ", " << y;
    // Two blank surfaces would also have matched pixel by pixel, so ink has to be there.
    EXPECT_NE(Ink(s, 200, 20).right, 0);
    // An origin at the far end of 32 bits (a record read from a file) lays out without overflowing.
    drawn = TabbedTextOutW(s.Dc(), 2147483600, 2, W(u"ab\tcd\tef"), 8, 0, nullptr, 2147483600);
    EXPECT_GT(static_cast<int>(drawn & 0xFFFF), 0);
    // Start and origin lie near opposite ends. Their distance, 4294966600, does not fit a signed
    // 32-bit value, so the search for the next stop needs wider arithmetic.
    drawn = TabbedTextOutW(s.Dc(), -2147483600, 2, W(u"ab\tcd"), 5, 1, one, 2147483000);
    EXPECT_EQ(static_cast<int>(drawn >> 16), tm.tmHeight);
    SelectObject(s.Dc(), GetStockObject(SYSTEM_FONT));
    SelectObject(runs.Dc(), GetStockObject(SYSTEM_FONT));
    DeleteObject(f);
}
