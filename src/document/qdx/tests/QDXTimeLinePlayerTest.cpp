/*
 * Plays effects and page transitions through the time line player and checks both the player's own
 * state and pixels read back from a canvas in memory. A test puts groups on the page and hangs
 * effect blocks on them, and loading the time line turns those into steps. Time moves only when
 * test code advances the manual clock; OnTime then lets the player react and a draw shows the
 * result. Clock, page and canvas are built anew for each test, and a fixed seed makes the random
 * choices repeat.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwTestClockHeld.h"
#include "QDXTestPage.h"
#include "records/QDXTextBox.h"
#include "QDXTestSupport.h"
#include "animation/QDXAnimationClock.h"
#include "animation/QDXTimeLinePlayer.h"
#include "animation/QDXTransitions.h"
#include "render/QDXDibSection.h"

namespace {

// A shape whose drawing takes 60 ms of the manual clock.
class SlowShape : public CQDXShape
{
public:
    void Draw(void*, int, int) override
    {
        ++draws;
        // Moving the clock inside the draw charges the player for the time without any real
        // waiting, so the result does not depend on the machine's speed.
        KwPlatformClockAdvance(60);
    }
    int draws = 0;
};

// A page of coloured record groups played on a 1280 x 720 canvas on the manual clock, with a fixed seed.
class QDXTimeLinePlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QDXSetRandomSeed(7);
        m_screen = CreateCompatibleDC(nullptr);
        m_canvas = std::make_unique<CQDXDibSection>(m_screen);
        m_canvas->QDXCreateDibSection(1280, 720);
        m_dc = m_canvas->GetDC();
        m_page.Page().SetPageSize(1280, 720);
    }
    void TearDown() override
    {
        // The canvas was made from m_screen, so it goes before that DC is deleted. m_dc comes from
        // the canvas and must not be used after this line.
        m_canvas.reset();
        DeleteDC(m_screen);
        // Replaces the fixed seed, so that it does not outlast the test.
        QDXSetRandomSeed(-1);
    }
    CQDXTimeLinePlayer& Player() { return *m_page.Page().GetTimeLinePlayer(); }
    CQDXShapeGroup* Box(int aX, int aY, COLORREF aColour)
    {
        // The counter is raised before use: the boxes get the order numbers 1, 2, 3 as they are
        // created.
        return m_page.Records(aX, aY, 200, 120, aColour, aColour, WORD(++m_order));
    }
    CQDXEffect* Effect(CQDXShapeGroup* aGroup, BYTE aType, BYTE aTrigger, float aSeconds, BYTE aDirection = 0,
                       BYTE aExit = 0, BYTE aAfter = 0)
    {
        // Zeroed first, so fields not set below, such as the paragraph ones, stay 0 unless a test
        // sets them through GetBlock() before it loads the time line. In these tests trigger 1
        // waits for a click and 2 starts with the previous effect.
        QDXEffectBlock b{};
        b.head.kind = 93;
        b.shapeId = aGroup->GetObjectId();
        b.index = DWORD(++m_index);
        b.effectType = aType, b.triggerType = aTrigger, b.duration = aSeconds, b.repeatCount = 1;
        b.direction = aDirection, b.exit = aExit, b.afterEffect = aAfter;
        auto* effect = new CQDXEffect();
        effect->SetData(b);
        effect->SetType(93);
        // The page is handed the raw pointer and nothing here deletes it; the returned pointer is
        // only for changing or asking the effect later.
        m_page.Page().AddEffect(effect);
        return effect;
    }
    // The page drawn afresh on white.
    void Frame()
    {
        // Without the fill, pixels of an earlier frame would stay and a group that is now hidden
        // would still seem to show.
        m_canvas->QDXFill(255, 255, 255, 255);
        Player().Draw(&m_dc);
    }
    bool Shows(CQDXShapeGroup* aGroup, COLORREF aColour) const
    {
        // Samples one pixel 60 to the right of the centre of the group's bounds. A box at (400,
        // 100) is 200 by 120, so the pixel is (560, 160).
        QDXRect b{};
        aGroup->GetBoundRect(&b);
        const int x = (b.left + b.right) / 2 + 60, y = (b.top + b.bottom) / 2;
        const DWORD p = m_canvas->GetBits()[y * 1280 + x] & 0xFFFFFFu;
        // A COLORREF keeps red in its low byte while the canvas keeps blue there, so red and blue
        // change places: RGB(220, 40, 40) is compared as 0xDC2828. The match is exact, so a half
        // faded group counts as not shown.
        return p == (DWORD(GetRValue(aColour)) << 16 | DWORD(GetGValue(aColour)) << 8 | GetBValue(aColour));
    }
    // Rows are 1280 pixels apart with the top one first. Nothing checks the range, so the point
    // must lie on the canvas.
    DWORD At(int aX, int aY) const { return m_canvas->GetBits()[aY * 1280 + aX] & 0xFFFFFFu; }

    // Declared before m_page, so it is constructed before the page and destroyed after it.
    CKwTestClockHeld m_clock;
    CQDXTestPage m_page;
    HDC m_screen = nullptr;
    HDC m_dc = nullptr;
    std::unique_ptr<CQDXDibSection> m_canvas;
    int m_order = 0;
    int m_index = 0;
};

constexpr COLORREF kRed = RGB(220, 40, 40), kGreen = RGB(40, 170, 60), kBlue = RGB(40, 60, 220);

} // namespace

TEST_F(QDXTimeLinePlayerTest, APageWithoutEffectsShowsEverythingAtOnce)
{
    CQDXShapeGroup* a = Box(100, 100, kRed);
    CQDXShapeGroup* b = Box(500, 300, kGreen);
    // LoadTimeLine is not called here; the draw alone has to bring the player to the state checked
    // below.
    Frame();
    EXPECT_TRUE(Shows(a, kRed));
    EXPECT_TRUE(Shows(b, kGreen));
    // With no effects there is no step at all, so the last step is -1 and the player stands at its
    // first and last step at once.
    EXPECT_EQ(Player().GetLastStep(), -1);
    EXPECT_TRUE(Player().IsFinished());
    EXPECT_TRUE(Player().IsAtFirstStep());
    EXPECT_TRUE(Player().IsAtLastStep());
    EXPECT_EQ(Player().GetPlayedGroups().size(), 2u);
}

// Two click effects, the last hiding on the next click: three steps, walked forward and back on the manual clock.
TEST_F(QDXTimeLinePlayerTest, ClickEffectsPlayStepByStep)
{
    CQDXShapeGroup* fly = Box(400, 100, kRed);
    CQDXShapeGroup* fade = Box(400, 400, kBlue);
    CQDXShapeGroup* plain = Box(900, 250, kGreen);
    Effect(fly, 2, 1, 0.5f, 4);
    // The last argument hides the group on the next click, which costs a step of its own: fly,
    // fade and hiding make the 3 expected below.
    Effect(fade, 10, 1, 1.0f, 0, 0, 3);
    Player().LoadTimeLine();
    EXPECT_EQ(Player().GetLastStep(), 3);
    EXPECT_FALSE(Player().HasStepZero());
    // The rows build on each other: each starts from the step and clock time the row before left.
    // The fly lasts 500 ms and is checked at 0, 250 and 550 ms, so rows cannot be moved or dropped
    // alone.
    const struct
    {
        const char* what;
        int steps; // +1 NextStep, -1 PreviousStep, 0 none
        int advance;
        bool fly, fade;
        int step;
    } script[] = {
        {"before the first click", 0, 0, false, false, -1},
        {"the fly starts off the page", +1, 0, false, false, 1},
        {"half-way in from the left", 0, 250, false, false, 1},
        {"in place", 0, 300, true, false, 1},
        {"the fade starts", +1, 0, true, false, 2},
        {"the fade ends", 0, 1100, true, true, 2},
        {"hidden on the next click", +1, 0, true, false, 3},
        {"back: shown again", -1, 0, true, true, 2},
        {"back: the fade is undone", -1, 0, true, false, 1},
    };
    for (const auto& s : script) {
        if (s.steps > 0)
            Player().NextStep();
        else if (s.steps < 0)
            Player().PreviousStep();
        // The clock moves after the step is taken, so the advance counts as time inside the new
        // step. The other way round the fly would still be at its start in the half-way row.
        KwPlatformClockAdvance(s.advance);
        Player().OnTime();
        Frame();
        EXPECT_EQ(Shows(fly, kRed), s.fly) << s.what;
        EXPECT_EQ(Shows(fade, kBlue), s.fade) << s.what;
        EXPECT_TRUE(Shows(plain, kGreen)) << s.what;
        EXPECT_EQ(Player().GetCurrentStep(), s.step) << s.what;
    }
    // Half-way through the fly the group stands half-way between off the page and its place.
    Player().PreviousStep();
    // Going back from step 1 gives 0, although the page began at -1 and has no step zero.
    EXPECT_EQ(Player().GetCurrentStep(), 0);
    Player().NextStep();
    KwPlatformClockAdvance(250);
    // No OnTime is needed: the draw itself works out the position from the clock.
    Frame();
    QDXRect b{};
    fly->GetBoundRect(&b);
    // The fly begins a box width left of the page, at 400 - 600 = -200. At 250 of 500 ms half of
    // those 600 pixels remain, so the left edge is at 100 and the pixel checked below is the box's
    // centre.
    const int expectedLeft = 400 - (400 + 200) * 50 / 100;
    EXPECT_EQ(fly->GetCurrentState().left, expectedLeft);
    EXPECT_EQ(At(expectedLeft + 100, 160), 0xDC2828u);
}

// With-previous effects start by themselves when the page is drawn; stepping back from step 0 resets them.
TEST_F(QDXTimeLinePlayerTest, WithPreviousEffectsStartWhenThePageIsShown)
{
    CQDXShapeGroup* fade = Box(300, 200, kBlue);
    Effect(fade, 10, 2, 0.4f);
    Player().LoadTimeLine();
    EXPECT_TRUE(Player().HasStepZero());
    EXPECT_EQ(Player().GetLastStep(), 0);
    // This draw is what starts step zero, so it has to come before the check of the current step.
    Frame();
    EXPECT_EQ(Player().GetCurrentStep(), 0);
    EXPECT_FALSE(Player().IsAtFirstStep());
    KwPlatformClockAdvance(500);
    Player().OnTime();
    Frame();
    EXPECT_TRUE(Shows(fade, kBlue));
    // From step zero there is still one step back, to -1; that is why IsAtFirstStep is false at 0
    // and true only after this call.
    Player().PreviousStep();
    EXPECT_EQ(Player().GetCurrentStep(), -1);
    EXPECT_TRUE(Player().IsAtFirstStep());
    Frame();
    EXPECT_FALSE(Shows(fade, kBlue)) << "reset: the entrance waits again";
}

TEST_F(QDXTimeLinePlayerTest, GoingToAStepOrToTheEnd)
{
    CQDXShapeGroup* a = Box(100, 100, kRed);
    CQDXShapeGroup* b = Box(500, 100, kGreen);
    Effect(a, 10, 1, 1.0f);
    Effect(b, 10, 1, 1.0f);
    Player().LoadTimeLine();
    ASSERT_EQ(Player().GetLastStep(), 2);
    EXPECT_EQ(Player().GoToEffect(1, 1), 1);
    EXPECT_EQ(Player().GetNextFlag(), 1);
    EXPECT_EQ(Player().GoToEffect(1, 0), 1) << "the same step: only the flag";
    EXPECT_EQ(Player().GetNextFlag(), 0);
    // The clock has not moved, yet both one-second fades must be complete: going to the end skips
    // the playing.
    EXPECT_EQ(Player().GoToEffect(2, 0), 2) << "the last step without its flag is the end";
    EXPECT_TRUE(Player().IsFinished());
    Frame();
    EXPECT_TRUE(Shows(a, kRed));
    EXPECT_TRUE(Shows(b, kGreen));
    // A step past the last one is brought back to the last, here 9 to 2.
    EXPECT_EQ(Player().GoToEffect(9, 1), 2);
}

// A draw stops after 100 ms of drawing and the next tick's draw goes on from the group it stopped at.
TEST_F(QDXTimeLinePlayerTest, ADrawStopsAfterItsBudgetAndGoesOnNextTime)
{
    std::vector<SlowShape*> shapes;
    for (int i = 0; i < 4; ++i) {
        shapes.push_back(new SlowShape());
        // The page gets the raw shape pointer, while the vector only keeps it for reading the
        // counts. The groups stand at x = 100, 350, 600 and 850, clear of each other.
        m_page.Group(shapes.back(), 100 + i * 250, 100, 200, 100, WORD(i));
    }
    Frame();
    // After the first shape 60 ms are used and the draw goes on; after the second it is 120 ms and
    // it stops.
    EXPECT_EQ(shapes[0]->draws + shapes[1]->draws, 2);
    EXPECT_EQ(shapes[2]->draws, 0) << "60 + 60 ms reach the budget";
    ASSERT_NE(Player().GetLastPlayShapeGroup(), nullptr);
    const int redraws = Player().GetRedrawCount();
    Player().OnTime();
    EXPECT_EQ(Player().GetRedrawCount(), redraws + 1) << "the tick asks for the rest";
    // Draw is called directly because Frame would wipe the two shapes already on the canvas. The
    // remaining two take 120 ms as well, but no group is left after them, so the draw counts as
    // complete.
    Player().Draw(&m_dc);
    EXPECT_EQ(shapes[2]->draws, 1);
    EXPECT_EQ(shapes[3]->draws, 1);
    EXPECT_EQ(Player().GetLastPlayShapeGroup(), nullptr);
    EXPECT_EQ(shapes[0]->draws, 1) << "the rest only";
}

TEST_F(QDXTimeLinePlayerTest, AFastTransitionIsHalfWayAfter500Ms)
{
    Box(100, 100, kRed);
    QDXTransition t{};
    t.code = 257, t.speed = 3;
    m_page.Page().SetTransition(t);
    Frame();
    EXPECT_TRUE(Player().IsTransitionRunning());
    // The page has no effects, yet it is not at its last step while the transition runs.
    EXPECT_FALSE(Player().IsAtLastStep());
    KwPlatformClockAdvance(500);
    Player().OnTime();
    EXPECT_EQ(Player().GetTransitionPercent(), 50);
    KwPlatformClockAdvance(500);
    Player().OnTime();
    EXPECT_TRUE(Player().IsTransitionRunning()) << "ends on the first tick after 1000 ms";
    KwPlatformClockAdvance(60);
    Player().OnTime();
    EXPECT_FALSE(Player().IsTransitionRunning());
    EXPECT_EQ(Player().GetTransitionPercent(), 100);
}

// Each showing of a page with the random transition plays one of the 61 codes, the same ones under one seed.
TEST_F(QDXTimeLinePlayerTest, TheRandomTransitionPicksAmongTheCodes)
{
    Box(100, 100, kRed);
    QDXTransition t{};
    t.code = 513, t.speed = 2;
    m_page.Page().SetTransition(t);
    std::vector<WORD> picked;
    for (int i = 0; i < 20; ++i) {
        // Makes the next draw load the page again and so pick a new code.
        Player().SetLoaded(false);
        Frame();
        picked.push_back(Player().GetPlayedTransition());
        EXPECT_NE(std::find(std::begin(kQDXTransitionCodes), std::end(kQDXTransitionCodes), picked.back()),
                  std::end(kQDXTransitionCodes));
    }
    // Repeats the seed from SetUp. The first pick comes back only as long as nothing takes a
    // random number between SetUp and the first Frame.
    QDXSetRandomSeed(7);
    Player().SetLoaded(false);
    Frame();
    EXPECT_EQ(Player().GetPlayedTransition(), picked[0]) << "repeats under the seed";
}

// The player's clock counts from the engine's start in 64 bits: a machine up for 25 days still plays entrances.
TEST_F(QDXTimeLinePlayerTest, ALongUptimeStillShowsEntrances)
{
    // The result is dropped: the call lets the count begin before the jump, so that the 25 days
    // are part of it.
    QDXAnimationNow();
    // 25 days are 2,160,000,000 ms, just above the 2,147,483,647 a signed 32-bit number holds. The
    // LL keeps the product itself from overflowing.
    KwPlatformClockAdvance(25LL * 24 * 3600 * 1000);
    ASSERT_GT(QDXAnimationNow(), int64_t(INT32_MAX));
    CQDXShapeGroup* fade = Box(300, 200, kBlue);
    Effect(fade, 10, 1, 0.5f);
    Player().LoadTimeLine();
    Player().NextStep();
    KwPlatformClockAdvance(250);
    Frame();
    EXPECT_EQ(fade->GetCurrentState().transparency, 50);
    KwPlatformClockAdvance(300);
    Player().OnTime();
    Frame();
    EXPECT_TRUE(Shows(fade, kBlue));
}

// A random effect plays an entrance other than itself for 0.5, 1.5 or 2.5 s, drawn anew on each loading.
TEST_F(QDXTimeLinePlayerTest, RandomEffectsDrawTheirCodeAndLength)
{
    CQDXShapeGroup* a = Box(100, 100, kRed);
    CQDXEffect* random = Effect(a, 24, 1, 1.0f);
    std::set<WORD> codes;
    for (int i = 0; i < 30; ++i) {
        Player().LoadTimeLine();
        const WORD code = random->GetPlayingType();
        EXPECT_GE(code, 1);
        EXPECT_LE(code, 53);
        EXPECT_NE(code, 24);
        // Loading writes the drawn length over the 1.0 s set above. The three lengths are exact in
        // binary, so comparing floats with == is sound.
        const float d = random->GetBlock().duration;
        EXPECT_TRUE(d == 0.5f || d == 1.5f || d == 2.5f) << d;
        codes.insert(code);
    }
    EXPECT_GT(codes.size(), 5u);
}

// Effects whose group is not on the page go when the time line loads.
TEST_F(QDXTimeLinePlayerTest, EffectsWithoutTheirShapeAreDropped)
{
    CQDXShapeGroup* a = Box(100, 100, kRed);
    Effect(a, 10, 1, 1.0f);
    CQDXEffect* lost = Effect(a, 10, 1, 1.0f);
    // The id must belong to no group on the page, and it has to change before the load, which does
    // the dropping.
    lost->GetBlock().shapeId = 0x7777;
    Player().LoadTimeLine();
    EXPECT_EQ(m_page.Page().GetEffects().size(), 1u);
    EXPECT_EQ(Player().GetLastStep(), 1);
}

// An effect on one paragraph of a text box hides that paragraph until it plays; the other stands.
TEST_F(QDXTimeLinePlayerTest, ParagraphEffectsPlayOnTheirParagraph)
{
    const DWORD font = m_page.Font("Arial", 22, 700);
    const DWORD first = m_page.Run("First", 100, 100, font, 22, RGB(200, 30, 30));
    const DWORD second = m_page.Run("Second", 100, 150, font, 22, RGB(30, 30, 200));
    const DWORD p1 = m_page.Paragraph({first}, 0, QDXRect{100, 100, 300, 130});
    const DWORD p2 = m_page.Paragraph({second}, 0, QDXRect{100, 150, 300, 180});
    CQDXShapeGroup* text = m_page.Text(m_page.TextBox({p1, p2}), 90, 90, 300, 120);
    CQDXEffect* fly = Effect(text, 2, 1, 0.5f, 4);
    // Paragraphs count from 1 here, while GetParagraph counts from 0: this one is GetParagraph(0)
    // below.
    fly->GetBlock().paragraph = 1;
    fly->GetBlock().buildByLevelEffect = 1;
    fly->GetBlock().textUnitEffect = 1; // by letter: the paragraph gets its letters when the time line loads
    // Counts the pixels that are not white in the rows from aTop up to but not including aBottom.
    // Row 135 lies between the paragraphs, which end at 130 and begin at 150, so each band sees
    // one of them.
    auto inked = [&](int aTop, int aBottom) {
        int n = 0;
        for (int y = aTop; y < aBottom; ++y)
            for (int x = 90; x < 400; ++x)
                n += At(x, y) != 0xFFFFFFu ? 1 : 0;
        return n;
    };
    Player().LoadTimeLine();
    CQDXTextBox* box = text->GetShape(0)->shape->GetTextBox();
    EXPECT_EQ(box->GetParagraph(0)->GetLetterCount(), 5);
    EXPECT_EQ(box->GetParagraph(1)->GetLetterCount(), 0) << "no effect by letter";
    EXPECT_EQ(Player().GetLastStep(), 1);
    Frame();
    EXPECT_EQ(inked(80, 135), 0) << "the first paragraph waits for its entrance";
    EXPECT_GT(inked(135, 190), 20) << "the second stands";
    Player().NextStep();
    KwPlatformClockAdvance(600);
    Player().OnTime();
    Frame();
    EXPECT_GT(inked(80, 135), 20) << "in place after the fly";
}
