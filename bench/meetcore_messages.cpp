// Conference messages between two client cores on the loopback conference server, each from the sending controller
// through the server into the receiving one: a handclap to all users (done when the other controller has started its
// applause) and a roll-call answer to the host (done when the host's frame was told of it). Run beside
// BM_ConfMessageRoundTrip/2 of conference_meeting.cpp (the bare message to the all-users channel, linked into this
// program) so that the ratio comes from one run:
//   --benchmark_filter='BM_ConfMessageRoundTrip/2$|BM_MeetCore'
// The controllers' folders lie in this program's folder (inside the build folder) while a meeting runs.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ConfManage.h"
#include "KwBenchConfServer.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformTestPump.h"
#include "KwUserWindows.h"
#include "MeetCoreFiles.h"

namespace {

constexpr UINT kMsgCallingResponse = 10033;
constexpr BYTE kHandclap = 9;
constexpr BYTE kCallingResponse = 11;

// The frame's stand-in: it counts the roll-call answers it is told of.
int g_nAnswers = 0;

LRESULT CALLBACK FrameProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kMsgCallingResponse) {
        ++g_nAnswers;
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

struct CCore
{
    std::unique_ptr<CConfManage> m_pManage;
    HWND m_hFrame = nullptr;
    std::string m_Folder;
};

std::string ProgramFolder()
{
    CKwString folder;
    GetModuleDirectory(nullptr, folder);
    return KwPlatformToNativePath(folder.c_str());
}

// A controller of meeting "bench-messages" for aUser, its parameter file read from a folder of its own.
bool MakeCore(CCore& aCore, int aUser, bool aHost)
{
    const std::string folder = ProgramFolder() + "/meetcore-messages-" + std::to_string(aUser);
    mkdir(folder.c_str(), 0700);
    aCore.m_Folder = folder;
    FILE* file = std::fopen((folder + "/Vantorel.ini").c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file,
                 "[ConfNook]\r\nMeetingNo=bench-messages\r\nUserInfoName=User%d\r\nUserID=%d\r\nSiteID=1\r\n"
                 "UserRole=%s\r\nControllerList=127.0.0.1:%u\r\n",
                 aUser, aUser, aHost ? "Host" : "Attendee", static_cast<unsigned>(KwBenchConfServer().GetPort()));
    if (std::fclose(file) != 0) {
        return false;
    }
    aCore.m_pManage = std::make_unique<CConfManage>();
    CConfManage& manage = *aCore.m_pManage;
    manage.m_bMainConf = 1;
    manage.SetHostFolder(KwPlatformFromNativePath(folder.c_str()) + "\\");
    manage.LoadConfig("Vantorel.ini");
    aCore.m_hFrame = CreateWindowExA(0, "MeetCoreBenchFrame", "Meeting", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr,
                                     nullptr, nullptr, nullptr);
    manage.m_hMainWnd = aCore.m_hFrame;
    return aCore.m_hFrame != nullptr && manage.CreateConference() == 0;
}

// Two controllers, the first a host, both in the meeting and knowing the all-users channel.
class CMeeting
{
public:
    CMeeting()
    {
        WNDCLASSA frame{};
        frame.lpfnWndProc = &FrameProc;
        frame.lpszClassName = "MeetCoreBenchFrame";
        RegisterClassA(&frame); // a second registration fails harmlessly
        static int s_nUser = 700000;
        s_nUser += 2;
        m_bReady = MakeCore(m_Host, s_nUser, true) && MakeCore(m_Guest, s_nUser + 1, false) &&
                   KwPlatformPumpUntil(
                       [&] {
                           for (const CCore* core : {&m_Host, &m_Guest}) {
                               const CConfManage& m = *core->m_pManage;
                               if (m.m_ConfVLManage.GetCount() != 2 || m.m_AllUserChannelID.GetBuffer() == 0) {
                                   return false;
                               }
                           }
                           return true;
                       },
                       30000);
    }
    ~CMeeting()
    {
        for (CCore* core : {&m_Host, &m_Guest}) {
            if (core->m_pManage && core->m_pManage->GetConference() != nullptr) {
                IConference::DestoryInstance(core->m_pManage->GetConference());
                core->m_pManage->SetConference(nullptr);
            }
        }
        KwPlatformPumpFor(20);
        for (CCore* core : {&m_Host, &m_Guest}) {
            if (core->m_hFrame != nullptr) {
                DestroyWindow(core->m_hFrame);
            }
            core->m_pManage.reset();
            if (!core->m_Folder.empty()) {
                std::error_code ignored;
                std::filesystem::remove_all(core->m_Folder, ignored);
            }
        }
    }
    CMeeting(const CMeeting&) = delete;
    CMeeting& operator=(const CMeeting&) = delete;
    bool Entered(benchmark::State& aState)
    {
        if (!m_bReady) {
            aState.SkipWithError("the meeting was not entered");
        }
        return m_bReady;
    }

    bool m_bReady = false;
    CCore m_Host;
    CCore m_Guest;
};

void BM_MeetCoreHandclap(benchmark::State& aState)
{
    CMeeting meeting;
    if (!meeting.Entered(aState)) {
        return;
    }
    CConfManage& host = *meeting.m_Host.m_pManage;
    CConfManage& guest = *meeting.m_Guest.m_pManage;
    for (auto _ : aState) {
        host.SendConfMsg(kHandclap, 0, CKwString(), &host.m_AllUserChannelID, host.GetConference());
        if (!KwPlatformPumpUntil([&] { return guest.m_nHandclapTimer != 0; }, 10000)) {
            aState.SkipWithError("the handclap did not arrive");
            break;
        }
        // The applause is not played out: the next one starts it again.
        aState.PauseTiming();
        for (CConfManage* m : {&host, &guest}) {
            if (m->m_nHandclapTimer != 0) {
                KillTimer(m->m_hMainWnd, m->m_nHandclapTimer);
                m->m_nHandclapTimer = 0;
            }
        }
        aState.ResumeTiming();
    }
}
BENCHMARK(BM_MeetCoreHandclap)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MeetCoreRollCallAnswer(benchmark::State& aState)
{
    CMeeting meeting;
    if (!meeting.Entered(aState)) {
        return;
    }
    CConfManage& host = *meeting.m_Host.m_pManage;
    CConfManage& guest = *meeting.m_Guest.m_pManage;
    const CQuenSID caller = host.m_ConfCreateInfo.m_UserInfo.GetUserId();
    for (auto _ : aState) {
        // The host's roll call runs and nobody has answered it yet.
        aState.PauseTiming();
        host.m_bCallingRunning = 1;
        host.m_RollCallAnswers.clear();
        const int before = g_nAnswers;
        aState.ResumeTiming();
        guest.SendConfMsg(kCallingResponse, 0, CKwString(), &caller, guest.GetConference());
        if (!KwPlatformPumpUntil([&] { return g_nAnswers != before; }, 10000)) {
            aState.SkipWithError("the answer did not arrive");
            break;
        }
    }
    host.m_bCallingRunning = 0;
}
BENCHMARK(BM_MeetCoreRollCallAnswer)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
