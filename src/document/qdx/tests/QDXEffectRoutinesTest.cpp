/*
 * Runs the effect routines on a hand-made target state and checks the position, size, colours,
 * flags and clip region they give at chosen percentages. The fixture holds one effect, one DC and
 * the clip region of the latest run. A test first fills the effect through Effect, may then change
 * more fields in its block, and calls Run, which returns the changed state and leaves any region
 * in the fixture. Effects that need cells, a path or a font name get their shape group and string
 * objects from a test page first. Further tests feed in extreme sizes, and one sends effect
 * records through an archive and back.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <string>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "QDXTestPage.h"
#include "animation/QDXAnimationClock.h"
#include "animation/QDXEffectRoutines.h"
#include "util/QDXUtil.h"

namespace {

// Effects applied straight to a state, the target (300, 200, 200 x 100) on a 1280 x 720 page, clip regions in the
// pixels of an MM_TEXT canvas DC.
class QDXEffectRoutinesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fixed seed makes the random order of the dissolve cells the same on every run.
        QDXSetRandomSeed(11);
        m_dc = CreateCompatibleDC(nullptr);
        m_page.Page().SetPageSize(1280, 720);
    }
    void TearDown() override
    {
        DeleteDC(m_dc);
        // The seed is process-wide as far as these tests go, so the 11 is replaced here and does
        // not carry over into later tests.
        QDXSetRandomSeed(-1);
    }
    // The position, bounds and centre describe the same box: 300 + 200 = 500 and 300 + 200 / 2 =
    // 400. A text scale of 1 is neutral, and everything else starts at zero, including the flags.
    static QDXEffectState Target()
    {
        QDXEffectState s{};
        s.x = 300, s.y = 200, s.width = 200, s.height = 100;
        s.bounds = QDXRect{300, 200, 500, 300};
        s.centreX = 400, s.centreY = 250;
        s.textScale = 1;
        return s;
    }
    // Replaces the whole block, so nothing set for an earlier effect stays behind. Fields such as
    // amount or colorTo must therefore be set after this call, through the returned reference or
    // m_effect.
    CQDXEffect& Effect(BYTE aType, BYTE aDirection = 0, BYTE aExit = 0)
    {
        QDXEffectBlock b{};
        b.head.kind = 93;
        b.effectType = aType, b.direction = aDirection, b.exit = aExit, b.duration = 1, b.repeatCount = 1;
        m_effect.SetData(b);
        return m_effect;
    }
    // The state is taken by value, so each call starts from the caller's unchanged input and
    // progress does not add up between calls. The effect itself comes from m_effect, so Effect has
    // to be called first with the same code.
    QDXEffectState Run(WORD aCode, int aPercent, QDXEffectState aState = Target())
    {
        aState.percent = aPercent;
        // The previous region goes first, so that afterwards m_clip shows only what this run
        // built; null means the routine set no clip.
        DeleteClip();
        QDXRunEffectRoutine(aCode, aState, &m_clip, 1280, 720, m_effect, &m_dc);
        return aState;
    }
    void DeleteClip()
    {
        if (m_clip != nullptr)
            DeleteObject(m_clip);
        // Resetting to null lets this be called repeatedly without deleting a region twice.
        m_clip = nullptr;
    }
    // RECT is four LONGs without padding, so comparing the bytes compares the values.
    static bool Same(const RECT& aOne, const RECT& aOther) { return std::memcmp(&aOne, &aOther, sizeof(RECT)) == 0; }
    // Gives an empty rectangle both for no region and for an empty one. Tests that care about the
    // difference check m_clip for null first.
    RECT ClipBox() const
    {
        RECT r{};
        if (m_clip != nullptr)
            GetRgnBox(m_clip, &r);
        return r;
    }

    CQDXTestPage m_page;
    CQDXEffect m_effect;
    HDC m_dc = nullptr;
    HRGN m_clip = nullptr;
};

} // namespace

// Entrances move and size the target by their progress; at 100 they leave it as it stands.
TEST_F(QDXEffectRoutinesTest, EntrancesPlaceTheTargetByTheirProgress)
{
    // A fly-in runs in a straight line from just outside the page. From the left, x goes from
    // -200, minus the width, to 300, so half-way is -200 + 500 / 2 = 50. From below right it
    // starts at (1280, 720), which gives (790, 460) half-way.
    const struct
    {
        const char* what;
        BYTE code, direction;
        int p;
        int x, y, w, h;
    } cases[] = {
        {"fly from the left, start: right edge on the page's left", 2, 4, 0, -200, 200, 200, 100},
        {"fly from the left, half-way", 2, 4, 50, 50, 200, 200, 100},
        {"fly from the left, end", 2, 4, 100, 300, 200, 200, 100},
        {"fly from above", 2, 1, 50, 300, 50, 200, 100},
        {"fly from below right", 2, 8, 50, 790, 460, 200, 100},
        {"crawl from the right", 7, 2, 50, 790, 200, 200, 100},
        {"zoom from the centre, start", 23, 19, 0, 400, 250, 0, 0},
        {"zoom from the centre, half-way", 23, 19, 50, 350, 225, 100, 50},
        {"zoom from the centre, end", 23, 19, 100, 300, 200, 200, 100},
        {"zoom in from large", 23, 20, 50, 250, 125, 300, 250},
        {"spiral, half-way: three fifths of the size", 15, 0, 50, -1, -1, 120, 60},
        {"spiral, end", 15, 0, 100, 300, 200, 200, 100},
    };
    for (const auto& c : cases) {
        Effect(c.code, c.direction);
        const QDXEffectState s = Run(c.code, c.p);
        // -1 marks a position that is not checked, as for the spiral half-way, so it cannot be
        // used as an expected coordinate.
        if (c.x != -1) {
            EXPECT_EQ(s.x, c.x) << c.what;
        }
        if (c.y != -1) {
            EXPECT_EQ(s.y, c.y) << c.what;
        }
        EXPECT_EQ(s.width, c.w) << c.what;
        EXPECT_EQ(s.height, c.h) << c.what;
        // While the effect runs, the centre must follow the box: zoomed half-way, 350 + 100 / 2 is
        // still 400. At 100 this is not compared.
        if (c.p < 100) {
            EXPECT_EQ(s.centreX, s.x + s.width / 2) << c.what;
        }
    }
}

// Reveals through the clip region: the box's frame and centre, the wipe, and the dissolve's share of cells.
TEST_F(QDXEffectRoutinesTest, RevealsClipTheTarget)
{
    Effect(4, 19);
    Run(4, 0);
    // At the start a region must exist and be empty. No region would mean no clipping, which is
    // what the end of the effect expects.
    ASSERT_NE(m_clip, nullptr);
    EXPECT_EQ(ClipBox().right - ClipBox().left, 0) << "a box from the edges hides all at the start";
    Effect(4, 20);
    Run(4, 50);
    // Half of 200 x 100 is 100 x 50; around the centre (400, 250) that spans 350 to 450 and 225 to
    // 275.
    EXPECT_TRUE(Same(ClipBox(), RECT{350, 225, 450, 275})) << "the centred half-size rectangle";
    Effect(4, 20);
    const QDXEffectState end = Run(4, 100);
    EXPECT_EQ(m_clip, nullptr) << "nothing at 100";
    EXPECT_EQ(end.flags, 0u);
    Effect(22, 4);
    Run(22, 50);
    EXPECT_TRUE(Same(ClipBox(), RECT{300, 200, 400, 300})) << "a wipe from the left";

    // A dissolve over 3000 x 1500: cells of 150, 20 x 10; half-way shows 99 of the 200.
    CQDXShapeGroup* group = m_page.Records(0, 0, 3000, 1500, RGB(1, 2, 3), RGB(1, 2, 3));
    Effect(9);
    // The group has to be set before the cells are initialised, since it is what carries the 3000
    // x 1500 size; the state that Run gets is made only later.
    m_effect.SetShapeGroup(group);
    m_effect.InitializeEffectRectData(QDXAnimationNow());
    ASSERT_EQ(m_effect.GetCells().size(), 200u);
    EXPECT_EQ(m_effect.GetCells()[0].right - m_effect.GetCells()[0].left, 150);
    // The state lies at the origin like the group, so the cells and the clip region can be
    // compared in the same coordinates.
    QDXEffectState wide{};
    wide.width = 3000, wide.height = 1500;
    Run(9, 50, wide);
    int shown = 0;
    // Each cell is judged by its middle point, which keeps clear of the edges it shares with its
    // neighbours.
    for (const RECT& c : m_effect.GetCells())
        shown += PtInRegion(m_clip, (c.left + c.right) / 2, (c.top + c.bottom) / 2) ? 1 : 0;
    EXPECT_EQ(shown, 99);
    // The order repeats under the seed and covers every cell once.
    const std::vector<RECT> first = m_effect.GetCells();
    // SetUp gave the same seed before the first initialisation; setting it again restarts the
    // random sequence.
    QDXSetRandomSeed(11);
    m_effect.InitializeEffectRectData(QDXAnimationNow());
    EXPECT_TRUE(std::equal(first.begin(), first.end(), m_effect.GetCells().begin(),
                           [](const RECT& a, const RECT& b) { return std::memcmp(&a, &b, sizeof(RECT)) == 0; }));
    DeleteClip();
}

// Emphasis effects on colours, text, size, rotation and transparency, at every progress.
TEST_F(QDXEffectRoutinesTest, EmphasisEffectsChangeColoursTextAndTurns)
{
    // The state keeps colours as bytes in the order red, green, blue; packing them gives one value
    // to compare.
    auto rgb = [](const BYTE* c) { return RGB(c[0], c[1], c[2]); };
    QDXEffectState white = Target();
    std::memset(white.fillColorIn, 255, 3);
    std::memset(white.lineColorIn, 0, 3);
    // Colour blend, white to red.
    Effect(68).GetBlock().colorTo = RGB(255, 0, 0);
    EXPECT_EQ(rgb(Run(68, 0, white).fillColor), RGB(255, 255, 255));
    // Green and blue go from 255 to 0, and the half-way value 127.5 is expected as 128.
    EXPECT_EQ(rgb(Run(68, 50, white).fillColor), RGB(255, 128, 128));
    EXPECT_EQ(rgb(Run(68, 100, white).fillColor), RGB(255, 0, 0));
    Effect(56).GetBlock().colorTo = RGB(0, 0, 200);
    EXPECT_EQ(rgb(Run(56, 50, white).lineColor), RGB(0, 0, 100)) << "font colour: the line mixes too";
    Effect(60).GetBlock().colorTo = RGB(0, 200, 0);
    EXPECT_EQ(Run(60, 50, white).flags, 0x20u);

    // Spin by -90 degrees: half-way is 315 degrees.
    Effect(61).GetBlock().amount = -90;
    // Rotation is in tenths of a degree. Half of -90 is -45, which is brought into the positive
    // range as 315, so 3150.
    EXPECT_FLOAT_EQ(Run(61, 50).rotation, 3150);
    Effect(61).GetBlock().amount = 360;
    // A full turn stays 3600 and is not folded back to 0.
    EXPECT_FLOAT_EQ(Run(61, 100).rotation, 3600);
    // Transparency only while it runs.
    Effect(62).GetBlock().amount = 0.5f;
    // An amount of 0.5 stands for 50 percent. It applies in the middle of the run only; both ends
    // expect 0.
    EXPECT_EQ(Run(62, 50).transparency, 50);
    EXPECT_EQ(Run(62, 100).transparency, 0);
    EXPECT_EQ(Run(62, 0).transparency, 0);
    // Flicker: twice the progress, then back; at 100 only the line colour.
    Effect(76);
    // 25 doubled is 50 on the way up, and (100 - 75) doubled is 50 on the way back.
    EXPECT_EQ(Run(76, 25).transparency, 50);
    EXPECT_EQ(Run(76, 75).transparency, 50);
    const QDXEffectState flickered = Run(76, 100);
    EXPECT_EQ(flickered.transparency, 0);
    EXPECT_EQ(flickered.flags, 0x20u);
    // Grow to 150 % wide and 50 % high.
    Effect(59).GetBlock().scaleByX = 150;
    m_effect.GetBlock().scaleByY = 50;
    // Half-way to 150 % is 125 %, so 250 wide; half-way to 50 % is 75 %, so 75 high. The centre
    // stays put: x is 400 - 125 = 275, and y is 250 - 37.5 = 212.5, expected as 213.
    const QDXEffectState grown = Run(59, 50);
    EXPECT_EQ(grown.width, 250);
    EXPECT_EQ(grown.height, 75);
    EXPECT_EQ(grown.x, 275);
    EXPECT_EQ(grown.y, 213);
    EXPECT_EQ(Run(59, 100).width, 300);
    // Wave: up and turned, nothing at the end.
    Effect(82);
    EXPECT_FLOAT_EQ(Run(82, 25).rotation, 200);
    EXPECT_EQ(Run(82, 50).y, -600);
    EXPECT_EQ(Run(82, 100).y, 200);
    // Fade and font size.
    Effect(10);
    EXPECT_EQ(Run(10, 50).transparency, 50);
    Effect(57);
    const float twice = 2;
    // The property value holds the bits of a float here. A plain assignment would convert 2.0 to
    // the integer 2 and lose that form. Half-way from scale 1 to 2 is 1.5.
    std::memcpy(&m_effect.GetBlock().propertyValue, &twice, 4);
    EXPECT_FLOAT_EQ(Run(57, 50).textScale, 1.5f);
    // Font style: bold and italic while it runs.
    Effect(58).GetBlock().propertyType = 100;
    // A value of 3 turns on two styles, bold and italic, and leaves underline off.
    m_effect.GetBlock().propertyValue = 3;
    const QDXEffectState styled = Run(58, 50);
    EXPECT_EQ(styled.bold, 1);
    EXPECT_EQ(styled.italic, 1);
    EXPECT_EQ(styled.underline, 0);
    EXPECT_EQ(Run(58, 100).bold, 0);
}

// The complementary colour hands the mixed colour unchanged to the hue turn: a colour mixed towards itself comes
// back as it was at the start, and turns a third of the wheel by the end.
TEST_F(QDXEffectRoutinesTest, TheComplementaryColourTurnsTheMixedColour)
{
    QDXEffectState s = Target();
    const BYTE orange[3] = {230, 120, 30};
    std::memcpy(s.fillColorIn, orange, 3);
    // The target colour equals the start colour, so mixing changes nothing at any progress and
    // only the hue turn can show.
    Effect(70).GetBlock().colorTo = RGB(230, 120, 30);
    const QDXEffectState start = Run(70, 0, s);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(start.fillColor[i], orange[i], 1) << i;
    const QDXEffectState end = Run(70, 100, s);
    // A turn of 120 degrees moves the channels round by one: (230, 120, 30) becomes about (30,
    // 230, 120), so green overtakes red.
    EXPECT_GT(end.fillColor[1], end.fillColor[0]) << "orange turned 120 degrees is green";
    EXPECT_EQ(end.flags, 0x60u);
}

// Font changes take the face from the page's string object, at most 49 characters.
TEST_F(QDXEffectRoutinesTest, AFontChangeTakesItsFaceFromThePage)
{
    CQDXShapeGroup* group = m_page.Records(0, 0, 100, 100, RGB(1, 2, 3), RGB(1, 2, 3));
    // Sixty characters are more than the limit, so the cut must show.
    const std::string face(60, 'F');
    auto* name = new CQDXStringObject();
    name->SetString(face.c_str(), false, DWORD(face.size()));
    // The property value is the id under which the page holds the string object, not the text
    // itself. The effect reaches that object through its group and the group's document, so both
    // are set before Run.
    Effect(55).GetBlock().propertyValue = m_page.Add(name);
    m_effect.SetShapeGroup(group);
    group->SetDocument(&m_page.Document());
    const QDXEffectState s = Run(55, 50);
    // Building a string from the array stops at the terminator, so this also proves that one
    // follows the 49th character.
    EXPECT_EQ(std::string(s.fontName), face.substr(0, 49));
    EXPECT_EQ(s.flags, 0x80u);
}

// A motion path moves the target's centre along the page-relative points, whatever the locale; reversed it moves
// back, and a path that would resample into too many points is capped.
TEST_F(QDXEffectRoutinesTest, MotionPathsMoveTheCentreAlongThePath)
{
    const char* previous = std::setlocale(LC_NUMERIC, nullptr);
    // The name is copied because a later setlocale call may overwrite the returned string.
    const std::string saved = previous != nullptr ? previous : "C";
    // German writes decimals with a comma. A parser that followed the locale would stop at the
    // point in 0.5 and read 0.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    const std::vector<POINT> points = QDXBuildMotionPath(u"M 0 0 L 0.5 0", POINT{400, 250}, 12240, 6885);
    // The locale is restored before the first assertion, because a failing ASSERT leaves the test
    // at once and would skip it.
    std::setlocale(LC_NUMERIC, saved.c_str());
    ASSERT_GE(points.size(), 2u);
    EXPECT_EQ(points.front().x, 400);
    // Path coordinates are fractions of the page, added to the starting centre: 0.5 * 12240 =
    // 6120.
    EXPECT_EQ(points.back().x, 400 + 6120);
    EXPECT_EQ(points.back().y, 250);

    // The first segment is only about 1.2 units long. Stepping the whole path of 12240 + 6885 =
    // 19125 units at that distance would take over 15,000 points.
    const std::vector<POINT> capped = QDXBuildMotionPath(u"M 0 0 L 0.0001 0 L 1 0 L 1 1", POINT{0, 0}, 12240, 6885);
    EXPECT_LE(capped.size(), kQDXMotionPathMaxPoints);
    EXPECT_GT(capped.size(), 1000u);
    // Capping must not cut the path short: the last point is still the path's end.
    EXPECT_EQ(capped.back().x, 12240);
    EXPECT_EQ(capped.back().y, 6885);

    auto* path = new CQDXStringObject();
    const std::u16string text = u"M 0 0 L 0.5 0";
    // The flag marks the text as 16-bit, and the length counts characters, not bytes.
    path->SetString(text.c_str(), true, DWORD(text.size()));
    CQDXShapeGroup* group = m_page.Records(300, 200, 200, 100, RGB(1, 2, 3), RGB(1, 2, 3));
    m_page.Page().SetPageSize(12240, 6885);
    const DWORD pathId = m_page.Add(path);
    for (BYTE reversed : {0, 1}) {
        Effect(90).GetBlock().pathId = pathId;
        m_effect.GetBlock().pathReversed = reversed;
        m_effect.SetShapeGroup(group);
        // The points are emptied on each pass, so those of the forward path are not there when the
        // reversed one runs.
        m_effect.SetPoints({});
        m_effect.SetCentre(POINT{400, 250});
        QDXEffectState s = Target();
        s.percent = 100;
        // The routine is called directly, so the percentage is set by hand and the path object is
        // passed in rather than found by its id.
        QDXEffectMotionPath(s, m_effect, path, 12240, 6885, &m_dc);
        // At 100 the forward path ends at 6520, while the reversed one is back where the path
        // starts, at 400.
        EXPECT_EQ(s.centreX, reversed ? 400 : 400 + 6120) << int(reversed);
        // The box follows its centre at half the width, 200 / 2.
        EXPECT_EQ(s.x, s.centreX - 100);
        EXPECT_EQ(s.flags, 1u);
    }
    // An 8-bit path is not a motion path.
    auto* narrow = new CQDXStringObject();
    narrow->SetString("M 0 0 L 0.5 0", false, 13);
    m_page.Add(narrow);
    m_effect.SetPoints({});
    QDXEffectState s = Target();
    s.percent = 100;
    QDXEffectMotionPath(s, m_effect, narrow, 12240, 6885, &m_dc);
    // The state stays as it was: the original x and no flag set.
    EXPECT_EQ(s.x, 300);
    EXPECT_EQ(s.flags, 0u);
}

// Clip reveals and moves of the other entrances, by their progress.
TEST_F(QDXEffectRoutinesTest, MoreEntrancesRevealOrMoveTheTarget)
{
    // The boxes are outer limits, not exact shapes: a clip passes if it lies inside the box and is
    // not empty. That allows for the stripes, curves and spokes of the different effects.
    const struct
    {
        const char* what;
        BYTE code, direction;
        int p;
        RECT box; // the clip lies inside
    } clips[] = {
        {"blinds across, half-way: the top half of each band", 3, 16, 50, {300, 200, 500, 300}},
        {"split in from the middle, start: hidden", 16, 23, 50, {300, 200, 500, 300}},
        {"circle out, half-way", 6, 20, 50, {330, 215, 470, 285}},
        {"diamond out, half-way", 8, 20, 50, {300, 200, 500, 300}},
        {"peek from below keeps the target's box", 12, 3, 50, {300, 200, 500, 300}},
        {"wheel of four spokes", 21, 0, 50, {300, 200, 500, 300}},
    };
    for (const auto& c : clips) {
        Effect(c.code, c.direction);
        if (c.code == 21)
            m_effect.GetBlock().amount = 4;
        Run(c.code, c.p);
        ASSERT_NE(m_clip, nullptr) << c.what;
        const RECT b = ClipBox();
        EXPECT_GE(b.left, c.box.left) << c.what;
        EXPECT_LE(b.right, c.box.right) << c.what;
        EXPECT_GE(b.top, c.box.top) << c.what;
        EXPECT_LE(b.bottom, c.box.bottom) << c.what;
        EXPECT_GT(b.right - b.left, 0) << c.what;
    }
    Effect(12, 3);
    // The target starts one height lower, so half-way is 200 + 100 / 2 = 250.
    EXPECT_EQ(Run(12, 50).y, 250) << "peek from below: half the height down";
    Effect(17, 2);
    const QDXEffectState stretched = Run(17, 50);
    // The right edge stays at 500 while the width grows, so at half width the left edge is at 400.
    EXPECT_EQ(stretched.x, 400);
    EXPECT_EQ(stretched.width, 100);
    Effect(31);
    const QDXEffectState turned = Run(31, 50);
    // 450 tenths are 45 degrees.
    EXPECT_FLOAT_EQ(turned.rotation, 450);
    EXPECT_EQ(turned.width, 150);
    Effect(39);
    // This effect and the next mirror each other: half-way one is 410 below the target's place and
    // the other 410 above it.
    EXPECT_EQ(Run(39, 50).y, 610);
    Effect(42);
    EXPECT_EQ(Run(42, 50).y, -210);
}

// More emphasis effects at a few points of their progress.
TEST_F(QDXEffectRoutinesTest, MoreEmphasisEffects)
{
    Effect(63);
    EXPECT_EQ(Run(63, 30).transparency, 100) << "bold flash: off between 20 and 50";
    EXPECT_EQ(Run(63, 60).bold, 1);
    Effect(80).GetBlock().colorTo = RGB(0, 0, 0);
    EXPECT_FLOAT_EQ(Run(80, 10).rotation, 30) << "teeter: 3 degrees at 10";
    Effect(75);
    const QDXEffectState bulb = Run(75, 40);
    EXPECT_EQ(bulb.transparency, 40);
    // The bulb grows by 4 percent at this point, from 200 to 208.
    EXPECT_EQ(bulb.width, 208);
    Effect(52);
    EXPECT_EQ(Run(52, 100).transparency, 0) << "shimmer runs at 100 and shows";
    EXPECT_EQ(Run(52, 45).transparency, 100);
}

// The body is 113 bytes, or 117 with a property value; colorTo goes out before colorFrom and both come back.
TEST(QDXEffectRecordTest, BodiesCarryThePropertyValueOnlyWhereItIsUsed)
{
    // Of the two property types, 104 makes the record write its value and 8 does not, which
    // accounts for the four bytes.
    for (DWORD property : {104u, 8u}) {
        QDXEffectBlock b{};
        b.head.kind = 93;
        b.colorTo = 0x112233, b.colorFrom = 0x445566, b.propertyType = property, b.propertyValue = 9;
        CQDXEffect effect;
        effect.SetData(b);
        CQDXMemArchive out;
        effect.SerializeToArchive(out);
        // Nine bytes come before the body, so the totals are 126 and 122.
        EXPECT_EQ(out.GetLength(), 9u + (property == 104 ? 117u : 113u));
        // The reading archive is given the writer's buffer, so out has to stay alive until the
        // record is read back.
        CQDXMemArchive in(out.GetBuffer(), out.GetLength(), false);
        CQDXEffect back;
        back.SerializeFromArchive(in);
        // The two colours differ, so reading them back in the wrong order would fail here.
        EXPECT_EQ(back.GetBlock().colorTo, 0x112233u);
        EXPECT_EQ(back.GetBlock().colorFrom, 0x445566u);
    }
}

// Bounce and light speed, the last entrances with formulas of their own.
TEST_F(QDXEffectRoutinesTest, BounceAndLightSpeed)
{
    Effect(26);
    const QDXEffectState falling = Run(26, 0);
    EXPECT_EQ(falling.x, 300 - 1780 - 1780);
    EXPECT_EQ(falling.y, 200 - 3560);
    ASSERT_NE(m_clip, nullptr) << "the first fall shows from its bottom edge";
    // Whatever the offsets during the bounces, the end must be exactly the target's own place.
    const QDXEffectState landed = Run(26, 100);
    EXPECT_EQ(landed.x, 300);
    EXPECT_EQ(landed.y, 200);
    Effect(32);
    // The entrance moves by 500, the target's x plus its width, over the first 60 percent: at 30
    // that is 250, so x is 50.
    EXPECT_EQ(Run(32, 30).x, 300 - 500 * 30 / 60);
    const QDXEffectState streaked = Run(32, 70);
    // The width gains the height: 200 + 100.
    EXPECT_EQ(streaked.width, 300) << "stretched by its height";
    ASSERT_NE(m_clip, nullptr);
    EXPECT_EQ(streaked.flags, 0x13u);
    DeleteClip();
}

// A damaged shape's wheel pie is built only over the canvas: a centre on the canvas keeps its half-turn, one far
// away still clips, and neither builds a region of the shape's size.
TEST_F(QDXEffectRoutinesTest, AWheelOfADamagedSizeStaysOnTheCanvas)
{
    // The first box is centred on (640, 360), so its shown left half and hidden right half both
    // lie on the canvas. The second has its centre over a billion pixels to the right, so the
    // canvas falls in the shown half, and the outer point at x = -5 checks that the region ends
    // near the canvas edge.
    const struct
    {
        const char* what;
        int32_t x, y, w, h;
        POINT in, out; // a pixel inside the shown half, one outside
    } cases[] = {
        {"centred on the canvas", 640 - 500000000, 360 - 500000000, 1000000000, 1000000000, {100, 360}, {1000, 360}},
        {"centre far to the right", 100000000, -1000, 2000000000, 2000, {100, 360}, {-5, 360}},
        {"largest box", INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX, {0, 0}, {0, 0}},
    };
    for (const auto& c : cases) {
        Effect(21, 0, 1).GetBlock().amount = 1;
        QDXEffectState s = Target();
        // Only position and size are replaced; the centre and bounds in the state keep the values
        // from Target.
        s.x = c.x, s.y = c.y, s.width = c.w, s.height = c.h;
        Run(21, 50, s);
        ASSERT_NE(m_clip, nullptr) << c.what;
        const RECT b = ClipBox();
        // The limits allow a pixel or two around the 1280 x 720 canvas, against box sizes of up to
        // two billion.
        EXPECT_GE(b.left, -1) << c.what;
        EXPECT_GE(b.top, -1) << c.what;
        EXPECT_LE(b.right, 1282) << c.what;
        EXPECT_LE(b.bottom, 722) << c.what;
        // Equal points mean that the row has no inside and outside to compare, as for the largest
        // box.
        if (c.in.x != c.out.x || c.in.y != c.out.y) {
            EXPECT_TRUE(PtInRegion(m_clip, c.in.x, c.in.y)) << c.what;
            EXPECT_FALSE(PtInRegion(m_clip, c.out.x, c.out.y)) << c.what;
        }
    }
    // The entrance hides the pie from the shape's rectangle.
    Effect(21).GetBlock().amount = 2;
    QDXEffectState s = Target();
    s.x = 640 - 500000000, s.y = 360 - 500000000, s.width = 1000000000, s.height = 1000000000;
    Run(21, 50, s);
    ASSERT_NE(m_clip, nullptr);
    EXPECT_TRUE(PtInRegion(m_clip, 1000, 100)) << "upper right shows";
    EXPECT_TRUE(PtInRegion(m_clip, 100, 500)) << "lower left shows";
    EXPECT_FALSE(PtInRegion(m_clip, 100, 100)) << "upper left is hidden";
    EXPECT_FALSE(PtInRegion(m_clip, 1000, 500)) << "lower right is hidden";
    DeleteClip();
}

// Every routine, entrance and exit, at the start, half-way and the end, on targets of damaged sizes: each call
// returns, and a clip it builds stays a few rectangles' worth of bands rather than one per row of the target.
TEST_F(QDXEffectRoutinesTest, EveryRoutineSurvivesDamagedTargets)
{
    // The boxes are given by their edges: the widest possible, one far off the page, a single
    // pixel and an empty one.
    const QDXRect boxes[] = {{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX},
                             {2000000000, -2000000000, 2100000000, 2100000000},
                             {0, 0, 1, 1},
                             {-5, -5, -5, -5}};
    for (const QDXRect& b : boxes)
        for (WORD code = 2; code <= 150; ++code)
            for (BYTE exit : {0, 1})
                for (int p : {0, 50, 100}) {
                    Effect(BYTE(code), 0, exit).GetBlock().amount = 4;
                    QDXEffectState s = Target();
                    s.x = b.left, s.y = b.top;
                    // The difference is taken in double because the edges of the widest box are
                    // further apart than an int can hold; the result is then limited to the int
                    // range.
                    s.width = QDXSaturateInt(double(b.right) - b.left);
                    s.height = QDXSaturateInt(double(b.bottom) - b.top);
                    s.percent = p;
                    // This loop calls the routine without Run, so it has to drop the previous
                    // region itself.
                    DeleteClip();
                    QDXRunEffectRoutine(code, s, &m_clip, 1280, 720, m_effect, &m_dc);
                    if (m_clip != nullptr) {
                        // With a null buffer GetRegionData only returns the size needed. A
                        // rectangle takes 16 bytes, so the 4 MiB limit is about 262,000
                        // rectangles, far fewer than one for each row of a target two billion rows
                        // high.
                        const DWORD bytes = GetRegionData(m_clip, 0, nullptr);
                        EXPECT_LT(bytes, 4u * 1024 * 1024) << code << " at " << p << (exit ? " exit" : "");
                    }
                }
    DeleteClip();
}

// More routines at points of their progress, on the target (300, 200, 200 x 100) of a 1280 x 720 page; -9999
// leaves a field unchecked.
TEST_F(QDXEffectRoutinesTest, RoutinesOfMotionAndSizeByTheirProgress)
{
    constexpr int kAny = -9999;
    // Credits move by whole page heights: 200 + 720 = 920 at the start, 200 half-way and 200 - 720
    // = -520 at the end. The spinner is half-size around the same centre, 350 + 50 = 400, and
    // turned by 1800 tenths, a half-turn.
    const struct
    {
        const char* what;
        BYTE code, exit;
        int p;
        int x, y, w, h, transparency, rotation;
        DWORD flags;
    } cases[] = {
        {"credits from a page height below", 28, 0, 0, 300, 920, 200, 100, kAny, kAny, 0x1},
        {"credits in place half-way", 28, 0, 50, 300, 200, 200, 100, kAny, kAny, 0x1},
        {"credits entrance runs on at the end", 28, 0, 100, 300, -520, 200, 100, kAny, kAny, 0x1},
        {"float, turning in", 30, 0, 50, -329, 58, kAny, kAny, 50, 3340, 0xd},
        {"float, held", 30, 0, 75, -700, 1200, kAny, kAny, 25, kAny, 0xd},
        {"float, settling", 30, 0, 90, -200, 700, kAny, kAny, 10, kAny, 0xd},
        {"rise up from below", 34, 0, 40, kAny, 2800, kAny, kAny, 60, kAny, 0x9},
        {"rise up, overshoot", 34, 0, 85, kAny, -60, kAny, kAny, 15, kAny, 0x9},
        {"thin line, long", 36, 0, 33, -4055, 250, 4533, 4, kAny, kAny, 0x3},
        {"thin line, opening", 36, 0, 83, -805, 225, 2367, 51, kAny, kAny, 0x3},
        {"unfold", 37, 0, 50, -200, kAny, kAny, kAny, 50, kAny, 0x9},
        {"spinner", 44, 0, 50, 350, 225, 100, 50, 50, 1800, 0x17},
        {"glide", 49, 0, 50, 284, kAny, 100, kAny, 50, kAny, 0xa},
        {"expand", 50, 0, 50, 313, kAny, 175, kAny, 50, kAny, 0xb},
        {"vertical grow, rising", 81, 0, 15, kAny, 192, kAny, 116, kAny, kAny, 0x63},
        {"vertical grow, held", 81, 0, 50, kAny, 184, kAny, 133, kAny, kAny, 0x63},
        {"vertical grow, falling", 81, 0, 85, kAny, 192, kAny, 116, kAny, kAny, 0x63},
        {"blink, off", 150, 0, 50, kAny, kAny, kAny, kAny, 100, kAny, 0x28},
        {"blink, on", 150, 0, 80, kAny, kAny, kAny, kAny, 0, kAny, 0x20},
        {"ease in, exit", 29, 1, 50, 250, kAny, kAny, kAny, 50, kAny, 0x9},
    };
    for (const auto& c : cases) {
        Effect(c.code, 0, c.exit);
        const QDXEffectState s = Run(c.code, c.p);
        auto check = [&](int aGot, int aWant, const char* aField) {
            // A field marked kAny is skipped, so a row states only what its effect is meant to
            // show.
            if (aWant != kAny)
                EXPECT_EQ(aGot, aWant) << c.what << ": " << aField;
        };
        check(s.x, c.x, "x");
        check(s.y, c.y, "y");
        check(s.width, c.w, "width");
        check(s.height, c.h, "height");
        check(int(s.transparency), c.transparency, "transparency");
        // The cast drops any fraction, so the table holds whole tenths of a degree cut towards
        // zero.
        check(int(s.rotation), c.rotation, "rotation");
        // The flags have no skip value: each row compares all the bits, so a missing one fails as
        // much as an extra one.
        EXPECT_EQ(s.flags, c.flags) << c.what;
    }
    DeleteClip();
}

// The turning and swinging entrances at points of their progress, as the previous table.
TEST_F(QDXEffectRoutinesTest, TurningEntrancesByTheirProgress)
{
    constexpr int kAny = -9999;
    // Several rows keep the centre while the size changes: the swivel is 120 wide at 340, and the
    // stretchy one 1600 wide at -400, both centred on 400. Drop and turn comes from above the
    // page, so y is half-way between -100 and 200, which is 50.
    const struct
    {
        const char* what;
        BYTE code;
        int p;
        int x, y, w, h, transparency, rotation;
        DWORD flags;
    } cases[] = {
        {"pinwheel, second part", 33, 50, 325, 212, 150, 75, 50, 2680, 0xf},
        {"pinwheel, first part", 33, 20, kAny, kAny, kAny, kAny, 80, 710, 0xf},
        {"swish, falling", 35, 20, kAny, -460, kAny, kAny, kAny, 3150, 0x5},
        {"whip, growing", 38, 30, 1733, 216, 132, 66, 70, kAny, 0xb},
        {"whip, sliding", 38, 80, 1000, kAny, kAny, kAny, 20, kAny, 0xb},
        {"centre revolve", 40, 50, 2775, 1850, kAny, kAny, kAny, kAny, 0x1},
        {"faded swivel", 41, 10, 340, kAny, 120, kAny, 90, kAny, 0xb},
        {"sling", 43, 20, -25, kAny, kAny, kAny, 80, 900, 0xd},
        {"stretchy", 45, 50, -400, kAny, 1600, kAny, 50, kAny, 0xb},
        {"faded zoom", 48, 50, 333, 217, 132, 66, 50, kAny, 0xb},
        {"drop and turn", 51, 50, kAny, 50, kAny, kAny, 50, 1800, 0xd},
        {"fold", 53, 50, 250, 820, 300, 50, 50, kAny, 0xb},
    };
    for (const auto& c : cases) {
        Effect(c.code);
        // At these points the effects are still under way, so each row pins a value inside a
        // formula rather than its resting place.
        const QDXEffectState s = Run(c.code, c.p);
        auto check = [&](int aGot, int aWant, const char* aField) {
            if (aWant != kAny)
                EXPECT_EQ(aGot, aWant) << c.what << ": " << aField;
        };
        check(s.x, c.x, "x");
        check(s.y, c.y, "y");
        check(s.width, c.w, "width");
        check(s.height, c.h, "height");
        check(int(s.transparency), c.transparency, "transparency");
        check(int(s.rotation), c.rotation, "rotation");
        EXPECT_EQ(s.flags, c.flags) << c.what;
    }
}
