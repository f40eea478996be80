// The viewer's window over an engine double: the fit rule, what the canvas shows (the empty text, small pictures
// centred, large ones shrunk), what a zero client area and the remote rectangle change, the viewer's input as
// records while control is on, full screen and back, and the refused close.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "AsInputRecords.h"
#include "AsTestWindows.h"
#include "CAsBrowser.h"
#include "CAsDataPipe.h"
#include "CAsMgrBase.h"
#include "KwPlatformFiles.h"
#include "KwTestClockHeld.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwUserPickers.h"
#include "KwTestLogProbe.h"
#include "KwTestSettle.h"
#include "KwTestWindowGolden.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserWindows.h"

namespace {

// The viewer side of the engine: a picture of four coloured quarters in a white border, bottom-up as the engine
// gives it.
class CAsTestBrowseEngine : public IVideoEngineBrowse
{
public:
    // Fills the store for one picture size. The quarters are red, green, blue and yellow, reading
    // top-left, top-right, bottom-left, bottom-right, so a flipped, mirrored or channel-swapped
    // paint shows up in a golden image. Row 0 goes to the last stored row: at 100x60 the top-left
    // pixel lands at index 59 * 100. The two-pixel white border makes a cut-off edge visible.
    void SetPicture(int aWidth, int aHeight)
    {
        m_Width = aWidth;
        m_Height = aHeight;
        m_Pixels.assign(static_cast<size_t>(aWidth) * aHeight, 0);
        for (int y = 0; y < aHeight; ++y) {
            for (int x = 0; x < aWidth; ++x) {
                const bool border = x < 2 || y < 2 || x >= aWidth - 2 || y >= aHeight - 2;
                const bool left = x < aWidth / 2;
                const bool top = y < aHeight / 2;
                uint32_t bgr = border ? 0xFFFFFF
                               : top  ? (left ? 0xFF0000u : 0x00C000u)
                                      : (left ? 0x0000FFu : 0xFFFF00u);
                // bottom-up rows, BGRA bytes: 0x00RRGGBB in memory order
                m_Pixels[static_cast<size_t>(aHeight - 1 - y) * aWidth + x] = bgr;
            }
        }
    }
    int Begin(HWND, IVideoEngineBrowseSink*) override { return 0; }
    void Stop() override {}
    void Pause() override {}
    void Resume() override {}
    // The out values are written even when the answer is FALSE, so before the first SetPicture a
    // caller reads 0x0 at 32 bits.
    BOOL GetPictureSize(int32_t* aWidth, int32_t* aHeight, int32_t* aBits) override
    {
        *aWidth = m_Width;
        *aHeight = m_Height;
        *aBits = 32;
        return m_Width > 0;
    }
    int InputData(const char*, DWORD, DWORD) override { return 0; }
    DWORD GetFrameCount() override { return 0; }
    // Returns 0 in every case, so the delivered byte count alone tells success from refusal. The
    // call is counted before any check, which is why a count of 0 proves that nobody asked at all,
    // not merely that nothing was copied.
    int CopyPicture(BYTE* aBuffer, DWORD aCapacity, DWORD* aDelivered) override
    {
        ++m_nCopies;
        const size_t bytes = m_Pixels.size() * 4;
        *aDelivered = 0;
        if (m_Pixels.empty() || aCapacity < bytes || !m_bDeliver)
            return 0;
        std::memcpy(aBuffer, m_Pixels.data(), bytes);
        *aDelivered = static_cast<DWORD>(bytes);
        return 0;
    }
    int HasPicture() override { return m_Pixels.empty() ? 0 : 1; }

    int m_Width = 0;
    int m_Height = 0;
    // When false, CopyPicture delivers nothing while HasPicture and GetPictureSize still report a
    // picture. That is how a test reaches the paint that finds an engine but gets no bitmap data.
    bool m_bDeliver = true;
    int m_nCopies = 0;
    std::vector<uint32_t> m_Pixels;
};

// The manager as the viewer's windows see it: the engine (or none), the pipe, the channel and the toolbar.
class CAsTestBrowserSite : public CAsMgrBase, public IAsBrowserSite
{
public:
    void ChangeWorkMode(int) override {}
    int SendUnit(const CQuenSID&, const CAsUnit&, DATA_Priority) override { return 0; }
    // Switching m_bEngine off hides the engine without touching its picture, so a test can take it
    // away and give it back.
    IVideoEngineBrowse* BrowseEngine() override { return m_bEngine ? &m_Engine : nullptr; }
    CAsDataPipe& BrowsePipe() override { return m_Pipe; }
    void RejoinChannel() override { ++m_nRejoins; }
    // Null both for a floating toolbar and for one that was never created, as in tests that leave
    // m_hToolbar unset; the frame then has no toolbar to lay out.
    HWND DockedToolbar() override { return m_bDocked ? m_hToolbar : nullptr; }
    // Keeps each request in order and also changes what DockedToolbar answers from then on, so a
    // layout that runs after the request already sees the new state.
    void PlaceToolbar(bool aDock) override
    {
        m_Placements.push_back(aDock);
        m_bDocked = aDock;
    }
    std::string SnapshotFileName() override { return "Meeting"; }
    DWORD CommentNode() override { return 0x200; }
    std::u16string CommentName() override { return u"viewer"; }
    void SendComment(const CAsUnit& aUnit) override { m_Comments.push_back(aUnit); }
    std::vector<CAsUnit> m_Comments;

    CAsTestBrowseEngine m_Engine;
    bool m_bEngine = true;
    // The base classes are complete when the pipe receives the site, but the members declared
    // below this one are not yet initialised.
    CAsDataPipe m_Pipe{*this};
    int m_nRejoins = 0;
    HWND m_hToolbar = nullptr;
    bool m_bDocked = false;
    std::vector<bool> m_Placements;
};

// A client rectangle starts at 0,0, so callers use right and bottom directly as width and height.
// If the window is gone the result stays all zeros.
RECT ClientRectOf(HWND aWindow)
{
    RECT rect{};
    ::GetClientRect(aWindow, &rect);
    return rect;
}

// The browser keeps working with the site it was built on, so the site is declared before it and
// TearDown destroys the browser first. The held clock means timers move only when a test advances
// the time.
class CAsBrowserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Browser = std::make_unique<CAsBrowser>(m_Site);
        // A fatal failure in SetUp keeps the test body from running, so the tests can use the
        // frame's windows without checking them. The outer frame is 320 by 240 pixels, which
        // bounds every windowed fit below.
        ASSERT_NE(nullptr, m_Browser->CreateFrame(nullptr, RECT{20, 20, 340, 260}, u"Shared screen",
                                                  CAsBrowser::kFrameStyle, 0));
        ::ShowWindow(m_Browser->m_hWnd, SW_SHOW);
        Settle();
    }
    void TearDown() override { m_Browser.reset(); }
    // Invalidates and paints the frame with all its children at once, then settles, so that pixel
    // and golden checks compare finished windows. Tests that must see what an earlier paint left
    // behind have to avoid it, because it forces a new one.
    void Settle()
    {
        ::RedrawWindow(m_Browser->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        KwTestSettle();
    }
    // Gives the engine its picture before announcing the size, since the repaint that follows
    // copies from the engine. The last argument of ChangeImageRect is 1 for the picture itself and
    // 0 for the presenter's screen rectangle. With a zero or negative size the engine keeps its
    // previous picture and only the announcement changes.
    void Announce(int aWidth, int aHeight, int aBits = 32)
    {
        if (aWidth > 0 && aHeight > 0)
            m_Site.m_Engine.SetPicture(aWidth, aHeight);
        m_Browser->View().ChangeImageRect(RECT{0, 0, aWidth, aHeight}, aBits, 1);
        m_Browser->View().Repaint();
        Settle();
    }
    HWND Canvas() { return m_Browser->View().Canvas().m_hWnd; }
    HWND View() { return m_Browser->View().m_hWnd; }
    // A screen point at a canvas client point.
    POINT OnCanvas(int aX, int aY)
    {
        POINT point{aX, aY};
        ::ClientToScreen(Canvas(), &point);
        return point;
    }

    CKwTestClockHeld m_Clock;
    CAsTestBrowserSite m_Site;
    std::unique_ptr<CAsBrowser> m_Browser;
};

TEST(AsFitPictureTest, ShrinksToFitKeepsTheAspectNeverEnlargesAndCentres)
{
    struct Row
    {
        int m_w, m_h, m_cw, m_ch;
        // The expected return value. False also means that the result is left untouched, so the
        // remaining numbers of such a row are not compared.
        bool m_changed;
        double m_scale;
        int m_x, m_y, m_fw, m_fh;
    };
    // The scale is picture size over client size, taking the larger of the two ratios and never
    // less than 1. For 1920x1080 in 1280x1024 the ratios are 1.5 and about 1.05, so 1.5 wins: the
    // height becomes 1080 / 1.5 = 720 and the top margin (1024 - 720) / 2 = 152. For 101x51 in
    // 100x100 the scale is 1.01 and 51 / 1.01 = 50.49 is cut to 50. An empty 0x0 picture still
    // succeeds and is placed at the client's centre.
    const Row rows[] = {
        {100, 60, 300, 200, true, 1.0, 100, 70, 100, 60}, // smaller: own size, centred
        {300, 200, 300, 200, true, 1.0, 0, 0, 300, 200}, // exactly the client
        {1920, 1080, 1280, 720, true, 1.5, 0, 0, 1280, 720}, // same aspect
        {1920, 1080, 1280, 1024, true, 1.5, 0, 152, 1280, 720}, // wider: bars above and below
        {1000, 2000, 800, 600, true, 2000.0 / 600, 250, 0, 300, 600}, // taller: bars left and right
        {101, 51, 100, 100, true, 1.01, 0, 25, 100, 50}, // truncated toward zero
        {0, 0, 300, 200, true, 1.0, 150, 100, 0, 0}, // no picture yet
        {640, 480, 0, 200, false, 0, 0, 0, 0, 0}, // zero client width
        {640, 480, 300, 0, false, 0, 0, 0, 0, 0}, // zero client height
        {640, 480, -5, 200, false, 0, 0, 0, 0, 0}, // no negative sizes
        {-640, 480, 300, 200, false, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        CAsFit fit;
        // A marker that none of the rows produces as a position, so an unwanted write on the
        // refused rows is noticed.
        fit.m_X = -7; // left alone when nothing changes
        ASSERT_EQ(r.m_changed, AsFitPicture(r.m_w, r.m_h, r.m_cw, r.m_ch, fit)) << r.m_w << "x" << r.m_h;
        if (!r.m_changed) {
            EXPECT_EQ(-7, fit.m_X);
            continue;
        }
        EXPECT_DOUBLE_EQ(r.m_scale, fit.m_Scale) << r.m_w << "x" << r.m_h << " in " << r.m_cw << "x" << r.m_ch;
        EXPECT_EQ(r.m_x, fit.m_X) << r.m_w << "x" << r.m_h << " in " << r.m_cw << "x" << r.m_ch;
        EXPECT_EQ(r.m_y, fit.m_Y) << r.m_w << "x" << r.m_h << " in " << r.m_cw << "x" << r.m_ch;
        EXPECT_EQ(r.m_fw, fit.m_Width) << r.m_w << "x" << r.m_h << " in " << r.m_cw << "x" << r.m_ch;
        EXPECT_EQ(r.m_fh, fit.m_Height) << r.m_w << "x" << r.m_h << " in " << r.m_cw << "x" << r.m_ch;
    }
}

TEST(AsPictureBytesTest, RowsArePaddedAndAnnouncedSizesAreBounded)
{
    struct Row
    {
        int64_t m_w, m_h, m_bits;
        uint64_t m_bytes;
    };
    // A row of pixels is rounded up to a multiple of 4 bytes: 3 pixels at 8 bits take 4 bytes,
    // times 3 rows is 12. The limit of 8192 applies to each side and is inclusive. A result of 0
    // stands for every refusal, including an unsupported depth such as 48. The last row's true
    // size, taken modulo 2^32, would be just 4 bytes, which a 32-bit count would pass as a tiny
    // buffer.
    const Row rows[] = {
        {10, 5, 24, 160}, // 30 bytes a row padded to 32
        {1920, 1080, 32, 1920ull * 1080 * 4},
        {3, 3, 8, 12},
        {8192, 8192, 32, 8192ull * 8192 * 4}, // the largest taken
        {0, 100, 32, 0},
        {100, 0, 32, 0},
        {100, 100, 0, 0},
        {-4, 100, 32, 0},
        {8193, 8192, 32, 0}, // beyond what a screen is
        {8192, 8193, 32, 0},
        {100, 100, 48, 0},
        {0x7FFFFFFF, 0x7FFFFFFF, 32, 0}, // would wrap a 32-bit count
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.m_bytes, AsPictureBytes(r.m_w, r.m_h, r.m_bits)) << r.m_w << "x" << r.m_h << "x" << r.m_bits;
}

TEST_F(CAsBrowserTest, WithoutAnEngineOrAPictureTheCanvasSaysItWaits)
{
    m_Site.m_bEngine = false;
    // A size is announced although there is no engine, so the waiting text must depend on the
    // engine and not on the rectangle alone.
    m_Browser->View().ChangeImageRect(RECT{0, 0, 200, 100}, 32, 1);
    ::MoveWindow(Canvas(), 0, 0, ClientRectOf(View()).right, ClientRectOf(View()).bottom, TRUE);
    Settle();
    // A point near the corner is read to check the background colour by value, apart from the
    // golden image.
    EXPECT_EQ(RGB(0, 118, 163), KwTestWindowPixel(Canvas(), 3, 3));
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Browser->m_hWnd, "as-viewer-empty"));

    // An engine without a picture shows the same.
    m_Site.m_bEngine = true;
    m_Browser->View().Repaint();
    Settle();
    // CopyPicture counts refused calls too, so 0 means the canvas found out that there is no
    // picture without asking for a copy.
    EXPECT_EQ(0, m_Site.m_Engine.m_nCopies);
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Browser->m_hWnd, "as-viewer-empty"));
}

TEST_F(CAsBrowserTest, SmallPicturesAreCentredAndLargeOnesShrunkWithTheirAspect)
{
    // Measured on the view, not the canvas: the canvas window is itself moved and sized to the
    // fitted picture, so its client area is the result and not the input.
    const RECT client = ClientRectOf(View());
    Announce(100, 60);
    CAsFit fit;
    ASSERT_TRUE(AsFitPicture(100, 60, client.right, client.bottom, fit));
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(Canvas()), RECT{fit.m_X, fit.m_Y, fit.m_X + 100, fit.m_Y + 60}));
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Browser->m_hWnd, "as-viewer-small"));

    Announce(1280, 400);
    ASSERT_TRUE(AsFitPicture(1280, 400, client.right, client.bottom, fit));
    EXPECT_EQ(0, fit.m_X) << "the smaller margin is 0";
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(Canvas()), RECT{0, fit.m_Y, fit.m_Width, fit.m_Y + fit.m_Height}));
    // Both sides are cut to whole pixels, so the aspect is only nearly kept. At 320x100 the ratio
    // is 3.2, and losing one row gives 320 / 99 = 3.23, which is still within the tolerance.
    EXPECT_NEAR(1280.0 / 400, static_cast<double>(fit.m_Width) / fit.m_Height, 0.05);
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Browser->m_hWnd, "as-viewer-large"));

    // The picture buffer grows and is never shrunk.
    const uint64_t capacity = m_Browser->View().Canvas().GetBufferCapacity();
    // Exactly the bytes of the large picture, 2,048,000, with no spare room added.
    EXPECT_EQ(1280u * 400 * 4, capacity);
    Announce(100, 60);
    // The small picture needs only 24,000 bytes and is served from the buffer already there.
    EXPECT_EQ(capacity, m_Browser->View().Canvas().GetBufferCapacity());
}

TEST_F(CAsBrowserTest, PaintsThatCannotDrawSayWhyAndKeepThePicture)
{
    Announce(100, 60);
    struct Row
    {
        const char* m_what;
        int m_w, m_h, m_bits;
        bool m_deliver;
        bool m_engine;
        const char* m_line;
    };
    const Row rows[] = {
        {"a zero width", 0, 60, 32, true, true, "AS.CAsBrowserView::DoPaint 1 dwTempSize = 0!"},
        {"a zero height", 100, 0, 32, true, true, "AS.CAsBrowserView::DoPaint 1 dwTempSize = 0!"},
        {"zero bits", 100, 60, 0, true, true, "AS.CAsBrowserView::DoPaint 1 dwTempSize = 0!"},
        {"a size beyond any screen", 9000, 60, 32, true, true, "AS.CAsBrowserView::DoPaint 1 dwTempSize = 0!"},
        {"no delivered picture", 100, 60, 32, false, true, "AS.CAsBrowserView Can not Get Bitmap Data!"},
    };
    // SetImageRect goes straight to the canvas, past the view's layout, so the window keeps the
    // size of the good picture while the announced numbers change. DoPaint is called directly on a
    // window DC, so exactly one paint runs per row, and the probe, created just before it, counts
    // only that paint's lines.
    for (const Row& r : rows) {
        m_Site.m_Engine.m_bDeliver = r.m_deliver;
        m_Browser->View().Canvas().SetImageRect(RECT{0, 0, r.m_w, r.m_h}, r.m_bits);
        CKwTestLogProbe probe;
        HDC dc = ::GetDC(Canvas());
        m_Browser->View().Canvas().DoPaint(dc);
        ::ReleaseDC(Canvas(), dc);
        EXPECT_EQ(1u, probe.CountContaining(r.m_line)) << r.m_what;
    }
    // A missing engine is told apart from a missing picture by its own log line.
    m_Site.m_bEngine = false;
    CKwTestLogProbe probe;
    HDC dc = ::GetDC(Canvas());
    m_Browser->View().Canvas().DoPaint(dc);
    ::ReleaseDC(Canvas(), dc);
    EXPECT_EQ(1u, probe.CountContaining("AS.CAsBrowserView::DoPaint 0 p = NULL!"));
    // None of them drew: the last good picture stays.
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Browser->m_hWnd, "as-viewer-small"));
}

TEST_F(CAsBrowserTest, AZeroClientAreaAndTheRemoteRectangleLeaveTheLayout)
{
    Announce(100, 60);
    const RECT before = AsTestPlaceIn(Canvas());
    {
        CKwTestLogProbe probe;
        // The 0 marks the presenter's screen rectangle. It changes only the coordinates that
        // comments are mapped from, neither the picture's size nor its place.
        m_Browser->View().ChangeImageRect(RECT{0, 0, 1600, 900}, 32, 0);
        EXPECT_EQ(1u, probe.CountContaining("AS.CAsBrowserView::Remote Rect: 0,0,1600,900"));
        // The shorter text is also contained in the line counted above, so 2 means that line plus
        // one more without the prefix.
        EXPECT_EQ(2u, probe.CountContaining("CAsBrowserView::Remote Rect: 0,0,1600,900"))
            << "the view's and the canvas's";
    }
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(Canvas()), before));
    // Asked before anything settles, since a paint would clear the update region and hide an
    // unwanted invalidation.
    EXPECT_EQ(::GetUpdateRect(Canvas(), nullptr, FALSE), FALSE) << "a remote rectangle repaints nothing";
    const SIZE window = m_Browser->View().Canvas().AnnotationWindowExtent();
    const SIZE viewport = m_Browser->View().Canvas().AnnotationViewportExtent();
    // The window extent is the presenter's screen and the viewport extent the canvas in pixels, so
    // a comment at 800,450 is drawn at 50,30. The axes scale separately, here by 16 and by 15.
    EXPECT_EQ(1600, window.cx);
    EXPECT_EQ(900, window.cy);
    EXPECT_EQ(100, viewport.cx);
    EXPECT_EQ(60, viewport.cy);

    // The frame shrunk to nothing: the view keeps the canvas where it was.
    RECT frame{};
    ::GetWindowRect(m_Browser->m_hWnd, &frame);
    ::MoveWindow(View(), 0, 0, 0, 0, TRUE);
    // With a zero client area AsFitPicture refuses, so even a new picture size must not move the
    // canvas.
    m_Browser->View().ChangeImageRect(RECT{0, 0, 50, 30}, 32, 1);
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(Canvas()), before));
}

TEST_F(CAsBrowserTest, TheViewersInputBecomesRecordsOnlyWhileControlIsOn)
{
    Announce(100, 60);
    CAsBrowserView& view = m_Browser->View();
    // Held as a reference and read again after each step, so it relies on Pending returning the
    // pipe's own string and not a copy.
    const std::string& pending = m_Site.m_Pipe.Pending();
    auto record = [&](size_t aIndex) { return AsRecordAt(pending, aIndex); };
    // The position words carry the bits of a 32-bit float, not a number to convert. Copying the
    // bytes reads them back without breaking the aliasing rules.
    auto fraction = [](uint32_t aWord) {
        float value = 0;
        std::memcpy(&value, &aWord, 4);
        return value;
    };

    // Control off: nothing reaches the pipe, but the last move is remembered.
    POINT at = OnCanvas(50, 30);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x, at.y);
    KwTestSettle();
    EXPECT_TRUE(pending.empty());

    // Turning control on also starts the pipe; the move remembered from before is kept across the
    // switch.
    view.EnableCtrl(true);
    EXPECT_TRUE(m_Browser->View().Canvas().IsRemoteControl());
    ASSERT_TRUE(m_Site.m_Pipe.IsRunning());
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x, at.y);
    KwTestSettle();
    EXPECT_TRUE(pending.empty()) << "the same point as the last move makes no record";

    struct Step
    {
        const char* m_what;
        int m_action; // 0 move, 1 key down, 2 key up, 3 left down, 4 left up, 5 wheel, 6 right down
        int m_x, m_y;
        UINT m_key;
        int m_wheel;
        size_t m_records; // in the pipe afterwards
    };
    // The record counts are running totals, so a step that repeats the previous total must add
    // nothing. Both Windows keys are held back from the presenter, in either direction. The left
    // press lands at a new point without a move before it and still makes one record, because the
    // press carries its own position.
    const Step steps[] = {
        {"a move", 0, 25, 15, 0, 0, 1},
        {"a move to the same point", 0, 25, 15, 0, 0, 1},
        {"the left Windows key", 1, 0, 0, 0x5B, 0, 1},
        {"the right Windows key released", 2, 0, 0, 0x5C, 0, 1},
        {"a key", 1, 0, 0, 'A', 0, 2},
        {"its release", 2, 0, 0, 'A', 0, 3},
        {"a left press elsewhere", 3, 75, 45, 0, 0, 4},
        {"its release", 4, 75, 45, 0, 0, 5},
        {"a wheel turned toward the user", 5, 75, 45, 0, -120, 6},
        {"a right press", 6, 75, 45, 0, 0, 7},
    };
    for (const Step& s : steps) {
        const POINT p = OnCanvas(s.m_x, s.m_y);
        switch (s.m_action) {
        case 0:
            KwPlatformInjectMouse(KW_MOUSE_MOVE, p.x, p.y);
            break;
        case 1:
        case 2:
            // Actions 1 and 2 share this call; the comparison yields true for the press and false
            // for the release.
            KwPlatformInjectKey(s.m_key, s.m_action == 1);
            break;
        case 3:
            KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, p.x, p.y);
            break;
        case 4:
            KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, p.x, p.y);
            break;
        case 5:
            KwPlatformInjectMouse(KW_MOUSE_WHEEL, p.x, p.y, s.m_wheel);
            break;
        default:
            KwPlatformInjectMouse(KW_MOUSE_RIGHT_DOWN, p.x, p.y);
            break;
        }
        KwTestSettle();
        // Compares bytes and not a counter, so a record of the wrong length fails as well as a
        // missing or extra one.
        EXPECT_EQ(s.m_records * AS_RECORD_SIZE, pending.size()) << s.m_what;
    }
    // A plain condition instead of a fatal assertion: after a wrong count the records are not
    // indexed, but the checks on ending control still run.
    if (pending.size() == 7 * AS_RECORD_SIZE) {
        EXPECT_EQ(AS_RECORD_MOUSE, record(0).m_Kind);
        EXPECT_EQ(AS_MSG_MOVE, record(0).m_Message);
        // Positions are fractions of the picture, so they hold at any window size: 25 of 100
        // across and 15 of 60 down both give 0.25.
        EXPECT_FLOAT_EQ(0.25f, fraction(record(0).m_First));
        EXPECT_FLOAT_EQ(0.25f, fraction(record(0).m_Second));
        EXPECT_EQ(AS_RECORD_KEYBOARD, record(1).m_Kind);
        EXPECT_EQ(AS_MSG_KEYDOWN, record(1).m_Message);
        EXPECT_EQ(static_cast<uint32_t>('A'), record(1).m_First);
        EXPECT_EQ(AS_MSG_KEYUP, record(2).m_Message);
        EXPECT_EQ(AS_MSG_LDOWN, record(3).m_Message);
        EXPECT_FLOAT_EQ(0.75f, fraction(record(3).m_First));
        EXPECT_FLOAT_EQ(0.75f, fraction(record(3).m_Second));
        EXPECT_EQ(AS_MSG_LUP, record(4).m_Message);
        EXPECT_EQ(AS_MSG_WHEEL, record(5).m_Message);
        // As an unsigned word -120 is 0xFFFFFF88, which already has the top bit set, so the
        // expected value is 0xFFFFFF88.
        EXPECT_EQ(static_cast<uint32_t>(-120) | 0x80000000u, record(5).m_First);
        EXPECT_EQ(AS_MSG_RDOWN, record(6).m_Message);
        EXPECT_EQ(0u, record(6).m_First) << "a right press carries no point";
    }

    // Control ends: the pipe stops with nothing left in it.
    view.EnableCtrl(false);
    EXPECT_FALSE(m_Site.m_Pipe.IsRunning());
    EXPECT_TRUE(pending.empty());
    KwPlatformInjectKey('B', true);
    KwPlatformInjectKey('B', false);
    KwTestSettle();
    EXPECT_TRUE(pending.empty());
}

TEST_F(CAsBrowserTest, ControlOnAShrunkPictureGivesFractionsOfThePicture)
{
    Announce(1280, 400);
    m_Browser->View().EnableCtrl(true);
    const CAsBrowseCanvas& canvas = m_Browser->View().Canvas();
    const RECT dest = canvas.GetDestRect();
    // Started at 1 because the expected answer is 0, the bit pattern of 0.0f; a call that wrote
    // nothing would otherwise pass.
    uint32_t words[2] = {1, 1};
    canvas.ClientToImage(dest.left, dest.top, words[0], words[1]);
    EXPECT_EQ(0u, words[0]) << "the picture's corner is 0.0";
    EXPECT_EQ(0u, words[1]);
    const int cx = (dest.left + dest.right) / 2;
    const int cy = (dest.top + dest.bottom) / 2;
    canvas.ClientToImage(cx, cy, words[0], words[1]);
    float x = 0;
    float y = 0;
    std::memcpy(&x, &words[0], 4);
    std::memcpy(&y, &words[1], 4);
    EXPECT_NEAR(0.5f, x, 0.02f);
    EXPECT_NEAR(0.5f, y, 0.02f);
    // Repeats the canvas's own steps: the offset inside the drawn picture times the scale, cut to
    // a whole picture pixel, then divided by the picture's width. If the picture were drawn 311
    // wide from 0, the middle is 155, the scale about 4.116, the product 637.9 is cut to 637, and
    // the fraction is 637 / 1280 = 0.4977.
    const int expectX = static_cast<int>((cx - dest.left) * canvas.GetScale());
    EXPECT_FLOAT_EQ(static_cast<float>(expectX) / 1280.0f, x) << "the point is truncated before it is divided";
}

TEST_F(CAsBrowserTest, CursorFollowsControl)
{
    Announce(100, 60);
    const POINT at = OnCanvas(10, 10);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x, at.y);
    KwTestSettle();
    // System cursors loaded with a null instance are shared, so loading the arrow again gives the
    // same handle and the two can be compared.
    EXPECT_EQ(LoadCursorA(nullptr, IDC_ARROW), GetCursor());
    m_Browser->View().EnableCtrl(true);
    // Moves by one pixel so that the window gets a new mouse move and has a reason to choose its
    // cursor again.
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x + 1, at.y);
    KwTestSettle();
    EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), GetCursor());
}

TEST_F(CAsBrowserTest, FullScreenFloatsTheToolbarAndBackDocksIt)
{
    Announce(100, 60);
    RECT windowed{};
    ::GetWindowRect(m_Browser->m_hWnd, &windowed);
    // Taken before the switch, because going full screen replaces the style and the way back has
    // to restore this exact value.
    const LONG style = ::GetWindowLongW(m_Browser->m_hWnd, GWL_STYLE);
    m_Browser->SetFullScreen(true);
    Settle();
    RECT screen{};
    ::GetWindowRect(::GetDesktopWindow(), &screen);
    RECT full{};
    ::GetWindowRect(m_Browser->m_hWnd, &full);
    EXPECT_TRUE(AsTestSameRect(full, screen));
    // The two clipping bits are masked out, so the check covers only what matters here: a visible
    // popup without caption or border.
    EXPECT_EQ(static_cast<LONG>(WS_POPUP | WS_VISIBLE),
              ::GetWindowLongW(m_Browser->m_hWnd, GWL_STYLE) & ~WS_CLIPCHILDREN & ~WS_CLIPSIBLINGS);
    EXPECT_EQ(0, ::GetWindowLongW(m_Browser->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST) << "topmost only for a moment";
    ASSERT_EQ(1u, m_Site.m_Placements.size());
    EXPECT_FALSE(m_Site.m_Placements[0]) << "the toolbar floats";
    CAsFit fit;
    // The canvas is fitted again to the enlarged view. The picture is still smaller than the
    // client, so it keeps 100x60 and only its margins grow.
    ASSERT_TRUE(AsFitPicture(100, 60, ClientRectOf(View()).right, ClientRectOf(View()).bottom, fit));
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(Canvas()), RECT{fit.m_X, fit.m_Y, fit.m_X + 100, fit.m_Y + 60}));

    m_Browser->SetFullScreen(false);
    Settle();
    RECT back{};
    ::GetWindowRect(m_Browser->m_hWnd, &back);
    EXPECT_TRUE(AsTestSameRect(back, windowed));
    EXPECT_EQ(style | static_cast<LONG>(WS_VISIBLE), ::GetWindowLongW(m_Browser->m_hWnd, GWL_STYLE));
    ASSERT_EQ(2u, m_Site.m_Placements.size());
    EXPECT_TRUE(m_Site.m_Placements[1]) << "the toolbar docks again";
}

TEST_F(CAsBrowserTest, ADockedToolbarTakesTheTopAndAFloatingOneNothing)
{
    // A plain static control stands for the toolbar. It is a child of the frame, so its place is
    // measured in the frame's client area. The cast is needed because the literal is made of
    // char16_t while the call takes LPCWSTR.
    HWND bar = ::CreateWindowExW(0, reinterpret_cast<LPCWSTR>(u"STATIC"), nullptr, WS_CHILD | WS_VISIBLE, 0, 0, 10, 10,
                                 m_Browser->m_hWnd, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, bar);
    m_Site.m_hToolbar = bar;
    const RECT client = ClientRectOf(m_Browser->m_hWnd);
    // Set directly and not through PlaceToolbar, so only the size message that follows can cause
    // the new layout.
    m_Site.m_bDocked = true;
    ::SendMessageW(m_Browser->m_hWnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
    // The bar is stretched from its created 10x10 to the full client width and 32 pixels of
    // height, and the view starts right below it.
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(bar), RECT{0, 0, client.right, 32}));
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(View()), RECT{0, 32, client.right, client.bottom}));
    // Now DockedToolbar answers null although the window still exists, and a display change has to
    // run the layout again and give the view the whole client area.
    m_Site.m_bDocked = false;
    ::SendMessageW(m_Browser->m_hWnd, WM_DISPLAYCHANGE, 32, 0);
    EXPECT_TRUE(AsTestSameRect(AsTestPlaceIn(View()), RECT{0, 0, client.right, client.bottom}));
    ::DestroyWindow(bar);
}

TEST_F(CAsBrowserTest, ClosingFromTheCaptionIsRefusedAndTheRejoinTimerRunsOnce)
{
    CKwTestLogProbe probe;
    ::SendMessageW(m_Browser->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
    ::SendMessageW(m_Browser->m_hWnd, WM_CLOSE, 0, 0);
    KwTestSettle();
    EXPECT_TRUE(::IsWindow(m_Browser->m_hWnd));
    // One line for each route: the caption's close command, which Windows turns into WM_CLOSE, and
    // WM_CLOSE sent directly.
    EXPECT_EQ(2u, probe.CountContaining("WARN: CAsBrowser::OnClose Disabled!"));

    // Windows timers repeat until they are killed, so the handler has to stop this one itself. It
    // must stay silent at 99 ms and fire at 100; a repeating timer would fire three more times in
    // the 300 ms that follow.
    m_Browser->View().SetTimer(CAsBrowserView::kRejoinTimer, 100);
    KwPlatformClockAdvance(99);
    KwTestSettle();
    EXPECT_EQ(0, m_Site.m_nRejoins);
    KwPlatformClockAdvance(1);
    KwTestSettle();
    EXPECT_EQ(1, m_Site.m_nRejoins);
    KwPlatformClockAdvance(300);
    KwTestSettle();
    EXPECT_EQ(1, m_Site.m_nRejoins) << "a one-shot timer";
}

// A line's record as the annotation library writes it: type 0xA1, its id, its owner, two points, style, width,
// colour.
std::string LineBytes(DWORD aId, POINT aFrom, POINT aTo)
{
    // Zero filling leaves the owner at offset 8 and every byte not set below at 0. The points are
    // packed from offset 12 as four 32-bit values: from x, from y, to x, to y.
    std::string bytes(36, '\0');
    const DWORD type = 0xA1;
    std::memcpy(&bytes[0], &type, 4);
    std::memcpy(&bytes[4], &aId, 4);
    std::memcpy(&bytes[12], &aFrom.x, 4);
    std::memcpy(&bytes[16], &aFrom.y, 4);
    std::memcpy(&bytes[20], &aTo.x, 4);
    std::memcpy(&bytes[24], &aTo.y, 4);
    bytes[29] = 3;
    bytes[35] = static_cast<char>(0xFF);
    return bytes;
}

TEST_F(CAsBrowserTest, CommentsLieOverThePictureInThePresentersCoordinates)
{
    Announce(100, 60);
    // The presenter's screen is twice the picture: a line across it crosses the picture.
    m_Browser->View().ChangeImageRect(RECT{0, 0, 200, 120}, 32, 0);
    CAsUnit unit;
    unit.m_Type = AS_UNIT_COMMENT;
    unit.m_Op = AS_COMMENT_ADD;
    // Differs from the 0x200 that the site gives as the viewer's own node, so this is a comment
    // received from someone else.
    unit.m_Node = 0x300;
    unit.m_Object = 1;
    // In the 200x120 space the line runs from corner to corner, and on the 100x60 canvas it must
    // end at 100,60.
    unit.m_Bytes = LineBytes(1, POINT{0, 0}, POINT{200, 120});
    m_Browser->View().Canvas().ReceiveComment(unit);
    ASSERT_EQ(1u, m_Browser->View().Canvas().Comments().Objects().size());
    Settle();
    EXPECT_TRUE(KwTestWindowMatchesGolden(m_Browser->m_hWnd, "as-viewer-comment"));

    // The right to comment: a manager for drawing; mouse input draws and makes no record even under control.
    CAsBrowseCanvas& canvas = m_Browser->View().Canvas();
    canvas.EnableComment(true);
    ASSERT_NE(nullptr, canvas.AnnotationMgr());
    {
        CKwTestLogProbe probe;
        canvas.EnableComment(true);
        // Allowing comments twice is harmless: the second call only reports that the right is
        // already there.
        EXPECT_EQ(1u, probe.CountContaining("CAsBrowserView::Already Can Comment!"));
    }
    KwTestAdvance(200);
    // Control and commenting are now both on, and drawing takes precedence: the move, press and
    // release below must leave the pipe empty.
    m_Browser->View().EnableCtrl(true);
    const POINT at = OnCanvas(30, 30);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, at.x, at.y);
    KwPlatformInjectMouse(KW_MOUSE_LEFT_UP, at.x, at.y);
    KwTestSettle();
    EXPECT_TRUE(m_Site.m_Pipe.Pending().empty()) << "drawing, not control";

    // Taken back: drawing stops, the comments stay.
    canvas.EnableComment(false);
    EXPECT_EQ(nullptr, canvas.AnnotationMgr());
    EXPECT_EQ(1u, canvas.Comments().Objects().size());
    KwPlatformInjectMouse(KW_MOUSE_LEFT_DOWN, at.x, at.y);
    KwTestSettle();
    // Control was never switched off, so it takes over again without a new EnableCtrl, and this
    // single press makes a single record.
    EXPECT_EQ(AS_RECORD_SIZE, m_Site.m_Pipe.Pending().size()) << "control again";
}

TEST_F(CAsBrowserTest, TheSnapshotIsAJpegOfThePresentersScreenSizeWithItsComments)
{
    // The saved file is examined by an outside program, so its format and size are not judged by
    // the code that wrote it.
    KW_TEST_REQUIRE_TOOL("identify");
    CAsBrowseCanvas& canvas = m_Browser->View().Canvas();
    EXPECT_FALSE(canvas.SaveSnapshot()) << "no picture yet, no dialog";
    // The picture is checked before the user is asked, so no picker may have been opened.
    EXPECT_EQ(0u, KwPlatformPickerRecords().size());
    Announce(100, 60);
    // The presenter's screen is larger than the picture the engine delivers.
    m_Browser->View().ChangeImageRect(RECT{0, 0, 320, 200}, 32, 0);
    CAsUnit unit;
    unit.m_Type = AS_UNIT_COMMENT;
    unit.m_Op = AS_COMMENT_ADD;
    unit.m_Node = 0x300;
    unit.m_Object = 1;
    unit.m_Bytes = LineBytes(1, POINT{0, 0}, POINT{320, 200});
    canvas.ReceiveComment(unit);

    const std::string folder = KwTestMakeTempDir("kwas-snapshot-");
    const std::string file = folder + "/shot.jpg";
    KwPlatformPickerAnswer cancel;
    cancel.m_Kind = KW_PICKER_SAVE;
    cancel.m_Ok = false;
    // The queued answer is used up by the next SaveSnapshot, so the cancelled one has to be pushed
    // and spent before the accepting one is pushed.
    KwPlatformPickerPushAnswer(cancel);
    EXPECT_FALSE(canvas.SaveSnapshot()) << "cancelled";
    KwPlatformPickerAnswer answer;
    answer.m_Kind = KW_PICKER_SAVE;
    answer.m_Paths.push_back(KwPlatformFromNativePath(file.c_str()));
    KwPlatformPickerPushAnswer(answer);
    // What palette command 2 runs, while commenting is allowed.
    canvas.EnableComment(true);
    const bool saved = canvas.SaveSnapshot();
    const auto records = KwPlatformPickerRecords();
    ASSERT_TRUE(saved);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ("JPG File(*.jpg)|*.jpg", records.back().m_Filter);
    // The proposed name is the site's SnapshotFileName, without an extension.
    EXPECT_EQ("Meeting", records.back().m_InitialFile);
    const KwTestCommandResult size = KwTestRunCommand({"identify", "-format", "%m %wx%h", file});
    EXPECT_EQ(0, size.status);
    // The image has the presenter's 320x200 and not the 100x60 that the engine delivers. The
    // expected text is 12 characters long, so the cut drops whatever the tool prints after it.
    EXPECT_EQ("JPEG 320x200", size.output.substr(0, 12));
    canvas.EnableComment(false);
    KwTestRemoveTree(folder);
}

TEST_F(CAsBrowserTest, ThePictureIsNeverWrittenToTheTemporaryFolder)
{
    char temp[260] = {};
    GetTempPathA(sizeof(temp), temp);
    const std::string dumped = std::string(temp) + "CAsBrowserView.bmp";
    // Removes a file left by an earlier run, which would fail the test for no reason. The result
    // is ignored because normally there is nothing to delete.
    DeleteFileA(dumped.c_str());
    Announce(100, 60);
    // Repaints many times over, so a file written only on some later paint would be caught as well
    // as one written on the first.
    for (int i = 0; i < 60; ++i) {
        m_Browser->View().Repaint();
        Settle();
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(dumped.c_str()));
}

} // namespace
