#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "KwGdiDc.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwTestFolders.h"
#include "KwTestGolden.h"
#include "KwTestTool.h"
#include "QDXTestPage.h"
#include "QDXTestSupport.h"
#include "render/QDXDibSection.h"
#include "render/QDXGdiDraw.h"
#include "util/QDXJpgxImage.h"
#include "util/QDXPngImage.h"

namespace {

// A shape that only counts its draws.
class CountingShape : public CQDXShape
{
public:
    void Draw(void*, int, int) override { ++draws; }
    void DrawTextBox(void*) override { ++texts; }
    int draws = 0;
    int texts = 0;
};

class QDXShapeDrawTest : public CQDXTestFolder
{
protected:
    void SetUp() override
    {
        CQDXTestFolder::SetUp();
        m_screen = CreateCompatibleDC(nullptr);
    }
    void TearDown() override
    {
        m_canvas.reset();
        DeleteDC(m_screen);
        CQDXTestFolder::TearDown();
    }
    // A white canvas with grey bands every 40 pixels, so that what fades shows the bands through.
    CQDXDibSection& Canvas(int aWidth, int aHeight, bool aBands = true)
    {
        m_canvas = std::make_unique<CQDXDibSection>(m_screen);
        m_canvas->QDXCreateDibSection(aWidth, aHeight);
        m_canvas->QDXFill(255, 255, 255, 255);
        if (aBands) {
            HBRUSH grey = CreateSolidBrush(RGB(150, 150, 150));
            for (int x = 20; x < aWidth; x += 40) {
                const RECT band{x, 0, x + 12, aHeight};
                FillRect(m_canvas->GetDC(), &band, grey);
            }
            DeleteObject(grey);
        }
        m_dc = m_canvas->GetDC();
        return *m_canvas;
    }
    void Draw(CQDXShapeGroup* aGroup)
    {
        QDXResetLastTextPointForTesting();
        aGroup->Draw(&m_dc);
    }
    DWORD At(int aX, int aY) const { return m_canvas->GetBits()[aY * m_canvas->GetWidth() + aX] & 0xFFFFFFu; }
    std::vector<DWORD> Pixels() const
    {
        return std::vector<DWORD>(m_canvas->GetBits(), m_canvas->GetBits() + m_canvas->GetPixelCount());
    }
    // A picture file made by ImageMagick: a red-to-blue gradient with a white disc, its alpha rising to the right
    // for PNG.
    std::vector<unsigned char> Picture(const std::string& aName)
    {
        const std::string file = NativePath(aName);
        const std::string alpha = aName.ends_with(".png") ? " -alpha set -channel A -fx 'i/w*0.7+0.3' +channel" : "";
        const std::string prefix = aName.ends_with(".png") ? "png32:" : "";
        const std::string command = "convert -size 96x64 gradient:'#e03020'-'#2040e0' -fill white -draw "
                                    "'circle 48,32 48,14'" +
                                    alpha + " -quality 92 '" + prefix + file + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadBytes(file);
    }
    static std::string Golden(const char* aName) { return KwTestSourceDir() + "/golden/" + aName + ".png"; }

    HDC m_screen = nullptr;
    HDC m_dc = nullptr;
    std::unique_ptr<CQDXDibSection> m_canvas;
};

} // namespace

// The cache is rendered once; an unchanged state, size and override set blend it again without the shapes, and
// each change renders it anew.
TEST_F(QDXShapeDrawTest, AGroupRedrawsFromItsCacheUntilSomethingChanges)
{
    CQDXTestPage page;
    auto* shape = new CountingShape();
    CQDXShapeGroup* group = page.Group(shape, 10, 10, 40, 30);
    Canvas(80, 60);
    Draw(group);
    EXPECT_EQ(shape->draws, 1);
    ASSERT_NE(group->GetCacheCanvas(), nullptr);
    EXPECT_EQ(group->GetCacheCanvas()->GetWidth(), 40);
    Draw(group);
    EXPECT_EQ(shape->draws, 1) << "a clean cache needs no shape";

    QDXDrawState& state = group->GetCurrentState();
    state.flags = 0x40, state.fillColor[0] = 200;
    Draw(group);
    EXPECT_EQ(shape->draws, 2) << "an override came";
    Draw(group);
    EXPECT_EQ(shape->draws, 2) << "the same override";
    state.fillColor[0] = 10;
    Draw(group);
    EXPECT_EQ(shape->draws, 3) << "the override changed";
    state.flags = 0;
    Draw(group);
    EXPECT_EQ(shape->draws, 4) << "the override went";

    // Half the pixels per page unit: a canvas of half the size, rendered anew.
    SetMapMode(m_dc, MM_ANISOTROPIC);
    SetWindowExtEx(m_dc, 2, 2, nullptr);
    SetViewportExtEx(m_dc, 1, 1, nullptr);
    Draw(group);
    EXPECT_EQ(shape->draws, 5);
    EXPECT_EQ(group->GetCacheCanvas()->GetWidth(), 20);
    EXPECT_EQ(group->GetCacheCanvas()->GetHeight(), 15);
    EXPECT_EQ(shape->texts, 0) << "no text box";
}

// Transparency 100 blends nothing, yet the text is drawn: paragraphs carry their own states.
TEST_F(QDXShapeDrawTest, AnInvisibleGroupStillDrawsItsText)
{
    CQDXTestPage page;
    auto* shape = new CountingShape();
    shape->SetTextBoxId(12345);
    CQDXShapeGroup* group = page.Group(shape, 0, 0, 40, 30);
    CQDXTestPage::Place(group, 100);
    Canvas(60, 40, false);
    const std::vector<DWORD> before = Pixels();
    Draw(group);
    EXPECT_EQ(shape->texts, 1);
    EXPECT_EQ(Pixels(), before);
}

// Records are drawn into the group's cache, so a metafile page survives a full redraw from a clean cache; under
// the group's rotation and size they turn and stretch with it.
TEST_F(QDXShapeDrawTest, RecordsAreCachedAndPlacedWithTheirGroup)
{
    CQDXTestPage page;
    CQDXShapeGroup* plain = page.Records(20, 20, 120, 80, RGB(230, 60, 40), RGB(40, 90, 220));
    Canvas(460, 140);
    Draw(plain);
    const DWORD inside = At(30, 30), centre = At(80, 60);
    EXPECT_EQ(inside, 0xE63C28u);
    EXPECT_EQ(centre, 0x285ADCu);
    Canvas(460, 140);
    Draw(plain);
    EXPECT_EQ(At(30, 30), inside) << "drawn again from a clean cache";
    EXPECT_EQ(At(80, 60), centre);

    CQDXShapeGroup* turned = page.Records(170, 20, 120, 80, RGB(60, 180, 90), RGB(250, 200, 40));
    CQDXTestPage::Place(turned, 0, 300);
    CQDXShapeGroup* stretched = page.Records(320, 30, 80, 80, RGB(150, 60, 200), RGB(240, 240, 240));
    CQDXTestPage::Place(stretched, 0, 0, 120, 60);
    Draw(turned);
    Draw(stretched);
    EXPECT_EQ(At(230, 60), 0xFAC828u) << "the turned shape's centre stays";
    EXPECT_EQ(At(175, 25), 0xFFFFFFu) << "its corner turned away";
    EXPECT_EQ(At(435, 40), 0x963CC8u) << "stretched to 120 wide";
    EXPECT_EQ(At(360, 93), 0xFFFFFFu) << "and squeezed to 60 high";
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-shape-records"), m_canvas->GetDC()));
}

// A converted page's text run belongs to no paragraph: the general shape sets it where it stands, its font and
// advances in page units through the page mapping (twips at 72 dpi here: 240 units are 12 pixels), with the
// shape's other records.
TEST_F(QDXShapeDrawTest, AGeneralShapeSetsItsTextRunsThroughThePageMapping)
{
    CQDXTestPage page;
    auto* shape = new CQDXShapeGeneral();
    shape->AddRecord(page.Path(5, {{0, 0}, {3982, 1982}}, kQDXNoId, page.Brush(RGB(200, 220, 250))));
    const DWORD font = page.Font("Arial", 240, 400);
    const std::string word = "Kiwi";
    auto* chars = new CQDXStringObject();
    chars->SetString(word.c_str(), false, DWORD(word.size()));
    auto* text = new CQDXText();
    QDXTextHeader h{};
    h.x = 400, h.y = 600, h.options = 0x40, h.count = DWORD(word.size()), h.stringId = page.Add(chars);
    h.fontId = font, h.effectsId = kQDXTextNoEffects, h.alignment = 0x11; // top left
    text->SetData(h);
    const std::vector<DWORD> advances(word.size(), 200);
    text->SetAdvances(reinterpret_cast<const BYTE*>(advances.data()), DWORD(advances.size() * 4));
    text->SetDocument(&page.Document());
    shape->AddRecord(text);
    CQDXShapeGroup* group = page.Group(shape, 0, 0, 4000, 2000);

    Canvas(200, 100, false);
    SetMapMode(m_dc, MM_ANISOTROPIC);
    SetWindowExtEx(m_dc, 4000, 2000, nullptr);
    SetViewportExtEx(m_dc, 200, 100, nullptr);
    Draw(group);
    SetMapMode(m_dc, MM_TEXT);
    RECT ink{200, 100, 0, 0};
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x)
            if (At(x, y) == 0) {
                ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                           std::max<LONG>(ink.bottom, y + 1)};
            }
    ASSERT_LT(ink.left, ink.right) << "the text is drawn";
    // From (20, 30): four advances of 10 pixels, capitals about 0.72 of the 12-pixel em below the cell's top.
    EXPECT_GE(ink.left, 20);
    EXPECT_LE(ink.right, 60);
    EXPECT_GE(ink.right, 50);
    EXPECT_GE(ink.top, 30);
    EXPECT_LE(ink.bottom, 42);
    EXPECT_GE(ink.bottom - ink.top, 7);
    EXPECT_EQ(At(5, 5), 0xC8DCFAu) << "the rectangle record under it";
}

// PNG (with its own alpha), JPGX and JPEG pictures at transparency 0, 50 and 100.
TEST_F(QDXShapeDrawTest, PicturesBlendAtTheirGroupsTransparency)
{
    KW_TEST_REQUIRE_TOOL("convert");
    CQDXTestPage page;
    const std::vector<unsigned char> png = Picture("p.png"), jpeg = Picture("p.jpg");
    PngImage decoded;
    ASSERT_TRUE(decoded.Load(png.data(), DWORD(png.size())));
    CJpgxImage container;
    BYTE* jpgx = nullptr;
    DWORD jpgxLength = 0;
    ASSERT_TRUE(container.Encode(decoded, &jpgx, &jpgxLength));
    const std::vector<unsigned char> jpgxFile(jpgx, jpgx + jpgxLength);
    QDXFree(jpgx);
    const std::vector<unsigned char>* files[3] = {&png, &jpgxFile, &jpeg};
    Canvas(340, 230);
    for (int kind = 0; kind < 3; ++kind)
        for (int t = 0; t < 3; ++t) {
            CQDXShapeGroup* group = page.Picture(*files[kind], kind == 2, 10 + t * 110, 10 + kind * 72, 96, 64);
            CQDXTestPage::Place(group, BYTE(t * 50));
            Draw(group);
        }
    // The JPEG's disc: opaque white, half over white, and nothing over the band at 100.
    EXPECT_EQ(At(58, 186), 0xFFFFFFu);
    EXPECT_EQ(At(10 + 220 + 48, 186), 0xFFFFFFu) << "transparency 100 leaves the page";
    const DWORD half = At(10 + 110 + 5, 150 + 40);
    EXPECT_GT(half & 0xFF, 0x60u) << "half the gradient's blue over white";
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-shape-pictures"), m_canvas->GetDC()));
}

// A JPEG drawn faded into its canvas is a consistent premultiplied pixel: alpha 255 - t * 255 / 100 and no
// channel above it.
TEST_F(QDXShapeDrawTest, AFadedJpegKeepsItsAlphaAndColourTogether)
{
    KW_TEST_REQUIRE_TOOL("convert");
    CQDXTestPage page;
    const std::vector<unsigned char> jpeg = Picture("f.jpg");
    const DWORD box = page.TextBox({});
    CQDXShapeGroup* group = page.Picture(jpeg, true, 0, 0, 96, 64);
    static_cast<CQDXShape*>(group->GetShape(0)->shape)->SetTextBoxId(box);
    CQDXTestPage::Place(group, 50);
    Canvas(100, 70, false);
    Draw(group);
    const CQDXDibSection* cache = group->GetCacheCanvas();
    ASSERT_NE(cache, nullptr);
    int checked = 0;
    for (size_t i = 0; i < cache->GetPixelCount(); ++i) {
        const DWORD p = cache->GetBits()[i], a = p >> 24;
        ASSERT_EQ(a, 128u) << i;
        ASSERT_LE((p >> 16) & 0xFF, a);
        ASSERT_LE((p >> 8) & 0xFF, a);
        ASSERT_LE(p & 0xFF, a);
        ++checked;
    }
    EXPECT_EQ(checked, 96 * 64);
}

// Damaged or missing pictures leave the canvas as it was.
TEST_F(QDXShapeDrawTest, PicturesThatCannotBeShownDrawNothing)
{
    CQDXTestPage page;
    const std::vector<unsigned char> cases[] = {
        QDXHex("89504e470d0a1a0a0000000d49484452"), // a PNG cut after its signature
        QDXHex("4a50475800000000000000000000000000000000"), // "JPGX" and nothing sound after it
        QDXHex("ffd8ffe000104a46494600010100000100010000"), // a JPEG cut in its header
    };
    Canvas(60, 40, false);
    const std::vector<DWORD> before = Pixels();
    for (const auto& file : cases) {
        CQDXShapeGroup* group = page.Picture(file, file[0] == 0xFF, 0, 0, 50, 30);
        Draw(group);
        Draw(group);
    }
    auto* none = new CQDXShapeGeneral();
    none->SetFromFile(1);
    Draw(page.Group(none, 0, 0, 50, 30));
    EXPECT_EQ(Pixels(), before);
}

// A text box of two bulleted paragraphs in two runs each (and a ruler), and the same text in a vertically
// flipped shape, which turns its text half round.
TEST_F(QDXShapeDrawTest, TextBoxesDrawTheirParagraphsWhereTheyStand)
{
    CQDXTestPage page;
    const DWORD font = page.Font("Arial", 22, 400), bold = page.Font("Arial", 22, 700);
    auto paragraphs = [&](int aX, int aY) {
        std::vector<DWORD> ids;
        for (int i = 0; i < 2; ++i) {
            const int y = aY + i * 30;
            const DWORD bullet = page.Run("*", aX, y, font, 22, RGB(200, 40, 40));
            const DWORD first = page.Run("Plain", aX + 20, y, font, 22, RGB(20, 20, 20));
            const DWORD second = page.Run("bold", aX + 90, y, bold, 22, RGB(30, 80, 200));
            ids.push_back(page.Paragraph({first, second}, bullet, QDXRect{aX, y, aX + 150, y + 26}));
        }
        return ids;
    };
    CQDXShapeGroup* upright = page.Text(page.TextBox(paragraphs(20, 20)), 10, 10, 180, 80);
    CQDXShapeGroup* flipped = page.Text(page.TextBox(paragraphs(230, 20)), 220, 10, 180, 80, kQDXShapeFlipV);
    Canvas(420, 100, false);
    Draw(upright);
    Draw(flipped);
    auto inked = [&](int aLeft, int aTop, int aRight, int aBottom) {
        int n = 0;
        for (int y = aTop; y < aBottom; ++y)
            for (int x = aLeft; x < aRight; ++x)
                n += At(x, y) != 0xFFFFFFu ? 1 : 0;
        return n;
    };
    EXPECT_GT(inked(20, 15, 40, 50), 5) << "the first bullet";
    EXPECT_GT(inked(110, 15, 170, 50), 20) << "the bold run";
    EXPECT_GT(inked(230, 10, 410, 95), 100) << "the flipped text";
    EXPECT_TRUE(KwTestMatchesGolden(Golden("qdx-shape-text"), m_canvas->GetDC()));
}

// The group's copy of its head keeps the length held before the head was patched: the first and the second save
// differ there, and from the second on the saves are a fixpoint.
TEST(QDXShapeGroupRecordTest, TheCopiedHeadTakesOneSaveToSettle)
{
    CQDXTestPage page;
    CQDXShapeGroup* group = page.Records(10, 10, 100, 60, RGB(1, 2, 3), RGB(4, 5, 6));
    group->SetLength(0);
    auto save = [&]() {
        CQDXMemArchive out;
        group->SerializeToArchive(out);
        return QDXArchiveBytes(out);
    };
    const std::vector<unsigned char> first = save(), second = save(), third = save();
    ASSERT_EQ(first.size(), second.size());
    EXPECT_NE(first, second);
    EXPECT_EQ(std::vector<unsigned char>(first.begin() + 14, first.end()),
              std::vector<unsigned char>(second.begin() + 14, second.end()))
        << "only the copied head's length differs";
    EXPECT_EQ(second, third);
    DWORD copied = 0;
    std::memcpy(&copied, second.data() + 10, 4);
    EXPECT_EQ(copied, DWORD(second.size()));
}

// A group whose canvas would hold more than 16 million pixels is a damaged record: it is logged and not drawn,
// instead of taking seconds on every draw.
TEST_F(QDXShapeDrawTest, AGroupFarLargerThanAScreenIsNotDrawn)
{
    CQDXTestPage page;
    CQDXShapeGroup* huge = page.Records(0, 0, 8000, 4000, RGB(200, 0, 0), RGB(0, 0, 200));
    CQDXShapeGroup* large = page.Records(0, 0, 4000, 4000, RGB(200, 0, 0), RGB(0, 0, 200));
    Canvas(40, 30, false);
    Draw(huge);
    EXPECT_EQ(huge->GetCacheCanvas(), nullptr);
    Draw(large);
    ASSERT_NE(large->GetCacheCanvas(), nullptr);
    EXPECT_EQ(At(20, 15), 0xC80000u);
}
