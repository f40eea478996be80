/*
 * Checks how property structs read from a presentation become binary QDX format records, mostly by
 * comparing a record's block bytes with a hex string, low byte first. Builders named Make hand
 * back a loose record that the test must own, while those named Add file the record on the
 * document's working page and return its id. Picture fills and actions mix the two: the record is
 * loose, but the bitmap or string it refers to is already on the page. Unit conversion, colour
 * lookup and pattern brushes are tested without a document.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "QDXTestSupport.h"
#include "engine/QDXDocument.h"
#include "engine/QDXPage.h"
#include "import/ppt/QDXFormatBuilders.h"
#include "records/QDXBitmap.h"
#include "records/QDXFormats.h"
#include "records/QDXStringObject.h"
#include "render/QDXDibSection.h"
#include "render/QDXGdiDraw.h"

namespace {

// A document whose working page takes the records the builders add.
class QDXFormatBuildersTest : public ::testing::Test
{
protected:
    // The Add calls return kQDXNoObject on a document without a working page, so the page is set
    // before a test body runs. m_page is a raw pointer used for lookups; the fixture never deletes
    // it.
    void SetUp() override
    {
        m_page = m_document.NewPage(1);
        m_document.SetCurrentPage(m_page);
        m_document.SetWorkingPage(m_page);
    }

    // Takes ownership of a builder's fresh record, reads its block bytes and frees the record on
    // return. A null record gives an empty vector, so a size of 0 in the tests means that the
    // builder made nothing. A record filed on the page must not be passed here, since it would be
    // deleted under the page.
    template <typename T>
    std::vector<unsigned char> Block(T* aRecord)
    {
        std::unique_ptr<T> owned(aRecord);
        return aRecord != nullptr ? QDXFormatBlockBytes(aRecord) : std::vector<unsigned char>{};
    }
    CQDXIDObject* Object(DWORD aId) { return m_page->GetObjectByID(aId); }

    CQDXDocument m_document;
    CQDXPage* m_page = nullptr;
};

// Writes a DWORD as eight hex digits, low byte first, to match the expected blocks: 0x258 becomes
// 58020000. Ids known only at run time are spliced into expected strings this way.
std::string Hex32(DWORD aValue)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%02x%02x%02x%02x", aValue & 0xFF, (aValue >> 8) & 0xFF, (aValue >> 16) & 0xFF,
                  aValue >> 24);
    return text;
}

TEST(QDXFormatUnitsTest, ConversionsTruncateOrRoundAsTheBlocksNeed)
{
    // One point is 20 twips and the fraction is cut towards zero: -1.51 x 20 = -30.2 gives -30,
    // where a floor would give -31. In the pair below, 0.07 x 20 = 1.4 gives 1.
    EXPECT_EQ(QDXPointsToTwips(1.5f), 30);
    EXPECT_EQ(QDXPointsToTwips(-1.51f), -30);
    EXPECT_FLOAT_EQ(QDXTwipsToPoints(30), 1.5f);
    // Tenths round to the nearest value instead of being cut: 123.4 gives 123 and 123.5 gives 124.
    // The 3-D rotation angles further down round the same way.
    EXPECT_EQ(QDXToTenths(12.34f), 123);
    EXPECT_EQ(QDXToTenths(12.35f), 124);
    EXPECT_EQ(QDXToTenMillionths(0.5f), 5000000);
    int x = 0, y = 0;
    QDXPointsToTwipsPair(2.0f, 0.07f, &x, &y);
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 1);
    int r[4];
    QDXRectPointsToTwips(1, 2, 3, 4, r);
    EXPECT_EQ(std::vector<int>(r, r + 4), (std::vector<int>{20, 40, 60, 80}));
}

// Scheme references resolve through the slide's tables; anything else keeps the colour's low 24 bits.
TEST(QDXFormatUnitsTest, SchemeAndThemeColoursResolveThroughTheContext)
{
    // Red tells which table a colour came from (1 scheme, 2 theme) and blue holds the one-based
    // index, so a wrong table and an index off by one both show up in the result.
    COLORREF scheme[8], theme[16];
    for (int i = 0; i < 8; ++i)
        scheme[i] = RGB(1, 0, i + 1);
    for (int i = 0; i < 16; ++i)
        theme[i] = RGB(2, 0, i + 1);
    const QDXPptColorContext v11{1, 0, 11, scheme, nullptr};
    const QDXPptColorContext v12{1, 0, 12, scheme, theme};
    const QDXPptColorContext noScheme{1, 0, 12, nullptr, theme};
    const QDXPptColorContext noTables{1, 0, 12, nullptr, nullptr};
    // With the first member at 0 the tables are ignored, though both are present, and the colour's
    // own RGB is expected.
    const QDXPptColorContext invalid{0, 0, 12, scheme, theme};
    // Indices are one-based, over 8 scheme entries and 16 theme entries, so 9 and 17 fall outside
    // and leave the colour's own RGB. A missing scheme table sends the lookup to the theme even
    // when the flag is 0. Type 1 is not a reference, so its index has no effect.
    const struct
    {
        DWORD type;
        int index;
        DWORD themeFlag;
        const QDXPptColorContext* context;
        COLORREF expected;
    } cases[] = {
        {2, 3, 0, &v11, RGB(1, 0, 3)},       {2, 3, 1, &v11, RGB(1, 0, 3)}, // version 11: scheme always
        {2, 9, 0, &v11, RGB(9, 9, 9)},       {2, 3, 1, &v12, RGB(2, 0, 3)}, // theme flag above 11: theme
        {2, 14, 1, &v12, RGB(2, 0, 14)},     {2, 3, 0, &v12, RGB(1, 0, 3)},      {2, 12, 0, &noScheme, RGB(2, 0, 12)},
        {2, 17, 0, &noScheme, RGB(9, 9, 9)}, {2, 3, 0, &noTables, RGB(9, 9, 9)}, {2, 3, 0, &invalid, RGB(9, 9, 9)},
        {1, 3, 0, &v12, RGB(9, 9, 9)},       {2, 3, 0, nullptr, RGB(9, 9, 9)},
    };
    for (const auto& c : cases) {
        BYTE out[3];
        // The three output bytes are red, green and blue in that order; the 0x7F in the top byte
        // of the input has no place in them.
        QDXResolveSchemeColor(0x7F000000u | RGB(9, 9, 9), c.type, c.index, c.themeFlag, c.context, out);
        EXPECT_EQ(RGB(out[0], out[1], out[2]), c.expected) << c.type << " " << c.index << " " << c.themeFlag;
    }
}

TEST_F(QDXFormatBuildersTest, LineBlocksOfBothKindsAndTheirArrowHeads)
{
    QDXPptLine solid;
    // In the solid block, 1.5 points become 30 twips (1e00) and transparency 0.25 becomes 25
    // percent (0x19). The two lineEnd values land in reverse order: 5, 6 is stored as 06 05.
    solid.dashStyle = 4, solid.lineStyle = 1, solid.weight = 1.5f, solid.transparency = 0.25f;
    solid.foreColor = RGB(0x11, 0x22, 0x33), solid.backColor = RGB(0x44, 0x55, 0x66);
    solid.beginStyle = 2, solid.beginLength = 3, solid.beginWidth = 1, solid.endStyle = 1;
    solid.lineEnd[0] = 5, solid.lineEnd[1] = 6;
    std::unique_ptr<CQDXStrokeLineFormat> line(QDXMakeLineFormat(solid));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(QDXFormatBlockBytes(line.get()),
              QDXHex("53 000000 00000000 00000000 01 01 04 01 1e00 112233 19 000000 01 06 05"));
    // The arrow heads live in a separate block of six bytes: style, length and width for the
    // beginning, then the same for the end. The length and width of the end were not set and come
    // out as 0.
    const std::array<BYTE, 6> arrows = QDXArrowBlockBytes(*line);
    EXPECT_EQ(std::vector<unsigned char>(arrows.begin(), arrows.end()), QDXHex("02 03 01 01 00 00"));
    // The data length covers both blocks: 28 bytes of line and 6 of arrow heads.
    EXPECT_EQ(line->GetDataLength(), 34u);

    QDXPptLine patterned = solid;
    // Dash style -2 hands the line over to its pattern: the kind byte becomes 2, the dash byte 0,
    // and the pattern number pushes the foreground colour one byte along, with the background
    // after it. With both arrow styles at 1, the byte before the line ends is 0 instead of 1.
    patterned.dashStyle = -2, patterned.pattern = 5, patterned.beginStyle = 1, patterned.weight = 0.5f;
    EXPECT_EQ(Block(QDXMakeLineFormat(patterned)),
              QDXHex("53 000000 00000000 00000000 01 02 00 01 0a00 05 112233 445566 00 06 05"));

    // Line style -2 or 0 makes no record. Dash style -2 is accepted only if a pattern stands in
    // for it, and just -2 counts as no pattern: pattern 0 still makes a line, as does dash style 0
    // without one.
    const struct
    {
        int16_t dash, style, pattern;
        bool made;
    } cases[] = {{1, -2, 1, false}, {1, 0, 1, false}, {-2, 1, -2, false}, {-2, 1, 0, true}, {0, 1, -2, true}};
    for (const auto& c : cases) {
        QDXPptLine l;
        l.dashStyle = c.dash, l.lineStyle = c.style, l.pattern = c.pattern;
        std::unique_ptr<CQDXStrokeLineFormat> made(QDXMakeLineFormat(l));
        EXPECT_EQ(made != nullptr, c.made) << c.dash << " " << c.style << " " << c.pattern;
        if (made) {
            // Arrow styles left at their defaults give no arrow block at all, so a reader of the
            // record has to expect null here.
            EXPECT_EQ(made->GetArrowHeads(), nullptr);
        }
    }
}

TEST_F(QDXFormatBuildersTest, FillBlocksByKind)
{
    // Index 3 picks the third entry, so the block carries 01 02 03 and the 9, 9, 9 held in the
    // fill's own colour is passed over.
    COLORREF scheme[8] = {0, 0, RGB(1, 2, 3)};
    const QDXPptColorContext context{1, 0, 11, scheme, nullptr};
    QDXPptFill solid;
    solid.type = 1, solid.transparency = 0.5f, solid.solidTransparency = 0.25f;
    solid.color.type = 2, solid.color.index = 3, solid.color.rgb = RGB(9, 9, 9);
    // The general transparency is stored as a float at offset 16 (0.5 is 0000003f), but the solid
    // colour's transparency as a whole percentage behind the colour (0.25 is 0x19 = 25).
    EXPECT_EQ(Block(QDXMakeFillFormat(solid, &context, &m_document)),
              QDXHex("52 000000 00000000 00000000 01 000000 0000003f 010203 19 00000000 00000000 00000000 00000000"));

    QDXPptFill pattern;
    pattern.type = 2, pattern.pattern = 48, pattern.foreColor = RGB(255, 0, 0), pattern.backColor = RGB(0, 0, 255);
    // In this kind the bytes from offset 20 are the pattern number (48 is 0x30), then foreground
    // and background, each red first. The block stays 40 bytes long whatever the kind, with zeros
    // filling the rest.
    EXPECT_EQ(Block(QDXMakeFillFormat(pattern, &context, &m_document)),
              QDXHex("52 000000 00000000 00000000 02 000000 00000000 30 ff0000 0000ff 00 00000000 00000000 00000000"));

    QDXPptFill gradient;
    gradient.type = 3;
    QDXPptGradient& g = gradient.gradient;
    g.colorType = 2, g.style = 1, g.variant = 3, g.pptxByte = 7, g.shading = 2, g.pathKind = 5, g.angle = 90;
    // The two equal stops at 50 are not merged: the block counts 4, and the stops are kept outside
    // it as 4 x 8 = 32 bytes. The angle 90 is stored as a float, 0000b442.
    g.stops = {{0, 255, 0, 0, 255}, {50, 0, 0, 255, 255}, {50, 0, 0, 255, 255}, {100, 255, 0, 0, 255}};
    std::unique_ptr<CQDXFillFormat> fill(QDXMakeFillFormat(gradient, &context, &m_document));
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(
        QDXFormatBlockBytes(fill.get()),
        QDXHex("52 000000 00000000 00000000 03 000000 00000000 02 01 03 07 02 05 0000 0000b442 04000000 00000000"));
    // The record keeps its own copy of the stops.
    g.stops[0].red = 1;
    ASSERT_EQ(fill->GetStops().m_nLength, 32u);
    // Red is byte 4 of an 8-byte stop, so this reads the first stop's red, still 255 after the
    // source was changed to 1.
    EXPECT_EQ(fill->GetStops().m_pData[4], 255);

    // These kinds make no record, so the caller gets null rather than an empty block.
    for (int16_t kind : {int16_t(-2), int16_t(0), int16_t(7)}) {
        QDXPptFill none;
        none.type = kind;
        EXPECT_EQ(Block(QDXMakeFillFormat(none, &context, &m_document)), std::vector<unsigned char>{}) << kind;
    }
    QDXPptFill background;
    background.type = 5;
    EXPECT_EQ(Block(QDXMakeFillFormat(background, &context, &m_document)).size(), 40u);
}

// A picture fill first files its stream as a bitmap record and keeps that record's id at 20.
TEST_F(QDXFormatBuildersTest, PictureFillsFileTheirStreamBitmapFirst)
{
    QDXPptFill fill;
    fill.type = 6;
    QDXPptPicture& p = fill.picture;
    // The stated dibSize and the stream length are kept apart: 64 goes into the bitmap's header as
    // 40000000, while the data stored with it is the 7 bytes of the stream.
    p.width = 3, p.height = 2, p.imageKind = 2, p.dibSize = 64, p.hasStream = 1;
    p.stream = {0x89, 'P', 'N', 'G', 1, 2, 3};
    std::unique_ptr<CQDXFillFormat> record(QDXMakeFillFormat(fill, nullptr, &m_document));
    ASSERT_NE(record, nullptr);
    // Building the fill writes to its input: the first cache word becomes 1 and the second takes
    // the id of the bitmap just filed, the same id that the fill block refers to.
    EXPECT_EQ(p.cache[0], 1u);
    const DWORD id = p.cache[1];
    EXPECT_EQ(QDXFormatBlockBytes(record.get()), QDXHex("52 000000 00000000 00000000 06 000000 00000000" + Hex32(id) +
                                                        "00000000 00000000 00000000 00000000"));
    auto* bitmap = dynamic_cast<CQDXBitmap*>(Object(id));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(QDXFormatBlockBytes(bitmap),
              QDXHex("22 000000 00000000 00000000 0300 0200 08 09 0000 00000000 00000000 40000000 00000000"));
    EXPECT_EQ(bitmap->GetPixels().m_nLength, 7u);

    QDXPptPicture jpeg = p;
    jpeg.imageKind = 1;
    std::unique_ptr<CQDXBitmap> j(QDXMakeBitmap(jpeg));
    ASSERT_NE(j, nullptr);
    // The image kind decides bytes 16 and 17 of the bitmap block: kind 2 gave 08 09 above, kind 1
    // gives 24 and 8. Kind 3 and an empty stream make no bitmap.
    EXPECT_EQ(QDXFormatBlockBytes(j.get())[16], 24);
    EXPECT_EQ(QDXFormatBlockBytes(j.get())[17], 8);
    jpeg.imageKind = 3;
    EXPECT_EQ(std::unique_ptr<CQDXBitmap>(QDXMakeBitmap(jpeg)), nullptr);
    jpeg.imageKind = 1, jpeg.stream.clear();
    EXPECT_EQ(std::unique_ptr<CQDXBitmap>(QDXMakeBitmap(jpeg)), nullptr);

    // A picture without a bitmap makes no fill, and says so in its first word.
    QDXPptFill empty;
    empty.type = 4;
    // The word starts at 1 as if a bitmap had been filed earlier; the failed attempt has to put it
    // back to 0, or a later reader would trust a stale id.
    empty.picture.cache[0] = 1;
    EXPECT_EQ(std::unique_ptr<CQDXFillFormat>(QDXMakeFillFormat(empty, nullptr, &m_document)), nullptr);
    EXPECT_EQ(empty.picture.cache[0], 0u);
}

// A DIB's header and palette are 40 + entries x 4; bits that would lie past its size make no bitmap.
TEST_F(QDXFormatBuildersTest, DibPicturesBecomeBitmapsWithinTheirSize)
{
    QDXPptPicture p;
    p.width = 2, p.height = 2, p.bitDepth = 1;
    // 40 bytes of header, two palette entries of 4 bytes for 1 bit per pixel, and two rows of
    // bits. A row of 2 pixels needs one byte but is padded to 4, so the bits take 8 and the total
    // is 56.
    p.dib.assign(40 + 8 + 8, 0);
    const DWORD header[] = {40, 2, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(p.dib.data(), header, 40);
    p.dib[4 + 0] = 2, p.dib[8] = 2, p.dib[12] = 1, p.dib[14] = 1;
    p.dib[44] = 0xFF, p.dib[45] = 0xFF, p.dib[46] = 0xFF;
    // The bits start at 40 + 8 = 48 and the second row at 52. The leftmost pixel is the top bit,
    // so 0x80 sets the first pixel of its row and 0x40 the second.
    p.dib[48] = 0x80, p.dib[52] = 0x40;
    p.dibSize = int32_t(p.dib.size());
    const DWORD id = QDXAddPictureBitmap(p, &m_document);
    ASSERT_NE(id, kQDXNoObject);
    EXPECT_EQ(p.cache[1], id);
    auto* bitmap = dynamic_cast<CQDXBitmap*>(Object(id));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetHeader().width, 2);
    EXPECT_EQ(bitmap->GetHeader().bitsPerPixel, 1);

    // One byte less, 55 of the 56 needed, cuts into the last row and the picture is refused, which
    // also clears the cache word set by the earlier success. The check has to hold against the
    // buffer's real length too, as the 4096 below shows.
    p.dibSize -= 1;
    EXPECT_EQ(QDXAddPictureBitmap(p, &m_document), kQDXNoObject);
    EXPECT_EQ(p.cache[0], 0u);
    p.dibSize = 4096; // claims more than it holds
    EXPECT_EQ(QDXAddPictureBitmap(p, &m_document), kQDXNoObject);
}

TEST_F(QDXFormatBuildersTest, ShadowAndThreeDBlocks)
{
    QDXPptShadow shadow;
    shadow.type = 2, shadow.transparency = 0.5f, shadow.obscured = 1, shadow.color = RGB(0x10, 0x20, 0x30);
    shadow.offsetX = 3, shadow.offsetY = -1.5f;
    // Transparency is a percentage (0x32 = 50) and the offsets are signed 16-bit twips: 3 points
    // are 60 (3c00) and -1.5 points are -30 (e2ff).
    EXPECT_EQ(Block(QDXMakeShadowFormat(shadow)), QDXHex("56 000000 00000000 00000000 02 32 01 102030 3c00 e2ff 0000"));
    for (int16_t type : {int16_t(-2), int16_t(-1), int16_t(0), int16_t(21)}) {
        shadow.type = type;
        EXPECT_EQ(Block(QDXMakeShadowFormat(shadow)).size(), 0u) << type;
    }
    // Type 20 still makes a record, where 21 above does not.
    shadow.type = 20;
    EXPECT_EQ(Block(QDXMakeShadowFormat(shadow)).size(), 24u);

    QDXPptThreeD d;
    // Depth, bevel and contour measures are stored in twips plus 600, so a depth of 0 reads
    // 58020000 and a bevel inset of 6 gives 120 + 600 = 720 (d0020000). The four sizes are plain
    // twips without the 600. Angles are tenths of a degree, rounded: 350.06 becomes 3501 (ad0d).
    d.preset = 1, d.depth = 0, d.rotationX = 12.34f, d.rotationY = 350.06f, d.rotationZ = 45;
    d.lightingDirection = 2, d.lightingSoftness = 3, d.material = 4, d.extrusionColorType = 1;
    d.extrusionDirection = 5, d.extrusionColor = RGB(0xAA, 0xBB, 0xCC), d.perspective = 1;
    d.sizes[0] = 1, d.sizes[1] = 2, d.sizes[2] = 3, d.sizes[3] = 4;
    d.version = 12, d.camera = 7, d.bevelTopType = 3, d.bevelTopInset = 6, d.bevelTopDepth = 1;
    d.bevelBottomType = 2, d.bevelBottomInset = 0, d.bevelBottomDepth = 0.5f, d.contourWidth = 2;
    d.contourColor = RGB(1, 2, 3), d.presetLighting = 15, d.lightAngle = 0;
    EXPECT_EQ(Block(QDXMakeThreeDFormat(d)), QDXHex("57 000000 00000000 00000000 01 000000 58020000 00000000 00000000"
                                                    "7b00 ad0d 02 03 04 01 05 aabbcc 01 000000"
                                                    "14000000 28000000 3c000000 50000000 0c 00 c201 07 03 0000"
                                                    "d0020000 6c020000 02 000000 58020000 62020000 80020000"
                                                    "010203 00 0f000000 0000 0000"));
    // The depth keeps the 16-bit twips, sign-extended, before the 600 is added.
    d.depth = -1;
    // -1 point is -20 twips, and -20 + 600 = 580 = 0x244, whose low byte is 0x44.
    EXPECT_EQ(Block(QDXMakeThreeDFormat(d))[16], 0x44); // 580
    d.depth = 2000;
    const std::vector<unsigned char> wide = Block(QDXMakeThreeDFormat(d));
    // 2000 points are 40000 twips, which wrap to 40000 - 65536 = -25536 in 16 bits. Adding the 600
    // before the narrowing would give the same low 16 bits, but the upper half would depend on
    // where the sign is extended.
    EXPECT_EQ(std::vector<unsigned char>(wide.begin() + 16, wide.begin() + 20), QDXHex(Hex32(DWORD(-25536 + 600))));
    for (int16_t preset : {int16_t(-2), int16_t(0), int16_t(21)}) {
        d.preset = preset;
        EXPECT_EQ(Block(QDXMakeThreeDFormat(d)).size(), 0u) << preset;
    }
}

TEST_F(QDXFormatBuildersTest, ActionBlocksFileTheirAddressesAsStrings)
{
    QDXPptActionPair pair;
    pair.click.action = 7, pair.click.address = u"http://a", pair.click.flag = 1;
    std::unique_ptr<CQDXActionSettings> actions(QDXMakeActionSettings(pair, &m_document));
    ASSERT_NE(actions, nullptr);
    // The action record holds the id of a string record filed on the page, not the text, so the
    // address is checked by looking that id up.
    const DWORD text = actions->GetHeader()->click.hyperlinkId;
    auto* string = dynamic_cast<CQDXStringObject*>(Object(text));
    ASSERT_NE(string, nullptr);
    // The string block counts characters, 8 here, while its text is UTF-16 and takes 16 bytes, the
    // length compared next.
    EXPECT_EQ(QDXFormatBlockBytes(string), QDXHex("30 000000 00000000 00000000 01000000 08000000"));
    EXPECT_EQ(std::memcmp(string->GetText().m_pData, u"http://a", 16), 0);
    EXPECT_EQ(QDXFormatBlockBytes(actions.get()),
              QDXHex("54 000000 00000000 00000000 07 000000" + Hex32(text) +
                     "02 000000 00000000 00000000 00000000 00000000"
                     "ff 000000 00000000 00 000000 00000000 00000000 00000000 00000000"));

    // A slide jump without an address (code 14) keeps -1 for the string and its slide index.
    QDXPptActionPair jump;
    // Action -2 is stored as ff with 0 for the string, unlike the jump's -1. One half with an
    // action is enough for a record; with both actions at 0, as in the last case, none is made.
    jump.click.action = -2, jump.over.action = 14, jump.over.slideIndex = 2;
    EXPECT_EQ(Block(QDXMakeActionSettings(jump, &m_document)),
              QDXHex("54 000000 00000000 00000000 ff 000000 00000000 00 000000 00000000 00000000 00000000 00000000"
                     "0e 000000 ffffffff 00 000000 02000000 00000000 00000000 00000000"));
    QDXPptActionPair none;
    none.click.action = 0, none.over.action = 0;
    EXPECT_EQ(Block(QDXMakeActionSettings(none, &m_document)).size(), 0u);
}

TEST_F(QDXFormatBuildersTest, AnimationBlocksForTextShapesAndCharts)
{
    QDXPptAnimationSettings a;
    // The advance time is cut to whole seconds before it becomes milliseconds: 2.9 gives 2000
    // (d0070000), not 2900. The three play flags set below share one byte, 0x15, with one bit
    // each.
    a.order = 2, a.advanceMode = 1, a.advanceTime = 2.9f, a.entryEffect = 257, a.afterEffect = 1;
    a.dimColor = RGB(0x40, 0x50, 0x60), a.textLevelEffect = 3, a.textUnitEffect = 1, a.animateTextInReverse = 1;
    a.animateBackground = 1, a.chartUnitEffect = 6, a.play.playOnEntry = 1, a.play.loopUntilStopped = 1;
    a.play.hideWhileNotPlaying = 1;
    EXPECT_EQ(Block(QDXMakeAnimationSettings(a, true, false)),
              QDXHex("55 000000 00000000 00000000 02000000 01 000000 d0070000 0101 0000 00 000000 ffffffff"
                     "15 01 405060 03 01 01 01 000000"));
    // For a chart, the chart unit effect 6 takes the byte that held the text level effect 3, and
    // the unit, reverse and background bytes are 0 even though the settings carry values for them.
    EXPECT_EQ(Block(QDXMakeAnimationSettings(a, false, true)),
              QDXHex("55 000000 00000000 00000000 02000000 01 000000 d0070000 0101 0000 00 000000 ffffffff"
                     "15 01 405060 06 00 00 00 000000"));
    // Entry effect 256 makes no record, whatever the other settings say; 257 above does.
    a.entryEffect = 256;
    EXPECT_EQ(Block(QDXMakeAnimationSettings(a, true, false)).size(), 0u);
}

// Equal records are shared on the page; without a working page nothing is added and nothing leaks.
TEST_F(QDXFormatBuildersTest, AddedRecordsAreSharedAndNeedAWorkingPage)
{
    QDXPptShadow shadow;
    shadow.type = 3;
    // The second call with equal content returns the first id, so an id does not stand for a
    // single call. Changing only the type is enough to get a record of its own.
    const DWORD first = QDXAddShadowFormat(shadow, &m_document);
    ASSERT_NE(first, kQDXNoObject);
    EXPECT_EQ(QDXAddShadowFormat(shadow, &m_document), first);
    shadow.type = 4;
    EXPECT_NE(QDXAddShadowFormat(shadow, &m_document), first);
    const BYTE bytes[] = {1, 2, 3};
    EXPECT_NE(QDXAddRawData(bytes, 3, &m_document), kQDXNoObject);
    EXPECT_EQ(QDXAddRawData(bytes, 0, &m_document), kQDXNoObject);
    // The same three bytes that pass as raw data are refused as media data, so that call looks at
    // more than the length.
    EXPECT_EQ(QDXAddMediaData(bytes, 3, &m_document), kQDXNoObject);
    EXPECT_NE(QDXAddStringObject(u"x", &m_document), kQDXNoObject);

    CQDXDocument pageless;
    EXPECT_EQ(QDXAddShadowFormat(shadow, &pageless), kQDXNoObject);
    // Line style 0 or -2 would be refused in any case; with style 1 the missing page or null
    // document is what stops the record.
    QDXPptLine line;
    line.dashStyle = 1, line.lineStyle = 1;
    EXPECT_EQ(QDXAddLineFormat(line, &pageless), kQDXNoObject);
    EXPECT_EQ(QDXAddLineFormat(line, nullptr), kQDXNoObject);
}

// Every pixel of every one of the 48 fill patterns: a set bit shows the background colour.
TEST(QDXPatternBrushTest, FortyEightPatternsRowByRow)
{
    // One string per pattern, number n at index n - 1, and one byte per row from the top.
    static const char* const kRows[48] = {
        "7F FF FF FF F7 FF FF FF", "7F FF F7 FF 7F FF F7 FF", "77 FF DD FF 77 FF DD FF", "DD 77 DD 77 DD 77 DD 77",
        "55 BB 55 EE 55 BB 55 EE", "55 EA 55 AA 55 AA 57 AA", "55 AA 55 AA 55 AA 55 AA", "22 55 88 55 22 55 88 55",
        "22 88 22 88 22 88 22 88", "88 00 22 00 88 00 22 00", "80 00 08 00 80 00 08 00", "80 00 00 00 08 00 00 00",
        "00 00 FF FF 00 00 FF FF", "33 33 33 33 33 33 33 33", "33 99 CC 66 33 99 CC 6E", "CC 99 33 66 CC 99 33 66",
        "33 33 CC CC 33 33 CC CC", "7D BB D5 EE 75 BB 57 EF", "00 FF FF FF 00 FF FF FF", "77 77 77 77 77 77 77 77",
        "77 BB DD EE 77 BB DD EE", "77 EE DD BB 77 EE DD BB", "00 77 77 77 00 77 77 77", "77 FF DD FF 77 FF DD FF",
        "1F 8F C7 E3 F1 F8 7C 3E", "F8 F1 E3 C7 8F 1F 3E 7C", "EE DD BB 77 FF FF FF FF", "77 BB DD EE FF FF FF FF",
        "55 55 55 55 55 55 55 55", "00 FF 00 FF 00 FF 00 FF", "F7 F7 F7 F7 7F 7F 7F 7F", "F0 FF FF FF 0F FF FF FF",
        "3F 39 C9 CF FC 9C 93 F3", "00 7F 7F 7F 7F 7F 7F 7F", "00 FE FE FE 00 EF EF EF", "0F 0F 0F 0F F0 F0 F0 F0",
        "7F FB BF F7 FE DF FD EF", "CF B7 7B FC CF B7 7B FC", "EF C7 83 01 83 C7 EF FF", "DF BF 7F FE FC 7B B7 CF",
        "7F BE DD EB F7 EB DD BE", "55 AA 55 AA F0 F0 F0 F0", "88 76 70 70 88 67 07 07", "7D BB D5 EE 75 BB 57 EF",
        "55 FF 7F FF 7F FF 7F FF", "DF BF DF FF FB FD FB FF", "3F DE ED F3 FC 7F BF BF", "F3 6D 9F FF F3 6D 9F FF",
    };
    // A memory device context compatible with the screen, so the test draws without a window. It
    // is shared by the canvases of all 48 rounds and deleted after the last of them is gone.
    HDC screen = CreateCompatibleDC(nullptr);
    for (int n = 1; n <= 48; ++n) {
        const std::vector<unsigned char> rows = QDXHex(kRows[n - 1]);
        ASSERT_EQ(rows.size(), 8u);
        CQDXDibSection canvas(screen);
        canvas.QDXCreateDibSection(8, 8);
        HBRUSH brush = QDXCreatePatternBrush(n);
        ASSERT_NE(brush, nullptr) << n;
        // A monochrome brush has no colours of its own: GDI paints its 0 bits in the text colour
        // and its 1 bits in the background colour of the target, so both must be set before
        // FillRect.
        SetTextColor(canvas.GetDC(), RGB(255, 0, 0));
        SetBkColor(canvas.GetDC(), RGB(0, 0, 255));
        RECT all{0, 0, 8, 8};
        FillRect(canvas.GetDC(), &all, brush);
        DeleteObject(brush);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Pixels are 0xRRGGBB once the unused top byte is masked off, so the blue
                // background reads 0x0000FF and the red text colour 0xFF0000. Bit 7 of a row is
                // its leftmost pixel, hence the shift by 7 - x.
                const DWORD p = canvas.GetBits()[y * 8 + x] & 0xFFFFFFu;
                const bool set = (rows[size_t(y)] >> (7 - x)) & 1;
                EXPECT_EQ(p, set ? 0x0000FFu : 0xFF0000u) << "pattern " << n << " row " << y << " x " << x;
            }
        }
    }
    // Numbers run from 1 to 48; the neighbours on both sides give null instead of wrapping or
    // being clamped.
    EXPECT_EQ(QDXCreatePatternBrush(0), nullptr);
    EXPECT_EQ(QDXCreatePatternBrush(49), nullptr);
    DeleteDC(screen);
}

} // namespace
