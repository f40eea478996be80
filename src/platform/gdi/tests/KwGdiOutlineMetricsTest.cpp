// Outline metrics and ABC widths of the drawing layer's faces: what the metafile converters realise fonts with.
#include <gtest/gtest.h>

#include <cstring>

#include "KwGdiDc.h"
#include "KwGdiFonts.h"
#include "KwGdiObjects.h"
#include "KwGdiText.h"

namespace {
// Owns a memory DC with one font selected into it for the object's lifetime, so a test can query
// metrics through Dc() and leave the clean-up to the destructor.
class CKwFontDc
{
public:
    CKwFontDc(const char* aFace, int aHeight, int aWeight, BYTE aCharset = ANSI_CHARSET)
        : m_dc(CreateCompatibleDC(nullptr))
    {
        LOGFONTA font{};
        // A negative height asks for the character height without internal leading; a positive one
        // would mean the whole cell.
        font.lfHeight = aHeight;
        font.lfWeight = aWeight;
        font.lfCharSet = aCharset;
        std::snprintf(font.lfFaceName, sizeof(font.lfFaceName), "%s", aFace);
        m_font = CreateFontIndirectA(&font);
        // The DC's previous font is kept because the destructor has to put it back.
        m_old = SelectObject(m_dc, m_font);
    }
    ~CKwFontDc()
    {
        // The order matters: GDI does not delete a font that is still selected into a DC, so the
        // old one goes back first.
        SelectObject(m_dc, m_old);
        DeleteObject(m_font);
        DeleteDC(m_dc);
    }
    HDC Dc() const { return m_dc; }

private:
    HDC m_dc;
    HFONT m_font;
    HGDIOBJ m_old;
};
} // namespace

TEST(KwGdiOutlineMetricsTest, TableFacesHaveThemOthersNot)
{
    const struct
    {
        const char* face;
        int weight;
        BYTE charset;
        bool outline;
        bool bold;
    } cases[] = {
        {"Arial", 400, ANSI_CHARSET, true, false},
        {"Arial", 700, ANSI_CHARSET, true, true},
        {"Times New Roman", 400, ANSI_CHARSET, true, false},
        {"Courier New", 700, ANSI_CHARSET, true, true},
        {"No Such Face", 400, ANSI_CHARSET, false, false},
        {"No Such Face", 400, GB2312_CHARSET, true, false}, // a CJK set is drawn with the CJK face
        {"SimSun", 700, GB2312_CHARSET, true, true}, // made bold by the layer
    };
    for (const auto& c : cases) {
        CKwFontDc dc(c.face, -20, c.weight, c.charset);
        UINT size = GetOutlineTextMetricsA(dc.Dc(), 0, nullptr);
        // Stops the test on a mismatch, so size - 1 below is never computed from zero, which would
        // wrap around.
        ASSERT_EQ(size != 0, c.outline) << c.face;
        if (!c.outline)
            continue;
        // The size is exactly the structure's, with no strings after it, so the local m can take
        // the whole answer.
        EXPECT_EQ(size, sizeof(OUTLINETEXTMETRICA));
        OUTLINETEXTMETRICA m{};
        // A buffer one byte short is refused with 0, not filled in part.
        EXPECT_EQ(GetOutlineTextMetricsA(dc.Dc(), size - 1, &m), 0u);
        ASSERT_EQ(GetOutlineTextMetricsA(dc.Dc(), size, &m), size);
        EXPECT_EQ((m.otmfsSelection & 0x20) != 0, c.bold) << c.face << " " << c.weight;
        EXPECT_GT(m.otmEMSquare, 0u);
        TEXTMETRICA t{};
        ASSERT_TRUE(GetTextMetricsA(dc.Dc(), &t));
        EXPECT_EQ(m.otmTextMetrics.tmAscent, t.tmAscent);
        EXPECT_EQ(m.otmAscent, t.tmAscent);
    }
}

TEST(KwGdiOutlineMetricsTest, AbcWidthsAddUpToTheAdvances)
{
    CKwFontDc dc("Arial", -40, 400);
    ABC abc[3] = {};
    // The range includes both ends: 'W' to 'Y' fills three entries.
    ASSERT_TRUE(GetCharABCWidthsW(dc.Dc(), 'W', 'Y', abc));
    for (int i = 0; i < 3; ++i) {
        const WCHAR c = WCHAR('W' + i);
        SIZE extent{};
        ASSERT_TRUE(GetTextExtentPoint32W(dc.Dc(), &c, 1, &extent));
        // abcB is unsigned while abcA and abcC may be negative, so the cast keeps the sum signed:
        // -1 + 38 - 1 gives 36.
        EXPECT_EQ(abc[i].abcA + int(abc[i].abcB) + abc[i].abcC, extent.cx) << char(c);
        EXPECT_GT(abc[i].abcB, 0u);
    }
    ABC space{};
    ASSERT_TRUE(GetCharABCWidthsW(dc.Dc(), ' ', ' ', &space));
    EXPECT_EQ(space.abcB, 0u);
    // A range that runs backwards fails, as does a null output array.
    EXPECT_FALSE(GetCharABCWidthsW(dc.Dc(), 'Y', 'W', abc));
    EXPECT_FALSE(GetCharABCWidthsW(dc.Dc(), 'W', 'W', nullptr));
}
