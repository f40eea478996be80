/*
 * Checks what the recording thread puts into the frame from pass to pass: which changes it copies,
 * when it refreshes everything and which windows show in process mode. Many tests repaint the
 * double's screen with a new seed, which reports nothing, so a frame pixel that still has the old
 * seed was not copied and one with the new seed was. The fixture holds the clock, so time passes
 * only where a test advances it. The last two tests need no recording thread and use the window
 * records and the default bitmap copy through a small sink of their own.
 */
#include "VidRecorderTestKit.h"

#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwPlatformBitmap.h"

using namespace VidRecorderTestKit;

namespace {

using VidRecorderThreadTest = CVidRecorderFixture;

// Arbitrary ids that MakeWindow puts on its windows; no such processes have to exist.
constexpr DWORD kRecorded = 4242;
constexpr DWORD kOther = 777;

bool IsGrid(uint32_t aPixel)
{
    return aPixel == kGridLight || aPixel == kGridDark;
}

TEST_F(VidRecorderThreadTest, AStillScreenMakesNoPassUntilAChangeIsReported)
{
    CVidRecorderManager* source = Recording();
    source->SaveRecordFromDesktop(1);
    // Longer than the refresh interval, yet the frame stays blank, because only a reported change
    // starts a pass.
    KwPlatformClockAdvance(31000);
    EXPECT_EQ(FramePixel(30, 30), 0u);

    ReportAndWait(source, {0, 0, 1, 1});
    EXPECT_EQ(source->GetThread()->GetPasses(), 1u) << "neither the request nor the interval started one before";
    EXPECT_EQ(FramePixel(30, 30), CFakeMirrorDriver::Pixel32(30, 30, 0)) << "the pending request made it full";
}

TEST_F(VidRecorderThreadTest, DesktopModeCopiesOnlyChangesBetweenFullFrames)
{
    CVidRecorderManager* source = Recording();
    // Uses up the full frames that are due at the start, so that any later one comes from the
    // steps below.
    WarmDesktop(source);

    struct Step
    {
        const char* m_What;
        LONGLONG m_AdvanceMs;
        RECT m_Report;
        bool m_FarCopied; // the far corner, repainted before the report
    };
    // The interval counts from the last full frame. The second step is full because of the area it
    // reports, and it restarts the count: 10000 ms later no refresh is due, while 10000 + 21000 =
    // 31000 ms is past the interval.
    const Step steps[] = {
        {"a small change", 1000, {0, 0, 4, 4}, false},
        {"the whole screen is a full frame", 24000, {0, 0, kWidth, kHeight}, true},
        {"the interval began again with it", 10000, {0, 0, 4, 4}, false},
        {"past the interval", 21000, {0, 0, 4, 4}, true},
    };
    int seed = 1;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.m_What);
        KwPlatformClockAdvance(s.m_AdvanceMs);
        // Each step has its own seed, so a pixel left from an earlier step cannot pass for a fresh
        // copy.
        Driver().Paint({0, 0, kWidth, kHeight}, seed);
        ReportAndWait(source, s.m_Report);
        EXPECT_EQ(FramePixel(1, 1), CFakeMirrorDriver::Pixel32(1, 1, seed));
        EXPECT_EQ(FramePixel(kWidth - 1, kHeight - 1) == CFakeMirrorDriver::Pixel32(kWidth - 1, kHeight - 1, seed),
                  s.m_FarCopied);
        ++seed;
    }
}

TEST_F(VidRecorderThreadTest, ProcessModeShowsOnlyTheVisiblePartsOfListedWindows)
{
    CVidRecorderManager* source = Recording();
    ReportAndWait(source, {0, 0, 1, 1});
    EXPECT_TRUE(IsGrid(FramePixel(5, 5)) && IsGrid(FramePixel(40, 30))) << "no listed window: all grid";

    const HWND recorded = MakeWindow({10, 10, 30, 30}, kRecorded);
    const HWND above = MakeWindow({20, 20, 40, 40}, kOther); // made later: above it
    EXPECT_EQ(source->AddRecordProgID(kRecorded), 1);
    ReportAndWait(source, {0, 0, 1, 1}); // a list change asks for a full frame
    EXPECT_EQ(FramePixel(12, 12), CFakeMirrorDriver::Pixel32(12, 12, 0));
    EXPECT_TRUE(IsGrid(FramePixel(25, 25))) << "covered by another process's window";
    EXPECT_TRUE(IsGrid(FramePixel(5, 5)));
    const POINT covered = {25, 25}, shown = {12, 12};
    EXPECT_EQ(source->IsPointVisible(&covered), 0);
    EXPECT_EQ(source->IsPointVisible(&shown), 1);

    // The covering window moves away: what it revealed is copied with the next pass, though nothing changed there.
    Driver().Paint({0, 0, kWidth, kHeight}, 5);
    // At 40,30 to 60,50 the window no longer touches the recorded one, which uncovers the square
    // from 20,20 to 30,30.
    SetWindowPos(above, nullptr, 40, 30, 20, 20, SWP_NOZORDER | SWP_NOACTIVATE);
    ReportAndWait(source, {0, 0, 1, 1});
    EXPECT_EQ(FramePixel(25, 25), CFakeMirrorDriver::Pixel32(25, 25, 5));
    // This pixel keeping seed 0 shows that the pass was not a full frame, so (25, 25) was copied
    // only because it was uncovered.
    EXPECT_EQ(FramePixel(12, 12), CFakeMirrorDriver::Pixel32(12, 12, 0)) << "unchanged and not reported";
    EXPECT_EQ(source->IsPointVisible(&covered), 1);
    DestroyWindow(above);
    DestroyWindow(recorded);
}

TEST_F(VidRecorderThreadTest, ChangesUnderThePauseFlagAreLostAndAResumeIsAFullFrame)
{
    CVidRecorderManager* source = Recording();
    WarmDesktop(source);

    Driver().Paint({0, 0, kWidth, kHeight}, 1);
    Driver().PauseFlag(1);
    Driver().Report({0, 0, 8, 8});
    // The flag may be cleared only after the thread has met the change; otherwise it could find
    // the flag already down and copy the change.
    WaitDropped(source, 1);
    Driver().PauseFlag(0);
    // Reported far from (2, 2), so that only the earlier change or a full frame could have
    // refreshed that point.
    ReportAndWait(source, {40, 40, 41, 41});
    EXPECT_EQ(FramePixel(2, 2), CFakeMirrorDriver::Pixel32(2, 2, 0)) << "the change met under the flag is lost";

    EXPECT_EQ(source->PauseRecord(1), 1);
    Driver().Paint({0, 0, kWidth, kHeight}, 2);
    Driver().Report({0, 0, kWidth, kHeight}); // dropped: not recording
    EXPECT_EQ(source->PauseRecord(0), 1);
    ReportAndWait(source, {40, 40, 41, 41});
    EXPECT_EQ(FramePixel(2, 2), CFakeMirrorDriver::Pixel32(2, 2, 2)) << "the first pass after resuming is full";
}

TEST_F(VidRecorderThreadTest, TheLowerPrioritySourceRecordsWhatTheHigherOneLists)
{
    CVidRecorderManager* dialogs = Make(1);
    CVidRecorderManager* conference = Make(0);
    EXPECT_EQ(dialogs->OnGetPriority(), 50);
    EXPECT_EQ(conference->OnGetPriority(), 100);
    EXPECT_EQ(conference->AddShareApp(kRecorded), 1);
    EXPECT_EQ(conference->AddShareApp(kRecorded), 0) << "listed already";
    EXPECT_EQ(conference->DeleteShareApp(kOther), 0) << "not listed";
    // IsShareApp answers from the list of the source with the highest priority, here the one with
    // 100, while HasShareApp looks at the source's own list, which is empty.
    EXPECT_EQ(dialogs->IsShareApp(kRecorded), 1);
    EXPECT_EQ(dialogs->HasShareApp(kRecorded), 0);
    EXPECT_EQ(dialogs->GetShareApps(), std::vector<DWORD>{kRecorded});
    conference->SetRecordDesktop(0);
    dialogs->SetRecordDesktop(1);
    // The desktop flag follows the same rule: the lower source set its own to 1 but gets the 0 of
    // the higher one.
    EXPECT_EQ(dialogs->IsRecordDesktop(), 0);
    // Removing through the lower source also takes the process off the higher one's list.
    EXPECT_EQ(dialogs->RemoveShareApp(kRecorded), 1);
    EXPECT_EQ(conference->HasShareApp(kRecorded), 0);
}

// Counts the shapes it rebuilds.
class CShapeSink : public CMirrorDriverProviderSinkBase
{
public:
    void OnMirrorError(int, const char*) override {}
    void OnScreenInfo(BYTE* aBuffer, MirrorScreenInfo* aInfo, int) override
    {
        m_CaptureBuffer = aBuffer;
        m_ScreenFormat = *aInfo;
        m_ScreenRect = {0, 0, aInfo->width, aInfo->height};
        // No padding is added; at 32 bits this matches the double, whose rows are then a multiple
        // of 4 bytes anyway.
        m_CaptureRowBytes = aInfo->width * aInfo->bitsPerPixel / 8;
    }
    void OnAppListOrDeskFlagChanged() override {}
    void OnWindowRegion(HWND, int, int, int, int, HRGN) override { ++m_Rebuilt; }
    void AddFullScreen() override {}
    int m_Rebuilt = 0;
};

std::vector<RECT> RectsOf(const CScreenRegion& aRegion)
{
    std::vector<RECT> rects;
    aRegion.GetRects(rects);
    return rects;
}

bool SameRects(const std::vector<RECT>& aA, const std::vector<RECT>& aB)
{
    // Rectangles are compared pair by pair, so both regions must list them in the same order. The
    // size test comes first because std::equal takes the second range's length from the first.
    return aA.size() == aB.size() && std::equal(aA.begin(), aA.end(), aB.begin(), [](const RECT& a, const RECT& b) {
               return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
           });
}

TEST(VidRecorderWindowRecordTest, AShapedWindowIsMovedWhenItMovesAndRebuiltWhenItsShapeChanges)
{
    CShapeSink sink;
    const HWND wnd = MakeWindow({10, 10, 50, 40}, kRecorded);
    // The shape is relative to the window's corner, and the window owns it after this call, so the
    // test does not delete it.
    SetWindowRgn(wnd, CreateEllipticRgn(0, 0, 40, 30), FALSE);
    CRecordWindow* record = sink.UpdateWindowRecord(kRecorded, wnd, {10, 10, 50, 40});
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(sink.m_Rebuilt, 1);
    const std::vector<RECT> before = RectsOf(record->m_Region);
    ASSERT_GT(before.size(), 2u) << "an ellipse is many bands";
    EXPECT_EQ(record->m_Region.GetBoundingRect().left, 10);

    // Only the rectangle passed in moves, by 5 and 10; the window and its shape stay as they are,
    // so the stored region can simply be shifted.
    record = sink.UpdateWindowRecord(kRecorded, wnd, {15, 20, 55, 50});
    EXPECT_EQ(sink.m_Rebuilt, 1) << "moved, not rebuilt";
    CScreenRegion moved;
    // The shifted region must equal one built afresh from the window's shape at the new place.
    sink.RegionFromHrgn(moved, 15, 20, 55, 50, KwPlatformWindowRegion(wnd));
    EXPECT_TRUE(SameRects(RectsOf(record->m_Region), RectsOf(moved)));

    // The rectangle is the same as before, so the rebuild can come only from the new shape.
    SetWindowRgn(wnd, CreateRoundRectRgn(0, 0, 40, 30, 10, 10), FALSE);
    record = sink.UpdateWindowRecord(kRecorded, wnd, {15, 20, 55, 50});
    EXPECT_EQ(sink.m_Rebuilt, 2) << "a new shape is read again";

    SetWindowRgn(wnd, nullptr, FALSE);
    record = sink.UpdateWindowRecord(kRecorded, wnd, {15, 20, 55, 50});
    EXPECT_TRUE(SameRects(RectsOf(record->m_Region), {RECT{15, 20, 55, 50}})) << "no shape: the rectangle";
    // Windows parks minimized windows at -32000; such a rectangle gives no record.
    EXPECT_EQ(sink.UpdateWindowRecord(kRecorded, wnd, {-32000, -32000, -31840, -31973}), nullptr);

    sink.MarkWindowsUnseen();
    sink.RemoveUnseenWindows();
    std::vector<RECT> none;
    EXPECT_EQ(CScreenRegion().GetRects(none), 0);
    EXPECT_TRUE(none.empty());
    DestroyWindow(wnd);
}

TEST(VidRecorderWindowRecordTest, TheDefaultCopyIsAStandAloneTopDownBitmapCutToTheScreen)
{
    CShapeSink sink;
    Driver().SetScreen(32, 16, 32);
    // Called directly and not through SetSink, so the shared double keeps no pointer to this local
    // sink.
    sink.OnScreenInfo(Driver().m_Screen.data(), &Driver().m_Info, 0);
    RECT rect = {28, 10, 40, 20};
    BYTE* dib = nullptr;
    DWORD size = 0;
    // The rectangle is also an output: 28,10 to 40,20 is cut to the 32 x 16 screen, which leaves 4
    // x 6 pixels.
    ASSERT_EQ(sink.GetDibFromMirrorBuffer(rect, 24, &dib, &size, TRUE), 1);
    EXPECT_EQ(rect.right, 32);
    EXPECT_EQ(rect.bottom, 16);
    BITMAPINFOHEADER header;
    std::memcpy(&header, dib, sizeof(header));
    EXPECT_EQ(header.biWidth, 4);
    EXPECT_EQ(header.biHeight, -6) << "rows run top-down";
    EXPECT_EQ(header.biBitCount, 24);
    EXPECT_EQ(header.biXPelsPerMeter, 7874);
    // Four pixels of 3 bytes make rows of 12 bytes, which need no padding; six rows and the
    // 40-byte header make 112 bytes.
    EXPECT_EQ(size, sizeof(header) + 12u * 6);
    const BYTE* first = dib + sizeof(header);
    const uint32_t want = CFakeMirrorDriver::Pixel32(28, 10, 0);
    // The first bytes are blue, green and red of screen point (28, 10), together 0x000A1C, which
    // confirms that the top row comes first.
    EXPECT_EQ(first[0] | first[1] << 8 | first[2] << 16, static_cast<int>(want & 0xFFFFFF));
    // The buffer belongs to the caller, who frees it with delete[].
    delete[] dib;
    RECT off = {40, 40, 50, 50};
    // Nothing is left of a rectangle that lies wholly off the screen, and the call gives 0.
    EXPECT_EQ(sink.GetDibFromMirrorBuffer(off, 24, &dib, &size, TRUE), 0);
}

} // namespace
