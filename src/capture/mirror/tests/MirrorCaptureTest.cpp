// The capture object's sink contract and the capture loop over the headless screen, on the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "KwGdiDc.h"
#include "KwGdiBitmaps.h"
#include "KwGdiDraw.h"
#include "KwGdiObjects.h"
#include "KwTestLogProbe.h"
#include "KwUserImages.h"
#include "KwUserInput.h"
#include "KwUserMessageBox.h"
#include "MirrorDriverBuffer.h"
#include "KwPlatformModules.h"
#include "KwPlatformScreenSaver.h"
#include "KwTestChild.h"
#include "KwUserPaint.h"
#include "KwUserScreenSource.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "MirrorDriverImplement.h"
#include "MirrorDriverManager.h"
#include "MirrorDriverThread.h"
#include "MirrorResources.h"
#include "MirrorTestRects.h"
#include "MirrorTestSink.h"

namespace {

constexpr UINT kWmPaletteChanged = 0x0311;

// A shown pop-up of one colour that paints itself.
HWND SolidWindow(COLORREF aColour, RECT aRect)
{
    const std::string name = "KwMirrorSolid" + std::to_string(aColour);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = CreateSolidBrush(aColour);
    wc.lpszClassName = name.c_str();
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, name.c_str(), "", WS_POPUP | WS_VISIBLE, aRect.left, aRect.top,
                             aRect.right - aRect.left, aRect.bottom - aRect.top, nullptr, nullptr, nullptr, nullptr);
    UpdateWindow(w);
    return w;
}

class CMirrorCaptureTest : public testing::Test
{
protected:
    void SetUp() override { KwPlatformClockSetManual(true); }
    void TearDown() override
    {
        if (m_Driver != nullptr) {
            for (CKwTestMirrorSink* s : m_Registered)
                m_Driver->UnSink(s);
            m_Driver->Destroy();
        }
        KwPlatformClockSetManual(false);
    }
    IMirrorDriver* Start()
    {
        m_Driver = CMirrorDriverImplement::Instance();
        return m_Driver;
    }
    // A sink that outlives the capture (freed after TearDown ends it), registered.
    CKwTestMirrorSink& Sink()
    {
        m_Sinks.push_back(std::make_unique<CKwTestMirrorSink>());
        Register(*m_Sinks.back());
        return *m_Sinks.back();
    }
    void Register(CKwTestMirrorSink& aSink)
    {
        ASSERT_EQ(m_Driver->SetSink(&aSink), 0);
        m_Registered.push_back(&aSink);
    }
    CMirrorDriverManager* Manager() { return CMirrorDriverImplement::Current()->GetManager(); }
    // Waits until the first round (the whole screen) has been delivered.
    void FirstRound(CKwTestMirrorSink& aSink)
    {
        ASSERT_TRUE(aSink.AdvanceUntil([&] { return aSink.Updates() > 0; }));
        aSink.Forget();
    }

    std::vector<std::unique_ptr<CKwTestMirrorSink>> m_Sinks;
    IMirrorDriver* m_Driver = nullptr;
    std::vector<CKwTestMirrorSink*> m_Registered;
};

} // namespace

TEST(MirrorPollPeriodTest, FrequenciesGiveTheirPeriods)
{
    const struct
    {
        int m_Frequency;
        int m_Period;
    } cases[] = {{0, 30}, {1, 1000}, {2, 500}, {3, 333}, {4, 33}, {10, 33}, {30, 33}};
    for (const auto& c : cases)
        EXPECT_EQ(KwMirrorPollPeriod(c.m_Frequency), c.m_Period) << c.m_Frequency;
}

TEST_F(CMirrorCaptureTest, SinkRegistrationFollowsTheContract)
{
    ASSERT_NE(Start(), nullptr);
    EXPECT_EQ(CMirrorDriverImplement::Instance(), m_Driver);
    CKwTestMirrorSink first(5);
    CKwTestMirrorSink second(5);
    CKwTestMirrorSink higher(7);
    Register(first);
    EXPECT_EQ(m_Driver->SetSink(&first), KW_MIRROR_ERR_SINK_REGISTERED);
    // One screen record, with the live frame buffer, for the one registration.
    std::vector<std::string> events = first.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0], "info 1024x768");
    EXPECT_NE(first.Buffer(), nullptr);

    EXPECT_EQ(m_Driver->UnSink(&second), KW_MIRROR_ERR_SINK_NOT_REGISTERED);
    EXPECT_EQ(CMirrorDriverImplement::Current()->GetSinkCount(), 1);

    // Equal priorities: the earlier one is the highest.
    Register(second);
    EXPECT_EQ(m_Driver->GetMaxPrioritySink(), &first);
    // A report from one that is not the highest reaches no one.
    m_Driver->SinkAppListOrDeskFlagChanged(&second);
    EXPECT_EQ(first.AppListCalls(), 0);
    m_Driver->SinkAppListOrDeskFlagChanged(&first);
    EXPECT_EQ(second.AppListCalls(), 1);
    EXPECT_EQ(first.AppListCalls(), 0);
    Register(higher);
    EXPECT_EQ(m_Driver->GetMaxPrioritySink(), &higher);

    // Destroy with sinks left keeps capturing; once they are gone it ends.
    EXPECT_EQ(m_Driver->Destroy(), 0);
    EXPECT_EQ(CMirrorDriverImplement::Current(), m_Driver);
    for (CKwTestMirrorSink* s : m_Registered)
        EXPECT_EQ(m_Driver->UnSink(s), 0);
    m_Registered.clear();
    EXPECT_EQ(m_Driver->GetMaxPrioritySink(), nullptr);
    EXPECT_EQ(m_Driver->Destroy(), 0);
    m_Driver = nullptr;
    EXPECT_EQ(CMirrorDriverImplement::Current(), nullptr);
}

TEST_F(CMirrorCaptureTest, ASecondProcessIsRefused)
{
    if (std::getenv("KW_MIRROR_CHILD") != nullptr) {
        EXPECT_EQ(Start(), nullptr);
        return;
    }
    ASSERT_NE(Start(), nullptr);
    CKwTestProcess child;
    child.SetEnv("KW_MIRROR_CHILD", "1");
    ASSERT_TRUE(child.Start({"/proc/self/exe", "--gtest_filter=CMirrorCaptureTest.ASecondProcessIsRefused"}));
    ASSERT_TRUE(child.Wait(60000));
    EXPECT_EQ(child.ExitCode(), 0);
}

TEST_F(CMirrorCaptureTest, FrequencyIsClampedToThirtyRoundsASecond)
{
    ASSERT_NE(Start(), nullptr);
    const struct
    {
        int m_Set;
        int m_Kept;
    } cases[] = {{-5, 1}, {0, 0}, {2, 2}, {31, 30}, {1000, 30}};
    for (const auto& c : cases) {
        EXPECT_EQ(m_Driver->SetFrequence(c.m_Set), 0);
        EXPECT_EQ(Manager()->GetFrequency(), c.m_Kept) << c.m_Set;
        EXPECT_GT(KwMirrorPollPeriod(Manager()->GetFrequency()), 0);
    }
}

TEST_F(CMirrorCaptureTest, PaintedWindowIsDeliveredAndCopiedIntoTheFrameBuffer)
{
    ASSERT_NE(Start(), nullptr);
    CKwTestMirrorSink& sink = Sink();
    FirstRound(sink);
    const RECT place{200, 100, 264, 140};
    HWND w = SolidWindow(RGB(10, 20, 30), place);
    // Shown before it paints: a round may see it black first; its colour comes with the paint's round.
    const BYTE* pixel = sink.Buffer() + (120 * 1024 + 230) * 4;
    ASSERT_TRUE(sink.AdvanceUntil(
        [&] { return RegionCovers(sink.AllChanged(), place) && pixel[0] == 30 && pixel[1] == 20 && pixel[2] == 10; }));
    // Only what changed: nothing far from the window.
    EXPECT_FALSE(RegionCovers(sink.AllChanged(), RECT{600, 600, 601, 601}));
    EXPECT_TRUE(sink.m_CopiedEmpty);
    DestroyWindow(w);
}

TEST_F(CMirrorCaptureTest, DrawsOffTheScreenChangeNothingAndUserPlusTwoTakesAll)
{
    ASSERT_NE(Start(), nullptr);
    CKwTestMirrorSink& sink = Sink();
    FirstRound(sink);
    const DWORD thread = Manager()->GetThread()->GetThreadId();
    const UINT draw = CMirrorDriverManager::DrawMessage();
    // Wholly outside the screen (right of it): no round carries anything.
    PostThreadMessageA(thread, draw, (0u << 16) | 2000u, (50u << 16) | 2100u);
    sink.AdvanceUntil([] { return false; }, 33, 10);
    EXPECT_TRUE(sink.AllChanged().IsEmpty());

    // The whole screen is grabbed and compared: after a forced compare everything is changed.
    Manager()->GetBuffer()->ForceFullCompare();
    PostThreadMessageA(thread, WM_USER + 2, 0, 0);
    ASSERT_TRUE(sink.AdvanceUntil([&] { return RegionCovers(sink.AllChanged(), RECT{0, 0, 1024, 768}); }));
}

TEST_F(CMirrorCaptureTest, NothingIsDeliveredWhileNotRecording)
{
    ASSERT_NE(Start(), nullptr);
    CKwTestMirrorSink& sink = Sink();
    FirstRound(sink);
    Manager()->SetRecordState(0);
    HWND w = SolidWindow(RGB(200, 0, 0), RECT{10, 10, 90, 90});
    sink.AdvanceUntil([] { return false; }, 33, 10);
    EXPECT_TRUE(sink.AllChanged().IsEmpty());
    // Dropped, not deferred: recording again shows only what changes from then on.
    Manager()->SetRecordState(1);
    sink.AdvanceUntil([] { return false; }, 33, 10);
    EXPECT_TRUE(sink.AllChanged().IsEmpty());
    DestroyWindow(w);
}

TEST_F(CMirrorCaptureTest, AResolutionChangeRestartsTheCaptureInOrder)
{
    ASSERT_NE(Start(), nullptr);
    CKwTestMirrorSink& sink = Sink();
    FirstRound(sink);
    const RECT one{0, 0, 800, 600};
    ASSERT_TRUE(KwPlatformSetMonitors(&one, 1));
    ASSERT_TRUE(sink.AdvanceUntil([&] {
        std::vector<std::string> e = sink.Events();
        return std::count(e.begin(), e.end(), "pause 0") == 1 && std::count(e.begin(), e.end(), "update") > 0;
    }));
    std::vector<std::string> events = sink.Events();
    const std::vector<std::string> want = {"pause 1", "info 800x600", "pause 0", "info 800x600"};
    ASSERT_GE(events.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(events.begin(), events.begin() + 4), want);
    EXPECT_EQ(sink.Info().width, 800);
    EXPECT_TRUE(sink.AdvanceUntil([&] { return RegionCovers(sink.AllChanged(), RECT{0, 0, 800, 600}); }));
    const RECT back{0, 0, 1024, 768};
    KwPlatformSetMonitors(&back, 1);
}

TEST_F(CMirrorCaptureTest, ADraggedForegroundWindowDeliversItsNewPlace)
{
    ASSERT_NE(Start(), nullptr);
    CKwTestMirrorSink& sink = Sink();
    HWND w = SolidWindow(RGB(0, 128, 0), RECT{100, 100, 200, 180});
    SetForegroundWindow(w);
    FirstRound(sink);
    SetWindowPos(w, nullptr, 400, 300, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    ASSERT_TRUE(sink.AdvanceUntil([&] {
        return RegionCovers(sink.AllChanged(), RECT{400, 300, 500, 380}) &&
               RegionCovers(sink.AllChanged(), RECT{100, 100, 200, 180});
    }));
    EXPECT_TRUE(sink.m_CopiedEmpty);
    DestroyWindow(w);
}

TEST_F(CMirrorCaptureTest, QuietFiveSecondsPollsTheWholeScreen)
{
    ASSERT_NE(Start(), nullptr);
    CKwTestMirrorSink& sink = Sink();
    HWND w = SolidWindow(RGB(50, 50, 50), RECT{300, 300, 400, 400});
    FirstRound(sink);
    // Pixels change while the hooks are off, as a change the hooks missed.
    const DWORD thread = Manager()->GetThread()->GetThreadId();
    HMODULE hooks = LoadLibraryA("kwhooks.dll");
    ASSERT_NE(hooks, nullptr);
    auto unset = reinterpret_cast<KwUnSetHooksProc>(GetProcAddress(hooks, "UnSetHooks"));
    auto set = reinterpret_cast<KwSetHooksProc>(GetProcAddress(hooks, "SetHooks"));
    ASSERT_EQ(unset(thread), 1);
    HDC dc = GetDC(w);
    RECT spot{40, 40, 60, 60};
    HBRUSH brush = CreateSolidBrush(RGB(255, 255, 0));
    FillRect(dc, &spot, brush);
    ReleaseDC(w, dc);
    DeleteObject(brush);
    ASSERT_EQ(set(thread, CMirrorDriverManager::DrawMessage(), CMirrorDriverManager::CopyMessage(),
                  CMirrorDriverManager::MouseMessage()),
              1);
    const UINT draw = CMirrorDriverManager::DrawMessage();
    // A small report elsewhere before five quiet seconds finds only itself.
    PostThreadMessageA(thread, draw, (0u << 16) | 0u, (4u << 16) | 4u);
    ASSERT_TRUE(sink.AdvanceUntil([&] { return sink.Updates() > 0; }));
    EXPECT_FALSE(RegionCovers(sink.AllChanged(), RECT{340, 340, 360, 360}));
    // After them, the round's poll finds the window and takes it whole.
    KwPlatformClockAdvance(5100);
    PostThreadMessageA(thread, draw, (0u << 16) | 0u, (4u << 16) | 4u);
    ASSERT_TRUE(sink.AdvanceUntil([&] { return RegionCovers(sink.AllChanged(), RECT{340, 340, 360, 360}); }));
    DestroyWindow(w);
    FreeLibrary(hooks);
}

TEST_F(CMirrorCaptureTest, OnlyWindowsXpWithTheFirstServicePackIsRefusedWithABox)
{
    const struct
    {
        DWORD m_Major;
        DWORD m_Minor;
        const char* m_Pack;
        bool m_Refused;
    } cases[] = {{5, 1, "Service Pack 1", true},
                 {5, 1, "Service Pack 2", false},
                 {5, 1, "Service Pack 1a", false},
                 {5, 2, "Service Pack 1", false},
                 {6, 1, "Service Pack 1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m_Major << "." << c.m_Minor << " " << c.m_Pack);
        KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, c.m_Major, c.m_Minor, 2600, c.m_Pack);
        KwPlatformMessageBoxClearRecords();
        IMirrorDriver* driver = CMirrorDriverImplement::Instance();
        const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        if (c.m_Refused) {
            EXPECT_EQ(driver, nullptr);
            EXPECT_EQ(CMirrorDriverImplement::Current(), nullptr);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].m_text, KwMirrorString(20107));
            EXPECT_EQ(boxes[0].m_caption, KwMirrorString(20105));
            EXPECT_FALSE(boxes[0].m_text.empty());
            EXPECT_EQ(boxes[0].m_type & MB_TYPEMASK, MB_OK);
        } else {
            EXPECT_NE(driver, nullptr);
            EXPECT_TRUE(boxes.empty());
            if (driver != nullptr)
                driver->Destroy();
        }
    }
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_NT, 6, 1, 7601, "Service Pack 1");
}

TEST_F(CMirrorCaptureTest, HooksThatCannotStartGiveOneBoxAfterTwentyOneTriesAndCaptureGoesOn)
{
    ASSERT_NE(Start(), nullptr);
    // The first round has not run (the clock stands): hooks of someone else already hold the capture thread, so
    // the library refuses it its own.
    const DWORD thread = Manager()->GetThread()->GetThreadId();
    HMODULE hooks = LoadLibraryA("kwhooks.dll");
    ASSERT_NE(hooks, nullptr);
    auto unset = reinterpret_cast<KwUnSetHooksProc>(GetProcAddress(hooks, "UnSetHooks"));
    auto set = reinterpret_cast<KwSetHooksProc>(GetProcAddress(hooks, "SetHooks"));
    ASSERT_EQ(set(thread, WM_APP + 100, WM_APP + 101, WM_APP + 102), 1);
    CKwTestLogProbe log;
    auto tries = [&] {
        size_t n = 0;
        for (const std::string& line : log.Lines())
            n += line.find("CMirrorDriverManager::StartStophookdll,enable:1") != std::string::npos ? 1 : 0;
        return n;
    };
    std::atomic<size_t> triesAtBox{0};
    KwPlatformMessageBoxClearRecords();
    KwPlatformMessageBoxSetObserver([&](const KwPlatformMessageBoxRecord&) { triesAtBox = tries(); });
    CKwTestMirrorSink& sink = Sink();
    ASSERT_TRUE(sink.AdvanceUntil([&] { return !KwPlatformMessageBoxRecords().empty(); }, 100));
    KwPlatformMessageBoxSetObserver({});
    std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "Hook Dll error , please retry again!");
    EXPECT_EQ(boxes[0].m_caption, "Hint Info");
    EXPECT_EQ(boxes[0].m_owner, Manager()->GetSinkWindow());
    EXPECT_EQ(triesAtBox.load(), 21u);

    // Without hooks the round goes on: a whole-screen check is still delivered, and no box comes again.
    ASSERT_TRUE(sink.AdvanceUntil([&] { return sink.Updates() > 0; }));
    sink.Forget();
    Manager()->GetBuffer()->ForceFullCompare();
    PostThreadMessageA(thread, WM_USER + 2, 0, 0);
    ASSERT_TRUE(sink.AdvanceUntil([&] { return RegionCovers(sink.AllChanged(), RECT{0, 0, 1024, 768}); }));
    EXPECT_EQ(KwPlatformMessageBoxRecords().size(), 1u);
    EXPECT_EQ(tries(), 21u);
    unset(thread);
    FreeLibrary(hooks);
}

TEST_F(CMirrorCaptureTest, APaletteThatCannotBeRebuiltEndsTheCapture)
{
    ASSERT_TRUE(KwPlatformSetScreenProfile(8));
    ASSERT_NE(Start(), nullptr);
    CKwTestMirrorSink& sink = Sink();
    FirstRound(sink);
    // One more round, the clock moved a millisecond at a time and then left standing: no round is due until it
    // moves on by a whole period.
    sink.Forget();
    PostThreadMessageA(Manager()->GetThread()->GetThreadId(), WM_USER + 2, 0, 0);
    ASSERT_TRUE(sink.AdvanceUntil([&] { return sink.Updates() > 0; }, 1));
    // The display gives no palette any more: the rebuild on the change that follows fails before a round could
    // restart the capture.
    ASSERT_TRUE(KwPlatformSetScreenProfile(32));
    PostMessageA(Manager()->GetSinkWindow(), kWmPaletteChanged, 0, 0);
    ASSERT_TRUE(sink.AdvanceUntil([&] {
        const std::vector<std::string> e = sink.Events();
        return !e.empty() && e.back() == "pause 1";
    }));
    sink.AdvanceUntil([] { return false; }, 33, 5);
    const std::vector<std::string> events = sink.Events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "pause 0"), 0);
    EXPECT_EQ(events.back(), "pause 1");
    EXPECT_FALSE(Manager()->GetThread()->IsLoopActive());
}

TEST_F(CMirrorCaptureTest, ScreenSaverStateAtStartIsRestored)
{
    const struct
    {
        BOOL m_Active;
    } cases[] = {{FALSE}, {TRUE}};
    for (const auto& c : cases) {
        CKwScreenSaverState state;
        state.m_Active = c.m_Active;
        KwPlatformScreenSaverReset(state);
        ASSERT_NE(Start(), nullptr);
        CKwTestMirrorSink sink;
        Register(sink);
        FirstRound(sink);
        EXPECT_FALSE(KwPlatformScreenSaverNow().m_Active);
        m_Driver->UnSink(&sink);
        m_Registered.clear();
        m_Driver->Destroy();
        m_Driver = nullptr;
        EXPECT_EQ(KwPlatformScreenSaverNow().m_Active, c.m_Active) << c.m_Active;
    }
}

TEST_F(CMirrorCaptureTest, OtherWindowsAreNeitherMovedNorGrown)
{
    // A maximised window at a positive place, as another program's would be: starting and ending the capture
    // leaves it exactly where it was.
    HWND w = SolidWindow(RGB(1, 2, 3), RECT{10, 10, 300, 200});
    ShowWindow(w, SW_MAXIMIZE);
    RECT before{};
    GetWindowRect(w, &before);
    ASSERT_NE(Start(), nullptr);
    CKwTestMirrorSink& sink = Sink();
    FirstRound(sink);
    m_Driver->UnSink(&sink);
    m_Registered.clear();
    m_Driver->Destroy();
    m_Driver = nullptr;
    RECT after{};
    GetWindowRect(w, &after);
    EXPECT_TRUE(SameRect(before, after));
    DestroyWindow(w);
}

namespace {

// A 32 x 32 cursor whose picture is an 8 x 8 red square at its top left, hotspot (2, 3); the rest lets the
// screen through.
HCURSOR RedSquareCursor()
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 32;
    info.bmiHeader.biHeight = -32;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP colour = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    BYTE mask[32 * 4];
    std::memset(mask, 0xFF, sizeof(mask));
    for (int y = 0; y < 8; ++y) {
        mask[y * 4] = 0;
        for (int x = 0; x < 8; ++x)
            static_cast<DWORD*>(bits)[y * 32 + x] = 0x00FF0000;
    }
    HBITMAP maskBitmap = CreateBitmap(32, 32, 1, 1, mask);
    ICONINFO icon{FALSE, 2, 3, maskBitmap, colour};
    HCURSOR cursor = CreateIconIndirect(&icon);
    DeleteObject(maskBitmap);
    DeleteObject(colour);
    return cursor;
}

class CMirrorCursorTest : public CMirrorCaptureTest, public testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        CMirrorCaptureTest::SetUp();
        ASSERT_TRUE(KwPlatformSetScreenProfile(GetParam()));
    }
    void TearDown() override
    {
        CMirrorCaptureTest::TearDown();
        SetCursor(nullptr);
        KwPlatformSetScreenProfile(32);
    }
    // Whether the frame's pixel at (aX, aY) shows pure red in the capture's format.
    bool IsRed(CKwTestMirrorSink& aSink, int aX, int aY)
    {
        const BYTE* p = Pixel(aSink, aX, aY);
        switch (GetParam()) {
        case 32:
            return p[0] == 0 && p[1] == 0 && p[2] == 255;
        case 16:
            return p[0] == 0x00 && p[1] == 0xF8;
        default: {
            const RGBQUAD& c = Manager()->GetBitmapInfo().bmiColors[p[0]];
            return c.rgbRed == 255 && c.rgbGreen == 0 && c.rgbBlue == 0;
        }
        }
    }
    const BYTE* Pixel(CKwTestMirrorSink& aSink, int aX, int aY)
    {
        const int bytes = aSink.Info().bitsPerPixel / 8;
        return aSink.Buffer() + (static_cast<size_t>(aY) * aSink.Info().width + aX) * bytes;
    }
};

} // namespace

TEST_P(CMirrorCursorTest, CursorIsDrawnAtThePointerAndLeavesNoTraceWhereItWas)
{
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 702, 503);
    ASSERT_NE(Start(), nullptr);
    CKwTestMirrorSink& sink = Sink();
    FirstRound(sink);
    const int bytes = GetParam() / 8 == 3 ? 4 : GetParam() / 8;
    std::vector<BYTE> screen(Pixel(sink, 704, 504), Pixel(sink, 704, 504) + bytes);
    HCURSOR cursor = RedSquareCursor();
    ASSERT_NE(cursor, nullptr);
    // A new cursor reaches the capture through the hooks; the pointer then moves over a still screen.
    SetCursor(cursor);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 502, 403);
    const RECT square{500, 400, 508, 408};
    ASSERT_TRUE(sink.AdvanceUntil(
        [&] { return RegionCovers(sink.AllChanged(), square) && IsRed(sink, 500, 400) && IsRed(sink, 507, 407); }));
    // Only the picture: the pixel beside it and the cursor's see-through part keep the screen's values.
    EXPECT_FALSE(IsRed(sink, 508, 404));
    EXPECT_FALSE(IsRed(sink, 510, 410));

    sink.Forget();
    KwPlatformInjectMouse(KW_MOUSE_MOVE, 702, 503);
    ASSERT_TRUE(sink.AdvanceUntil([&] { return IsRed(sink, 704, 504) && RegionCovers(sink.AllChanged(), square); }));
    EXPECT_FALSE(IsRed(sink, 504, 404));
    EXPECT_EQ(std::vector<BYTE>(Pixel(sink, 504, 404), Pixel(sink, 504, 404) + bytes), screen);

    // A cleared cursor goes from the frame too.
    sink.Forget();
    SetCursor(nullptr);
    ASSERT_TRUE(sink.AdvanceUntil([&] { return !IsRed(sink, 704, 504); }));
    EXPECT_EQ(std::vector<BYTE>(Pixel(sink, 704, 504), Pixel(sink, 704, 504) + bytes), screen);
    DestroyCursor(cursor);
}

INSTANTIATE_TEST_SUITE_P(Profiles, CMirrorCursorTest, testing::Values(32, 16, 8));
