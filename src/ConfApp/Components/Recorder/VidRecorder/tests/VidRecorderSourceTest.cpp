/*
 * Checks the screen source through its operations: its lifetime per kind, the record states, point
 * visibility, pixel conversion, the grid, and what a capture failure or a new screen size does to
 * it. Most tests take a source from the fixture, report a change and wait for the recording
 * thread's pass, then have GetFrame hand the frame to m_Sink and compare it with pixels computed
 * from the double's pattern. Frame rows run bottom-up, so screen row y is frame row kHeight - 1 -
 * y. The kernel test needs no source and calls the widening code directly.
 */
#include "VidRecorderTestKit.h"

#include "CVidRecorderCopyForTesting.h"

using namespace VidRecorderTestKit;

namespace {

using VidRecorderSourceTest = CVidRecorderFixture;

TEST_F(VidRecorderSourceTest, OneSourcePerKindAndDestroyingOneKeepsTheOther)
{
    IRecorderVideoSource* dialogs = IRecorderVideoSource::Create(0, 1);
    ASSERT_NE(dialogs, nullptr);
    // The source of this kind exists already, so the different first argument has no effect.
    EXPECT_EQ(IRecorderVideoSource::Create(7, 1), dialogs);
    IRecorderVideoSource* conference = IRecorderVideoSource::Create(0, 0);
    ASSERT_NE(conference, nullptr);
    EXPECT_NE(conference, dialogs);
    // Each source registers with the capture library when it is made, before any Start.
    EXPECT_EQ(Driver().SinkCount(), 2u);

    IRecorderVideoSource::Destroy(1);
    EXPECT_EQ(Driver().SinkCount(), 1u);
    EXPECT_EQ(IRecorderVideoSource::Create(0, 0), conference);
    EXPECT_EQ(conference->Start(&m_Sink, 32), 0);
    EXPECT_EQ(conference->BeginRecord(), 1);
}

TEST_F(VidRecorderSourceTest, WithoutTheCaptureLibraryTheSourceExistsButCannotStart)
{
    // Loading fails only while the source is being made. The library is available again before
    // Start, which still gives 10001: the source does not try a second time.
    KwPlatformSetModuleLoadFails("kwMirrorDriver.dll", true);
    IRecorderVideoSource* source = IRecorderVideoSource::Create(0, 1);
    KwPlatformSetModuleLoadFails("kwMirrorDriver.dll", false);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Start(&m_Sink, 32), 10001);
    EXPECT_EQ(m_Sink.m_Infos, 0);
    EXPECT_EQ(Driver().SinkCount(), 0u);
}

TEST_F(VidRecorderSourceTest, StartBeginPauseAndEndFollowTheRecordState)
{
    CVidRecorderManager* source = Make();
    // Recording can begin without an earlier Start; the sink is set only by the Start made during
    // the pause below.
    EXPECT_EQ(source->BeginRecord(), 1);
    EXPECT_EQ(source->BeginRecord(), 0) << "recording already";
    EXPECT_EQ(source->Start(&m_Sink, 32), 10001) << "while recording";
    EXPECT_EQ(source->PauseRecord(1), 1);
    EXPECT_EQ(source->GetRecordState(), CMirrorDriverProviderSinkBase::RECORD_PAUSED);
    EXPECT_FALSE(source->IsBusy()) << "a pause returns once no copy runs";
    // A paused source accepts Start, which sets the sink and the format but does not end the
    // pause.
    EXPECT_EQ(source->Start(&m_Sink, 32), 0) << "while paused";
    EXPECT_EQ(source->GetRecordState(), CMirrorDriverProviderSinkBase::RECORD_PAUSED);
    EXPECT_EQ(m_Sink.m_Format.dwSize, 12u);
    EXPECT_EQ(m_Sink.m_Format.wWidth, kWidth);
    EXPECT_EQ(m_Sink.m_Format.wHeight, kHeight);
    EXPECT_EQ(m_Sink.m_Format.wBitsPerPixel, 32);
    // 64 pixels of 4 bytes over 48 rows make 12288 bytes.
    EXPECT_EQ(m_Sink.m_FrameSize, static_cast<unsigned>(kWidth * 4 * kHeight));

    struct Step
    {
        const char* m_What;
        int m_Pause; // PauseRecord's argument; -1 EndRecord, -2 BeginRecord, -3 no call
        int m_Result;
        bool m_Frame;
    };
    // Each step starts from the state the one before it left, so their order matters: paused,
    // recording, stopped, still stopped, recording again.
    const Step steps[] = {{"paused", -3, 0, false},
                          {"resumed", 0, 1, true},
                          {"ended", -1, 0, false},
                          {"pause while stopped", 1, 0, false},
                          {"begun again", -2, 1, true}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.m_What);
        if (s.m_Pause == -1) {
            source->EndRecord();
        } else if (s.m_Pause == -2) {
            EXPECT_EQ(source->BeginRecord(), s.m_Result);
        } else if (s.m_Pause >= 0) {
            EXPECT_EQ(source->PauseRecord(s.m_Pause), s.m_Result);
        }
        // Set to the opposite of the expected result, so that a GetFrame that never called the
        // sink would fail the check.
        m_Sink.m_HadFrame = !s.m_Frame;
        source->GetFrame();
        EXPECT_EQ(m_Sink.m_HadFrame, s.m_Frame) << "a frame only while recording";
    }
}

TEST_F(VidRecorderSourceTest, APointIsVisibleAnywhereInDesktopModeAndNotWhereTheGridIs)
{
    CVidRecorderManager* source = Recording();
    const POINT offScreen = {-500, 9000};
    EXPECT_EQ(source->SaveRecordFromDesktop(1), 1);
    EXPECT_EQ(source->IsPointVisible(&offScreen), 1);

    // Process mode with no listed window: everything is painted over once a pass ran.
    EXPECT_EQ(source->SaveRecordFromDesktop(0), 1);
    // The painted-over area is worked out by a pass, so the mode change shows in IsPointVisible
    // only after one has run.
    ReportAndWait(source, {0, 0, 4, 4});
    const POINT inside = {10, 10};
    EXPECT_EQ(source->IsPointVisible(&inside), 0);
    // A point off the screen is not in the painted-over area and therefore counts as visible, even
    // in process mode.
    EXPECT_EQ(source->IsPointVisible(&offScreen), 1);
}

// The frame's pixels for each depth of the capture and the output.
TEST_F(VidRecorderSourceTest, CopiesConvertEachCaptureDepthToTheFrame)
{
    struct Case
    {
        const char* m_What;
        int m_CaptureBits;
        int m_Alternate;
        int m_OutBits;
    };
    const Case cases[] = {{"32 to 32", 32, 0, 32},  {"32 to 24", 32, 0, 24},  {"32 alternate to 32", 32, 1, 32},
                          {"565 to 32", 16, 0, 32}, {"565 to 24", 16, 0, 24}, {"32 to 16 stays blank", 32, 0, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_What);
        // The screen is set before the source is made, because the source is told of it when it
        // registers.
        Driver().SetScreen(kWidth, kHeight, c.m_CaptureBits, c.m_Alternate);
        CVidRecorderManager* source = Make();
        ASSERT_EQ(source->Start(&m_Sink, c.m_OutBits), 0);
        source->SaveRecordFromDesktop(1);
        ASSERT_EQ(source->BeginRecord(), 1);
        // One reported pixel is enough to fill the frame: the first pass after recording begins is
        // a full one.
        ReportAndWait(source, {0, 0, 1, 1});

        m_Sink.m_Frame.clear();
        source->GetFrame();
        const int bytes = c.m_OutBits / 8;
        const int row = ((kWidth * c.m_OutBits) / 8 + 3) & ~3;
        ASSERT_EQ(m_Sink.m_Frame.size(), static_cast<size_t>(row) * kHeight);
        // Every pixel: the copies go several pixels at a time.
        std::vector<POINT> points;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                points.push_back(POINT{x, y});
        for (const POINT p : points) {
            // The first screen row is the frame's last: at 24 bits a row is 192 bytes, so point
            // (0, 0) is at byte 47 * 192 = 9024.
            const BYTE* px = m_Sink.m_Frame.data() + static_cast<size_t>(kHeight - 1 - p.y) * row + p.x * bytes;
            uint32_t want;
            if (c.m_OutBits == 16) {
                // A 32-bit capture is not converted to 16 bits; the frame has its proper size but
                // stays zero.
                want = 0;
            } else if (c.m_CaptureBits == 32) {
                const uint32_t v = CFakeMirrorDriver::Pixel32(p.x, p.y, 0);
                // The alternate format has the two low bytes swapped and the top byte cleared: at
                // (5, 10) the captured 0xAA000A05 becomes 0x0000050A. Otherwise the pixel is taken
                // over as it is, top byte included.
                want = c.m_Alternate != 0 ? ((v & 0xFFu) << 8 | (v >> 8 & 0xFFu) | (v & 0xFF0000u)) : v;
            } else {
                const uint32_t s = CFakeMirrorDriver::Pixel16(p.x, p.y, 0);
                // Each field moves to the top of its own byte: at (5, 10) the captured 0x0145 has
                // green 10 and blue 5 and becomes 0x00002828.
                want = (s & 0xF800u) << 8 | (s & 0x07E0u) << 5 | (s & 0x001Fu) << 3;
                EXPECT_EQ(want & 0x070307u, 0u) << "the bits that 5-6-5 lacks are zero";
            }
            // Starts at zero because only 2 or 3 bytes may be copied into it; at 24 bits the
            // expected value loses its top byte to match.
            uint32_t got = 0;
            std::memcpy(&got, px, c.m_OutBits == 16 ? 2 : bytes);
            if (bytes == 3)
                want &= 0xFFFFFFu;
            EXPECT_EQ(got, want) << "at " << p.x << "," << p.y;
        }
        // Without this the next case's Make would return the same source, set up for the previous
        // screen.
        IRecorderVideoSource::Destroy(1);
    }
}

// Rectangles of every width the copies take in pieces (wide steps, narrow steps, single pixels, whole rows) at
// odd places: each pixel of the rectangle converted, nothing beside it written.
TEST_F(VidRecorderSourceTest, RectanglesOfAnyWidthCopyExactlyTheirPixels)
{
    for (int bits : {32, 16}) {
        SCOPED_TRACE(testing::Message() << bits << " bits captured");
        Driver().SetScreen(kWidth, kHeight, bits);
        CVidRecorderManager* source = Make();
        ASSERT_EQ(source->Start(&m_Sink, 32), 0);
        source->SaveRecordFromDesktop(1);
        ASSERT_EQ(source->BeginRecord(), 1);
        ReportAndWait(source, {0, 0, 1, 1});
        m_Sink.m_Frame.clear();
        source->GetFrame();
        // The frame after the full pass is the baseline. Only the rectangles are changed in it,
        // and it is carried from width to width, so what earlier rounds copied must stay in place
        // too.
        std::vector<BYTE> want = m_Sink.m_Frame;
        ASSERT_EQ(want.size(), static_cast<size_t>(kWidth) * 4 * kHeight);
        int seed = 1;
        for (int width : {1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 33, 40, 63, kWidth}) {
            // The remainder keeps the rectangle on the screen: width 33 gives x = 165 % 32 = 5 and
            // y = 13, so it ends at column 38. The full width gives x = 0.
            const int x = (width * 5) % (kWidth - width + 1), y = width % 20;
            const RECT r = {x, y, x + width, y + 3};
            seed = seed * 7 % 31 + 1; // every red value the 5-6-5 form holds, in turn
            // The whole capture changes, the rectangle to another pattern again: only the rectangle is copied.
            Driver().Paint({0, 0, kWidth, kHeight}, seed ^ 0x10);
            // The surroundings differ from the rectangle in a seed bit that both depths keep, for
            // example 24 against 8, so a pixel copied from beside it shows up.
            Driver().Paint(r, seed);
            for (int py = r.top; py < r.bottom; ++py)
                for (int px = r.left; px < r.right; ++px) {
                    const uint32_t s = CFakeMirrorDriver::Pixel16(px, py, seed);
                    const uint32_t v = bits == 32 ? CFakeMirrorDriver::Pixel32(px, py, seed)
                                                  : (s & 0xF800u) << 8 | (s & 0x07E0u) << 5 | (s & 0x001Fu) << 3;
                    std::memcpy(want.data() + static_cast<size_t>(kHeight - 1 - py) * kWidth * 4 + px * 4, &v, 4);
                }
            std::vector<RECT> rects = {r};
            // Called straight from the test's thread. Nothing was reported since the first pass,
            // so the recording thread makes no pass that could copy the surroundings.
            EXPECT_EQ(source->CopyRects(rects), 1);
            m_Sink.m_Frame.clear();
            source->GetFrame();
            // The sizes must agree first, since std::mismatch reads as many bytes from the second
            // range as the first one has.
            ASSERT_EQ(m_Sink.m_Frame.size(), want.size());
            const auto diff = std::mismatch(want.begin(), want.end(), m_Sink.m_Frame.begin());
            EXPECT_TRUE(diff.first == want.end())
                << "width " << width << ": first difference at byte " << (diff.first - want.begin());
        }
        IRecorderVideoSource::Destroy(1);
    }
}

// Both widening kernels (the machine picks one) on every 5-6-5 value, in rows of widths that leave every tail.
TEST(VidRecorderCopyKernelTest, BothWideningKernelsGiveEveryValueItsPixel)
{
    for (bool wide : {false, true}) {
        SCOPED_TRACE(wide ? "sixteen at a time" : "eight at a time");
        for (int width : {1, 7, 8, 9, 15, 16, 17, 23, 31, 33, 47}) {
            // Rounded up so that all 65536 values occur: width 7 needs 9363 rows, or 65541 pixels,
            // and the last five wrap round to the values 0 to 4.
            const int rows = (65536 + width - 1) / width;
            std::vector<uint16_t> in(static_cast<size_t>(rows) * width);
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = static_cast<uint16_t>(i);
            // Bottom-up, with a spare pixel after each row that must stay as it is.
            const size_t outRow = static_cast<size_t>(width + 1) * 4;
            std::vector<uint32_t> out(static_cast<size_t>(rows) * (width + 1), 0xDEADBEEFu);
            // The kernel gets the address of the last row and a negative step, so the first input
            // row lands in the last output row.
            BYTE* last = reinterpret_cast<BYTE*>(out.data()) + (rows - 1) * outRow;
            if (!KwRecorderWiden565ForTesting(wide, last, -static_cast<ptrdiff_t>(outRow),
                                              reinterpret_cast<const BYTE*>(in.data()), static_cast<size_t>(width) * 2,
                                              width, rows)) {
                // A refusal is accepted only from the kernel that takes sixteen at a time; the
                // other one has to run.
                ASSERT_TRUE(wide);
                continue;
            }
            // Wrong pixels are counted, so a broken kernel gives one failure per width and not
            // thousands.
            int wrong = 0;
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c <= width; ++c) {
                    // Column c == width is the spare pixel, which has no input; the minimum only
                    // keeps the index within the row there.
                    const uint32_t s = in[static_cast<size_t>(r) * width + std::min(c, width - 1)];
                    const uint32_t want =
                        c == width ? 0xDEADBEEFu : (s & 0xF800u) << 8 | (s & 0x07E0u) << 5 | (s & 0x001Fu) << 3;
                    wrong += out[static_cast<size_t>(rows - 1 - r) * (width + 1) + c] != want ? 1 : 0;
                }
            EXPECT_EQ(wrong, 0) << "rows of " << width;
        }
    }
}

TEST_F(VidRecorderSourceTest, TheGridRulesEveryTenthRowAndColumnOfTheScreen)
{
    CVidRecorderManager* source = Recording();
    ReportAndWait(source, {0, 0, 1, 1});
    for (int x = 0; x < kWidth; ++x) {
        EXPECT_EQ(FramePixel(x, 20), kGridLight) << "screen row 20, x " << x;
        // No process is listed, so the grid covers everything. Row 20 is a ruled row and light
        // throughout; row 21 is light only at x = 0, 10, 20 and so on up to 60.
        EXPECT_EQ(FramePixel(x, 21), x % 10 == 0 ? kGridLight : kGridDark) << "screen row 21, x " << x;
    }
}

TEST_F(VidRecorderSourceTest, ACaptureFailureStopsTheSourceForGood)
{
    CVidRecorderManager* source = Recording();
    Driver().Fail("the display went away");
    // The double calls the sink on this thread, so the failure has arrived by now and no wait is
    // needed.
    ASSERT_EQ(m_Sink.m_Failures.size(), 1u);
    EXPECT_EQ(m_Sink.m_Failures[0], "-1 the display went away");
    EXPECT_EQ(source->GetRecordState(), CMirrorDriverProviderSinkBase::RECORD_STOPPED);
    // A stopped source normally accepts Start; after a failure it keeps refusing both Start and
    // BeginRecord.
    EXPECT_EQ(source->Start(&m_Sink, 32), 10001);
    EXPECT_EQ(source->BeginRecord(), 0);
}

TEST_F(VidRecorderSourceTest, ANewScreenSizeRedefinesTheFrameWhileRecording)
{
    // The double reports under its sink lock, which the recording thread takes to ask for the highest-priority
    // sink in process mode: the report must not wait for the thread.
    CVidRecorderManager* source = Recording();
    // A listed process with a window keeps the source in process mode with something to record,
    // which is where the recording thread needs the double's lock.
    const HWND wnd = MakeWindow({0, 0, 16, 16}, 4242);
    source->AddRecordProgID(4242);
    ReportAndWait(source, {0, 0, 1, 1});
    Driver().SetScreen(32, 24, 32);
    Driver().ScreenChanged();
    // The new format reaches the sink before ScreenChanged returns, although the source is still
    // recording.
    EXPECT_EQ(m_Sink.m_Format.wWidth, 32);
    EXPECT_EQ(m_Sink.m_Format.wHeight, 24);
    EXPECT_EQ(m_Sink.m_FrameSize, 32u * 4 * 24);
    // A further pass has to complete with the new size, which shows that the recording thread is
    // not stuck after the change.
    ReportAndWait(source, {0, 0, 1, 1});
    DestroyWindow(wnd);
}

} // namespace
