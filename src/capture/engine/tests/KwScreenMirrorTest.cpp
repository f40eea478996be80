// The presenter over the real capture library on the layer's screen: what a window paints reaches the viewer's
// picture. The capture runs on its own thread on the platform's manual clock; its units are handed to the viewer on
// the test's thread.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "IVideoEngine.h"
#include "KwGdiObjects.h"
#include "KwPlatformClock.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserPaint.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace {

// Filled on the capture's thread and emptied on the test's, so m_Units is touched only under
// m_Mutex. Units are copied because aData belongs to the caller.
class CCollectingSink : public IVideoEngineShareSink
{
public:
    int OnSendData1(DWORD, DWORD aLength, const char* aData) override { return Keep(aLength, aData); }
    int OnSendData2(DWORD, DWORD aLength, const char* aData) override { return Keep(aLength, aData); }
    DWORD OnQueryOption() override { return 0; }
    int Keep(DWORD aLength, const char* aData)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Units.emplace_back(aData, aData + aLength);
        m_Wake.notify_all();
        return 0;
    }
    // Moving the list out leaves m_Units empty, so each unit is handed over once and in order, and
    // the lock is not held while the viewer works on them.
    std::vector<std::vector<char>> Take()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return std::move(m_Units);
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::vector<std::vector<char>> m_Units;
};

// The counter needs no lock: the viewer's notices run from the message loop, which this test pumps
// on its own thread.
class CNoticeSink : public IVideoEngineBrowseSink
{
public:
    void OnImageRect(int32_t, int32_t, int32_t, int32_t, int32_t, int) override {}
    void OnRepaint(int) override { ++m_Repaints; }
    int m_Repaints = 0;
};

// The colour is part of the class name because the background brush belongs to the class; windows
// of two colours sharing a name would both get the first brush.
HWND SolidWindow(COLORREF aColour, const RECT& aRect)
{
    const std::string name = "KwScreenSolid" + std::to_string(aColour);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hbrBackground = CreateSolidBrush(aColour);
    wc.lpszClassName = name.c_str();
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, name.c_str(), "", WS_POPUP | WS_VISIBLE, aRect.left, aRect.top,
                             aRect.right - aRect.left, aRect.bottom - aRect.top, nullptr, nullptr, nullptr, nullptr);
    // Paints at once instead of waiting for the message loop, so the colour is on the screen when
    // the function returns.
    UpdateWindow(w);
    return w;
}

// Ends the capture however the test ends: its thread must not outlive the test.
struct CEnd
{
    ~CEnd()
    {
        IVideoEngineShare::Release();
        IVideoEngineBrowse::Release();
        KwPlatformClockSetManual(false);
    }
};

TEST(ScreenEngineMirrorTest, WhatAWindowPaintsReachesTheViewerThroughTheCaptureLibrary)
{
    // Switched before Begin, so the capture thread runs on the manual clock from its start and
    // moves on only as shows() advances it.
    KwPlatformClockSetManual(true);
    CEnd end;
    CCollectingSink units;
    CNoticeSink notices;
    IVideoEngineBrowse* viewer = IVideoEngineBrowse::Instance();
    ASSERT_EQ(0, viewer->Begin(nullptr, &notices));
    IVideoEngineShare* share = IVideoEngineShare::Instance();
    ASSERT_EQ(0, share->Begin(IVideoEngineShare::CAPTURE_DESKTOP, &units, 37, 15));
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    HWND red = SolidWindow(RGB(200, 30, 40), RECT{100, 80, 300, 200});
    std::vector<BYTE> picture(static_cast<size_t>(w) * h * 4);
    // The viewer's pixel at a screen point, 0x00RRGGBB.
    auto pixel = [&](int aX, int aY) {
        uint32_t v;
        std::memcpy(&v, picture.data() + (static_cast<size_t>(h - 1 - aY) * w + aX) * 4, 4);
        return v;
    };
    // Polls until the four sampled pixels match. Each pass runs the messages, feeds the collected
    // units to the viewer, checks the picture and, if it is not there yet, moves the clock on.
    // After 600 passes it records a failure and returns false.
    auto shows = [&](uint32_t aInside, uint32_t aOutside) {
        for (int i = 0; i < 600; ++i) {
            MSG m;
            while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&m);
            for (const std::vector<char>& unit : units.Take())
                EXPECT_EQ(0, viewer->InputData(unit.data(), static_cast<DWORD>(unit.size()), 1));
            DWORD delivered = 0;
            // The window spans 100 to 300 and 80 to 200 with exclusive ends. So (299,199) is its
            // last pixel, while (300,200) and (99,79) lie just outside, which catches a picture
            // shifted by one.
            if (viewer->HasPicture() &&
                viewer->CopyPicture(picture.data(), static_cast<DWORD>(picture.size()), &delivered) == 0 &&
                pixel(150, 100) == aInside && pixel(299, 199) == aInside && pixel(300, 200) == aOutside &&
                pixel(99, 79) == aOutside)
                return true;
            KwPlatformClockAdvance(33);
            std::unique_lock<std::mutex> lock(units.m_Mutex);
            // Waiting gives up the lock so that Keep can add a unit. No condition is needed: a
            // missed or false wake-up costs at most 20 ms before the next pass looks again.
            units.m_Wake.wait_for(lock, std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "picture " << viewer->HasPicture() << ", " << viewer->GetFrameCount() << " frames, inside "
                      << pixel(150, 100) << ", outside " << pixel(300, 200);
        return false;
    };
    int32_t pw = 0, ph = 0, bits = 0;
    const COLORREF back = GetSysColor(COLOR_BACKGROUND);
    // COLORREF keeps red in the lowest byte, the picture in the third, so the channels are put in
    // the other order. Likewise RGB(200, 30, 40) is expected as 0x00C81E28.
    const uint32_t desktop = GetRValue(back) << 16 | GetGValue(back) << 8 | GetBValue(back);
    ASSERT_TRUE(shows(0x00C81E28, desktop)) << "the window never showed";
    ASSERT_TRUE(viewer->GetPictureSize(&pw, &ph, &bits));
    EXPECT_EQ(w, pw);
    EXPECT_EQ(h, ph);
    EXPECT_EQ(32, bits);
    EXPECT_GT(notices.m_Repaints, 0);
    // Gone: the desktop shows again where it was.
    DestroyWindow(red);
    // Inside and outside are now the same colour, so this passes only once the uncovered area has
    // been captured and sent again.
    EXPECT_TRUE(shows(desktop, desktop)) << "the window never went";
    share->Stop();
}

} // namespace
