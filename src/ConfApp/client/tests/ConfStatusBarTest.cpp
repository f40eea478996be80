// The status bar over counter files the test writes: the load label and its first empty sample, the time since
// joining, the rates the conference gives or " -- ", the labels' places from the right edge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ConfManage.h"
#include "ConfWindows.h"
#include "KwPlatformClock.h"
#include "KwPlatformSysInfo.h"
#include "KwTestClockHeld.h"
#include "KwTestTempDir.h"
#include "MeetCoreWindowKit.h"
#include "RecordingConference.h"

using namespace MeetCoreWindowKit;

namespace {

// A conference that answers the two rate options with set values and codes.
class CRateConference : public CRecordingConference
{
public:
    int GetOption(DWORD aType, void* aValue) override
    {
        const bool in = aType == CConfStatusBar::kOptionBytesIn;
        if (aValue != nullptr) {
            *static_cast<DWORD*>(aValue) = in ? m_dwIn : m_dwOut;
        }
        return in ? m_nInAnswer : m_nOutAnswer;
    }
    DWORD m_dwIn = 0;
    DWORD m_dwOut = 0;
    int m_nInAnswer = 0;
    int m_nOutAnswer = 0;
};

class ConfStatusBarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfLoadMeter::ResetSharedSample();
        m_Dir = KwTestMakeTempDir("kwstatusbar");
        ASSERT_FALSE(m_Dir.empty());
        std::filesystem::create_directories(m_Dir + "/proc/1");
        std::ofstream(m_Dir + "/proc/1/stat") << "1 (init) S 0 1 1 0 -1 0 0 0 0 0 5 5 0 0 20 0 1 0 1\n";
        KwPlatformSysInfoSetProcPath((m_Dir + "/proc").c_str());
        KwPlatformSysInfoSetStatPath((m_Dir + "/stat").c_str());
        KwPlatformSysInfoSetProcessorCount(2);
        m_nHz = sysconf(_SC_CLK_TCK);
        WriteIdle(100.0);
        m_pBar = std::make_unique<CConfStatusBar>(&m_Manage);
        ASSERT_NE(m_pBar->Create(m_Parent.m_hWnd, RECT{0, 0, 800, 22}, WS_CHILD | WS_VISIBLE), nullptr);
        Pump();
    }
    void TearDown() override
    {
        m_pBar.reset();
        KwPlatformSysInfoSetStatPath(nullptr);
        KwPlatformSysInfoSetProcPath(nullptr);
        KwPlatformSysInfoSetProcessorCount(0);
        KwTestRemoveTree(m_Dir);
    }
    void WriteIdle(double aSeconds)
    {
        m_dIdle = aSeconds;
        std::ofstream(m_Dir + "/stat") << "cpu  1 2 3 " << static_cast<long long>(m_dIdle * m_nHz + 0.5)
                                       << " 0 0 0 0 0 0\n";
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{820, 60};
    std::string m_Dir;
    long m_nHz = 100;
    double m_dIdle = 0;
    CConfManage m_Manage;
    std::unique_ptr<CConfStatusBar> m_pBar;
};

TEST_F(ConfStatusBarTest, TheTimerShowsTheLoadOfEachSampleAfterTheFirst)
{
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_CPU), "0%");
    Advance(1500, 500); // the first sample has nothing to compare with
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_CPU), "0%");
    WriteIdle(m_dIdle + 1.5); // half of two processors' 3 seconds
    Advance(1500, 500);
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_CPU), "50%");
    WriteIdle(m_dIdle + 2.7);
    Advance(1500, 500);
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_CPU), "10%");
    // A failing counter file stops the measuring: the label goes empty and stays so.
    KwPlatformSysInfoSetStatPath((m_Dir + "/missing").c_str());
    Advance(1500, 500);
    Advance(1500, 500);
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_CPU), "");
}

TEST_F(ConfStatusBarTest, TimeSinceJoiningAndRatesOfTheConference)
{
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_TIME), "00:00");
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_BYTE_IN), " -- ");
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const ULONGLONG seconds =
        ((static_cast<ULONGLONG>(now.dwHighDateTime) << 32 | now.dwLowDateTime) / 10000000ull) - 11644473600ull;
    m_Manage.m_tJoinTime = static_cast<DWORD>(seconds - 3725);
    CRateConference conference;
    conference.m_dwIn = 1023;
    conference.m_dwOut = 2047;
    m_Manage.SetConference(&conference);
    m_pBar->Refresh();
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_TIME), "01:02");
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_BYTE_IN), "1023bps");
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_BYTE_OUT), "1kbps");
    conference.m_nInAnswer = 10004;
    conference.m_nOutAnswer = 10015;
    m_pBar->Refresh();
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_BYTE_IN), " -- ");
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_BYTE_OUT), " -- ");
    m_Manage.SetConference(nullptr);
}

TEST_F(ConfStatusBarTest, LabelsLieFromTheRightEdge)
{
    const struct
    {
        CConfStatusBar::Label m_Label;
        int m_nFromRight;
        int m_nWidth;
    } labels[] = {
        {CConfStatusBar::LABEL_TIME, 46, 42},
        {CConfStatusBar::LABEL_CPU, 94, 24},
        {CConfStatusBar::LABEL_CPU_CAPTION, 186, 36},
        {CConfStatusBar::LABEL_BYTE_OUT, 246, 48},
        {CConfStatusBar::LABEL_BYTE_OUT_CAPTION, 306, 56},
        {CConfStatusBar::LABEL_BYTE_IN, 358, 48},
        {CConfStatusBar::LABEL_BYTE_IN_CAPTION, 418, 56},
    };
    for (int width : {800, 640}) {
        m_pBar->SetWindowPos(nullptr, 0, 0, width, 22, SWP_NOZORDER);
        Pump();
        for (const auto& l : labels) {
            RECT r = m_pBar->GetLabelRect(l.m_Label);
            EXPECT_EQ(r.left, width - l.m_nFromRight) << l.m_Label;
            EXPECT_EQ(r.right - r.left, l.m_nWidth) << l.m_Label;
            EXPECT_EQ(r.top, 4);
            EXPECT_EQ(r.bottom, 20);
        }
    }
    EXPECT_EQ(m_pBar->GetLabelText(CConfStatusBar::LABEL_CPU_CAPTION), "CPU");
}

TEST_F(ConfStatusBarTest, TipShowsLeftOfTheButtonsForTenSeconds)
{
    m_pBar->MoveWindow(0, 0, 1200, 22);
    EXPECT_FALSE(m_pBar->IsTipShown());
    m_pBar->ShowTipText("Your microphone is on");
    EXPECT_TRUE(m_pBar->IsTipShown());
    EXPECT_EQ(m_pBar->GetTipText(), "Your microphone is on");
    Advance(9990, 10);
    EXPECT_TRUE(m_pBar->IsTipShown());
    Advance(20, 10);
    EXPECT_FALSE(m_pBar->IsTipShown());
    m_pBar->ShowTipText(nullptr);
    EXPECT_TRUE(m_pBar->IsTipShown());
    EXPECT_EQ(m_pBar->GetTipText(), "");
}

} // namespace

TEST_F(ConfStatusBarTest, ResizedWithoutRedrawItStillPaintsAsOneMadeAtThatSize)
{
    // The parent moves the bar without drawing; the bar lays its children out and paints once all the same.
    m_pBar->MoveWindow(0, 0, 640, 22, FALSE);
    CConfManage manage;
    CConfStatusBar fresh(&manage);
    ASSERT_NE(fresh.Create(m_Parent.m_hWnd, RECT{0, 30, 640, 52}, WS_CHILD | WS_VISIBLE), nullptr);
    Pump();
    HDC resized = GetDC(m_pBar->m_hWnd);
    HDC made = GetDC(fresh.m_hWnd);
    int differ = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 640; ++x)
            differ += GetPixel(resized, x, y) != GetPixel(made, x, y) ? 1 : 0;
    ReleaseDC(fresh.m_hWnd, made);
    ReleaseDC(m_pBar->m_hWnd, resized);
    EXPECT_EQ(differ, 0);
    RECT pending{};
    EXPECT_FALSE(::GetUpdateRect(m_pBar->m_hWnd, &pending, FALSE));
    fresh.DestroyWindow();
}
