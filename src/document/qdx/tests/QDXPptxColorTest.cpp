/*
 * Turns small XML colour fragments into red, green, blue and alpha and compares them with known
 * results, and checks the number parsing and HSL conversion on their own. Each fixture test gets a
 * fresh context holding the theme's colour scheme; Read() parses a fragment in memory and resolves
 * its root element against that context. Names such as tx1 pass through the scheme's colour map
 * first, which counts only while the scheme is marked valid.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/QDXMemArchive.h"
#include "import/pptx/QDXPptxColor.h"
#include "import/pptx/QDXXmlDom.h"

namespace {

class CQDXPptxColorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_context = QDXNewPptxContext();
        std::strcpy(m_context->m_szPackage, "C:\\deck.pptx");
        // Must not be empty: with a blank slide path the reader refuses a colour it can otherwise
        // read, as the theme test checks at its end.
        std::strcpy(m_context->m_szSlidePath, "C:\\u\\ppt\\slides\\slide1.xml");
    }
    void TearDown() override { QDXFreePptxContext(m_context); }

    QDXPptxColorValue Read(const std::string& aXml)
    {
        CXMLDocument doc;
        CQDXMemArchive archive(aXml.data(), DWORD(aXml.size()), false);
        EXPECT_EQ(QDXParseXmlStream(&archive, &doc), 0) << aXml;
        // Starts from odd values, so a channel the reader leaves untouched shows up in the
        // comparison.
        QDXPptxColorValue color{1, 2, 3, 4};
        EXPECT_TRUE(QDXReadPptxColor(&color, doc.m_pRoot, m_context)) << aXml;
        return color;
    }
    void UseUsualMap()
    {
        // Without this flag mapped names fail to resolve and come out black, even with the map
        // filled.
        m_context->m_pScheme->m_bValid = 1;
        (*m_context->m_pScheme->m_pColorMap) = {
            {"tx1", "dk1"}, {"bg1", "lt1"}, {"tx2", "dk2"}, {"bg2", "lt2"}, {"hlink", "hlink"}};
    }

    QDXPptxContext* m_context = nullptr;
};

std::string Hex(const QDXPptxColorValue& aColor)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02X%02X%02X/%d", aColor.red, aColor.green, aColor.blue, aColor.alpha);
    return text;
}

} // namespace

TEST_F(CQDXPptxColorTest, ColourElementsResolveWithTheirModifiers)
{
    UseUsualMap();
    m_context->m_pScheme->dk1 = 0x00302010; // COLORREF: red 10, green 20, blue 30
    // Percentages are in thousandths, so 50000 is half: alpha 0.5 x 255 = 127.5 is cut to 127, and
    // shade turns FF8040 into 7F4020. Hue is in 60000ths of a degree: 7200000 is 120 degrees, pure
    // green. Results out of range are held at the ends, so a huge lum gives white and a negative
    // alpha gives 0.
    struct Case
    {
        const char* xml;
        const char* want;
    } cases[] = {
        {"<srgbClr val=\"FF0000\"><alpha val=\"50000\"/></srgbClr>", "FF0000/127"},
        {"<srgbClr val=\"336699\"/>", "336699/255"},
        {"<schemeClr val=\"accent2\"/>", "C6514A/255"},
        // Three quarters of accent2's luminance (about 53.3 % to 40 %).
        {"<schemeClr val=\"accent2\"><lumMod val=\"75000\"/></schemeClr>", "9B3630/255"},
        {"<schemeClr val=\"tx1\"/>", "102030/255"},
        {"<schemeClr val=\"bg1\"/>", "FFFFFF/255"},
        {"<schemeClr val=\"hlink\"/>", "7474FF/255"},
        {"<schemeClr val=\"phClr\"/>", "000000/255"},
        {"<prstClr val=\"white\"/>", "000000/255"},
        {"<sysClr val=\"window\" lastClr=\"FFFFFF\"/>", "000000/255"},
        {"<srgbClr val=\"000000\"><tint val=\"50000\"/></srgbClr>", "7F7F7F/255"},
        {"<srgbClr val=\"FF8040\"><shade val=\"50000\"/></srgbClr>", "7F4020/255"},
        {"<srgbClr val=\"FF0000\"><hue val=\"7200000\"/></srgbClr>", "00FF00/255"},
        {"<srgbClr val=\"FF0000\"><sat val=\"0\"/></srgbClr>", "7F7F7F/255"},
        {"<srgbClr val=\"FF0000\"><lum val=\"999999999\"/></srgbClr>", "FFFFFF/255"},
        {"<srgbClr val=\"FF0000\"><lumMod val=\"-2147483648\"/><alpha val=\"-5\"/></srgbClr>", "000000/0"},
        {"<srgbClr val=\"FF0000\"><unknown val=\"1\"/></srgbClr>", "FF0000/255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hex(Read(c.xml)), c.want) << c.xml;
}

TEST_F(CQDXPptxColorTest, MappedNamesNeedAReadThemeWhileSlotsDoNot)
{
    // Map present but the theme not read: the valid flag is clear.
    (*m_context->m_pScheme->m_pColorMap)["bg1"] = "lt1";
    EXPECT_EQ(Hex(Read("<schemeClr val=\"bg1\"/>")), "000000/255");
    // lt1 is itself a slot of the scheme, so it needs neither the map nor the flag.
    EXPECT_EQ(Hex(Read("<schemeClr val=\"lt1\"/>")), "FFFFFF/255");
    COLORREF color = 7;
    EXPECT_FALSE(QDXGetThemeColorByName(&color, m_context->m_pScheme, "bg1"));
    m_context->m_pScheme->m_bValid = 1;
    EXPECT_TRUE(QDXGetThemeColorByName(&color, m_context->m_pScheme, "bg1"));
    EXPECT_EQ(color, 0x00FFFFFFu);
    // Keys are case-sensitive; a name the map lacks fails.
    EXPECT_FALSE(QDXGetThemeColorByName(&color, m_context->m_pScheme, "BG1"));
    EXPECT_FALSE(QDXGetThemeColorByName(&color, m_context->m_pScheme, nullptr));

    QDXPptxColorValue value{};
    EXPECT_FALSE(QDXReadPptxColor(&value, nullptr, m_context));
    m_context->m_szSlidePath[0] = 0;
    CXMLDocument doc;
    std::string xml = "<srgbClr val=\"FF0000\"/>";
    CQDXMemArchive archive(xml.data(), DWORD(xml.size()), false);
    ASSERT_EQ(QDXParseXmlStream(&archive, &doc), 0);
    EXPECT_FALSE(QDXReadPptxColor(&value, doc.m_pRoot, m_context));
}

TEST(QDXPptxNumberTest, NumbersAndHslRoundTrips)
{
    // Parsing skips leading blanks, takes a sign and stops at the first character that is no digit
    // in its base, so FF0000 is 0 in decimal. Values too large for an int stick at INT_MAX or
    // INT_MIN.
    struct Number
    {
        const char* text;
        int decimal;
        int hex;
    } numbers[] = {{"75000", 75000, 0x75000},
                   {"  -12x", -12, -0x12},
                   {"FF0000", 0, 0xFF0000},
                   {"", 0, 0},
                   {"+7", 7, 7},
                   {"99999999999", INT_MAX, INT_MAX},
                   {"-99999999999", INT_MIN, INT_MIN}};
    for (const Number& n : numbers) {
        EXPECT_EQ(QDXParseDecimal(n.text), n.decimal) << n.text;
        EXPECT_EQ(QDXParseHex(n.text), n.hex) << n.text;
    }
    EXPECT_EQ(QDXParseDecimal(nullptr), 0);

    struct Hsl
    {
        BYTE r, g, b;
        // Hue in degrees, saturation and lightness in percent. For 255, 0, 128 the hue is 360 - 60
        // x 128 / 255, about 329.9; black and white have hue and saturation 0.
        float h, s, l;
    } hsl[] = {{255, 0, 0, 0, 100, 50},    {0, 255, 0, 120, 100, 50}, {0, 0, 255, 240, 100, 50},
               {255, 255, 255, 0, 0, 100}, {0, 0, 0, 0, 0, 0},        {255, 0, 128, 329.9f, 100, 50}};
    for (const Hsl& c : hsl) {
        float h, s, l;
        QDXRgbBytesToHsl(c.r, c.g, c.b, h, s, l);
        EXPECT_NEAR(h, c.h, 0.1f);
        EXPECT_NEAR(s, c.s, 0.1f);
        EXPECT_NEAR(l, c.l, 0.1f);
        BYTE r, g, b;
        QDXHslToRgb(h, s, l, r, g, b);
        // One step of difference is allowed, as the way back to bytes goes through floating point.
        EXPECT_NEAR(r, c.r, 1);
        EXPECT_NEAR(g, c.g, 1);
        EXPECT_NEAR(b, c.b, 1);
    }
}
