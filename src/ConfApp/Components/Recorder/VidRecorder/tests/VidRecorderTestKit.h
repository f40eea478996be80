#pragma once
// The screen source's tests: the capture library double, a sink that keeps what it is handed, and a fixture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "CVidRecorderManager.h"
#include "CVidRecorderThread.h"
#include "FakeMirrorDriver.h"
#include "IMirrorDriver.h"
#include "KwPlatformModules.h"
#include "KwPlatformTestPump.h"
#include "KwTestClockHeld.h"
#include "KwUserWindows.h"
#include "SimpleUpdateTracker.h"

namespace VidRecorderTestKit {

// Keeps what the source hands over.
class CFrameSink : public IRecorderVideoSourceSink
{
public:
    void OnFailure(int aCode, const char* aText) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Failures.push_back(std::to_string(aCode) + " " + aText);
    }
    void OnScreenInfo(const VideoSourceFormat* aFormat, unsigned aFrameSize) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Format = *aFormat;
        m_FrameSize = aFrameSize;
        ++m_Infos;
    }
    void OnVideoFrame(const VideoFrameRef* aFrame) override
    {
        m_HadFrame = aFrame != nullptr;
        if (aFrame != nullptr)
            m_Frame.assign(aFrame->pData, aFrame->pData + aFrame->dwSize);
    }

    std::mutex m_Lock;
    std::vector<std::string> m_Failures;
    VideoSourceFormat m_Format{};
    unsigned m_FrameSize = 0;
    int m_Infos = 0;
    bool m_HadFrame = false;
    std::vector<BYTE> m_Frame;
};

// A source of one kind over the double, with the clock held and the double's screen set up first.
class CVidRecorderFixture : public ::testing::Test
{
protected:
    void SetUp() override { RegisterFakeMirrorDriver(kWidth, kHeight); }
    void TearDown() override
    {
        IRecorderVideoSource::Destroy(0);
        IRecorderVideoSource::Destroy(1);
        UnregisterFakeMirrorDriver();
    }

    CVidRecorderManager* Make(int aKind = 1)
    {
        return static_cast<CVidRecorderManager*>(IRecorderVideoSource::Create(0, aKind));
    }
    // Starts at 32 bits and records.
    CVidRecorderManager* Recording(int aKind = 1, int aBits = 32)
    {
        CVidRecorderManager* source = Make(aKind);
        m_Source = source;
        EXPECT_EQ(source->Start(&m_Sink, aBits), 0);
        EXPECT_EQ(source->BeginRecord(), 1);
        return source;
    }
    // Reports a change and waits until the recording thread has run its pass over it.
    void ReportAndWait(CVidRecorderManager* aSource, RECT aRect)
    {
        const unsigned passes = aSource->GetThread()->GetPasses();
        Driver().Report(aRect);
        WaitPasses(aSource, passes + 1);
    }
    // In desktop mode: the pending request's full pass, then the interval's (a request does not restart it).
    void WarmDesktop(CVidRecorderManager* aSource)
    {
        aSource->SaveRecordFromDesktop(1);
        ReportAndWait(aSource, {0, 0, 1, 1});
        ReportAndWait(aSource, {0, 0, 1, 1});
    }
    void WaitPasses(CVidRecorderManager* aSource, unsigned aPasses)
    {
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return aSource->GetThread()->GetPasses() >= aPasses; }, 20000,
                                        "the recording thread's pass"));
    }
    void WaitDropped(CVidRecorderManager* aSource, unsigned aDropped)
    {
        ASSERT_TRUE(KwPlatformPumpUntil([&] { return aSource->GetThread()->GetDropped() >= aDropped; }, 20000,
                                        "the recording thread's drop"));
    }
    // The frame's pixel at screen point (x, y), as 4 bytes B, G, R, X.
    uint32_t FramePixel(int aX, int aY)
    {
        m_Sink.m_Frame.clear();
        m_Source->GetFrame();
        const int row = kWidth * 4;
        uint32_t v = 0;
        if (m_Sink.m_Frame.size() >= static_cast<size_t>(row) * kHeight)
            std::memcpy(&v, m_Sink.m_Frame.data() + static_cast<size_t>(kHeight - 1 - aY) * row + aX * 4, 4);
        return v;
    }

    static constexpr int kWidth = 64;
    static constexpr int kHeight = 48;
    CKwTestClockHeld m_Clock;
    CFrameSink m_Sink;
    CVidRecorderManager* m_Source = nullptr;
};

// The grid's colours at 32 bits.
constexpr uint32_t kGridLight = 0x00646496u; // B 150, G 100, R 100
constexpr uint32_t kGridDark = 0x00323264u; // B 100, G 50, R 50

// A visible top-level window of the test thread, tagged as aProcessId's.
inline HWND MakeWindow(RECT aRect, DWORD aProcessId)
{
    static const bool registered = [] {
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "KwVidRecorderTestWindow";
        return RegisterClassA(&cls) != 0;
    }();
    EXPECT_TRUE(registered);
    HWND wnd = CreateWindowExA(0, "KwVidRecorderTestWindow", "w", WS_POPUP | WS_VISIBLE, aRect.left, aRect.top,
                               aRect.right - aRect.left, aRect.bottom - aRect.top, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(wnd, nullptr);
    KwPlatformSetWindowProcessId(wnd, aProcessId);
    return wnd;
}

} // namespace VidRecorderTestKit
