#include "KwTestMeetingHost.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "IConnProvider.h"
#include "KwAtlWindow.h"
#include "KwGdiPng.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformRegistry.h"
#include "KwPlatformShell.h"
#include "KwTestDeferredDeletions.h"
#include "KwTestGolden.h"
#include "KwTestPorts.h"
#include "KwTestSettle.h"
#include "KwTestTempDir.h"
#include "KwUserMessageBox.h"
#include "KwUserPaint.h"
#include "MainFrame.h"
#include "MeetCoreFiles.h"
#include "MeetCoreResources.h"

namespace {

const char kFrameClass[] = "KwTestMeetingFrame";
// The frame's retry timer, on which it creates the conference again.
constexpr UINT_PTR kRetryTimer = 0x5000;
// Held time a join may take in ticks (ping, connect, join and enrol answers in turn) before only real time is waited
// for; no timer of the join's road is due this soon (the ping's 8 s is the first).
constexpr LONGLONG kJoinBudgetMs = 1000;

} // namespace

// Both are defined here because the header only forward-declares CMainFrame, and unique_ptr needs
// the complete type to delete it.
CKwTestMeetingHost::CParticipant::CParticipant() = default;
CKwTestMeetingHost::CParticipant::~CParticipant() = default;

// Counts from the events FrameProc stored, so a timer that was set but has not fired adds nothing.
size_t CKwTestMeetingHost::CParticipant::TimerCount(UINT_PTR aId) const
{
    size_t count = 0;
    for (const CFrameEvent& e : m_FrameEvents) {
        count += e.m_nMessage == WM_TIMER && e.m_wParam == aId ? 1 : 0;
    }
    return count;
}

// Searches from the newest event back: after lParams 5 and then 7 for one message it gives 7. A
// stored lParam of -1 looks the same as no message.
LPARAM CKwTestMeetingHost::CParticipant::LastParam(UINT aMessage) const
{
    for (auto it = m_FrameEvents.rbegin(); it != m_FrameEvents.rend(); ++it) {
        if (it->m_nMessage == aMessage) {
            return it->m_lParam;
        }
    }
    return -1;
}

CKwTestMeetingHost::CKwTestMeetingHost()
{
    m_Folder = KwTestMakeTempDir("kwmeethost");
    EXPECT_FALSE(m_Folder.empty());
    KwPlatformRegistryUseFile(m_Folder + "/registry.txt");
    KwPlatformShellRecord(true);
    KwPlatformMessageBoxClearRecords();

    CKwString resources;
    GetResourceModulePath(resources);
    m_hResources = LoadLibraryA(resources.c_str());
    EXPECT_NE(m_hResources, nullptr) << resources;
    // Set before any participant exists, so that controllers find their strings from the start.
    KwMeetCoreSetResourceInstance(m_hResources);

    WNDCLASSA frame = {};
    frame.lpfnWndProc = &CKwTestMeetingHost::FrameProc;
    frame.lpszClassName = kFrameClass;
    RegisterClassA(&frame); // once per process: a second host finds it there

    IConnProvider* provider = IConnProvider::Instance();
    provider->Destroy();
    provider->StartCheckTimer();
    // Start reports success as 0 while the port helper expects true, hence the comparison; a taken
    // port just leads to another try.
    EXPECT_NE(KwTestListenOnSomePort([&](unsigned short aPort) { return m_Server.Start(aPort) == 0; }), 0);
    m_wPort = m_Server.GetPort();
    m_Server.SetRecording(true);
}

CKwTestMeetingHost::~CKwTestMeetingHost()
{
    // A frame leaves as it goes; the main one's end of the program is not this test's.
    for (auto& p : m_Participants) {
        if (p->m_pFrame != nullptr && p->m_pFrame->IsWindow()) {
            p->m_pFrame->DestroyWindow();
        }
    }
    // DestroyWindow above may have posted WM_QUIT to this thread; left in the queue, it would end
    // a later test's message loop.
    MSG quit;
    while (PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    // Conferences go while their controllers and windows still exist, and the pointer is cleared
    // so that no controller keeps a destroyed one.
    for (auto& p : m_Participants) {
        if (p->m_pManage->GetConference() != nullptr) {
            IConference::DestoryInstance(p->m_pManage->GetConference());
            p->m_pManage->SetConference(nullptr);
        }
    }
    KwTestRunDeferredDeletions();
    for (auto& p : m_Participants) {
        if (p->m_pFrame == nullptr && p->m_hFrame != nullptr) {
            DestroyWindow(p->m_hFrame);
        }
        // The frame was built with a raw pointer to the controller, so it is released first.
        p->m_pFrame.reset();
        p->m_pManage.reset();
    }
    m_Server.Stop();
    IConnProvider::Instance()->Destroy();
    KwTestRunDeferredDeletions();
    // The core drops the module handle before FreeLibrary makes it invalid.
    KwMeetCoreSetResourceInstance(nullptr);
    if (m_hResources != nullptr) {
        FreeLibrary(m_hResources);
    }
    KwPlatformShellRecord(false);
    KwPlatformMessageBoxClearScript();
    KwPlatformRegistryUseFile(std::string());
    KwTestRemoveTree(m_Folder);
}

// For user 7 this gives the name "User7" and UserID "7". Controller() carries the listening port,
// so the keys fit this host only.
CKwTestMeetingKeys CKwTestMeetingHost::MeetingKeys(DWORD aUserID) const
{
    return {{"MeetingNo", "M1"},
            {"MeetingName", "Weekly"},
            {"MeetingPassword", "pw-1"},
            {"UserInfoName", "User" + std::to_string(aUserID)},
            {"UserRole", "Attendee"},
            {"UserID", std::to_string(aUserID)},
            {"SiteID", "1"},
            {"ControllerList", Controller()},
            {"MeetingStartTime", "2026-12-27 18:00:00"},
            {"MeetingDuration", "3600"},
            {"VideoChannels", "4"},
            {"AudioChannels", "2"},
            {"hardwareresolution", "3"},
            {"hardwarenetbandwidth", "512"},
            {"hardwarevideocodec", "1"},
            {"hardwareaudiocodec", "2"}};
}

CKwTestMeetingHost::CParticipant& CKwTestMeetingHost::NewParticipant(const CKwTestMeetingKeys& aKeys)
{
    // Added before the folder is named, so the first is "host1". The vector holds pointers, so the
    // returned reference survives later additions.
    m_Participants.emplace_back(new CParticipant);
    CParticipant& p = *m_Participants.back();
    p.m_Folder = m_Folder + "/host" + std::to_string(m_Participants.size());
    EXPECT_EQ(mkdir(p.m_Folder.c_str(), 0700), 0) << p.m_Folder;
    const std::string file = KwTestWriteMeetingFile(p.m_Folder, aKeys);
    EXPECT_FALSE(file.empty()) << p.m_Folder;
    p.m_pManage = std::make_unique<CConfManage>();
    CConfManage& manage = *p.m_pManage;
    manage.m_bMainConf = 1;
    // LoadConfig gets a bare file name, so the folder has to be set beforehand.
    manage.SetHostFolder(KwPlatformFromNativePath(p.m_Folder.c_str()) + "\\");
    manage.LoadConfig("Vantorel.ini");
    return p;
}

CKwTestMeetingHost::CParticipant& CKwTestMeetingHost::AddParticipant(const CKwTestMeetingKeys& aKeys)
{
    CParticipant& p = NewParticipant(aKeys);
    CConfManage& manage = *p.m_pManage;
    manage.m_ConfCreateInfo.FillSessionRequests();
    p.m_hFrame = CreateWindowExA(0, kFrameClass, "Meeting", WS_OVERLAPPEDWINDOW, 0, 0, 1024, 768, nullptr, nullptr,
                                 nullptr, nullptr);
    EXPECT_NE(p.m_hFrame, nullptr);
    // Messages sent during creation arrive before this pointer is set; FrameProc then finds null
    // and leaves them to DefWindowProcA.
    SetWindowLongPtrA(p.m_hFrame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&p));
    manage.m_hMainWnd = p.m_hFrame;
    return p;
}

// FrameProc does not serve this window, so m_FrameEvents stays empty for such a participant.
CKwTestMeetingHost::CParticipant& CKwTestMeetingHost::OpenInFrame(const CKwTestMeetingKeys& aKeys, RECT aRect)
{
    CParticipant& p = NewParticipant(aKeys);
    p.m_pFrame = std::make_unique<CMainFrame>(p.m_pManage.get());
    p.m_hFrame = p.m_pFrame->CreateEx(nullptr, aRect, WS_OVERLAPPEDWINDOW);
    EXPECT_NE(p.m_hFrame, nullptr);
    return p;
}

std::string CKwTestMeetingHost::SavePicture(CParticipant& aWho, const std::string& aName)
{
    // Pending work runs first, then UpdateWindow paints what is still invalid, so the capture
    // shows the current state.
    Settle();
    UpdateWindow(aWho.m_hFrame);
    HDC dc = GetWindowDC(aWho.m_hFrame);
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
    const bool taken = KwGdiCapture(dc, width, height, pixels);
    ReleaseDC(aWho.m_hFrame, dc);
    const std::string path = KwTestPictureDir() + "/" + aName + ".png";
    // The stride is four bytes per pixel: a width of 1024 gives 4096.
    if (!taken || !KwGdiWritePng(path, width, height, pixels.data(), static_cast<size_t>(width) * 4)) {
        return std::string();
    }
    return path;
}

// A result of 0 means only that the join began; check the controller's state to learn whether it
// succeeded.
int CKwTestMeetingHost::Join(CParticipant& aWho)
{
    const int result = aWho.m_pManage->CreateConference();
    if (result == 0) {
        WaitEnrolled(aWho);
    }
    return result;
}

bool CKwTestMeetingHost::WaitAllInMeeting()
{
    // With two participants each roster must count exactly 2, so one that never joined keeps the
    // wait from succeeding.
    const int count = static_cast<int>(m_Participants.size());
    return PumpUntil(
        [&] {
            for (const auto& who : m_Participants) {
                const CConfManage& m = *who->m_pManage;
                if (m.m_ConfVLManage.GetCount() != count || m.m_AllUserChannelID.GetBuffer() == 0) {
                    return false;
                }
            }
            return true;
        },
        "every roster and the all-users channel", kJoinBudgetMs);
}

bool CKwTestMeetingHost::WaitEnrolled(CParticipant& aWho)
{
    CConfManage& m = *aWho.m_pManage;
    // A join that gave up also ends the wait, through m_bCreating, so true means an outcome and
    // not success.
    if (PumpUntil([&] { return m.m_nConfState == KW_CONF_STATE_SESSIONS_REQUESTED || m.m_bCreating == 0; },
                  "the join's outcome", kJoinBudgetMs)) {
        return true;
    }
    std::string units;
    for (const CKwConfServer::CRecord& r : m_Server.Records()) {
        units += " " + std::to_string(r.type);
    }
    ADD_FAILURE() << "stuck in state " << m.m_nConfState << ", last error " << m.m_nLastError
                  << "; the server read:" << units << "; peers " << m_Server.PeerCount();
    return false;
}

void CKwTestMeetingHost::Settle()
{
    KwTestSettle();
}

void CKwTestMeetingHost::Advance(LONGLONG aMs)
{
    KwTestAdvance(aMs);
}

bool CKwTestMeetingHost::PumpUntil(const std::function<bool()>& aDone, const char* aWhat, LONGLONG aMaxMs)
{
    return KwTestAdvanceUntil(aDone, aWhat, aMaxMs);
}

LRESULT CALLBACK CKwTestMeetingHost::FrameProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    auto* p = reinterpret_cast<CParticipant*>(GetWindowLongPtrA(aWindow, GWLP_USERDATA));
    if (p != nullptr && (aMessage == WM_TIMER || aMessage >= WM_USER)) {
        p->m_FrameEvents.push_back({aMessage, aWParam, aLParam, GetTickCount64()});
        // The timer is killed before the retry, so a timer that CreateConference sets again under
        // this id survives.
        if (aMessage == WM_TIMER && aWParam == kRetryTimer) {
            KillTimer(aWindow, kRetryTimer);
            p->m_pManage->CreateConference();
        } else if (aMessage == WM_TIMER) {
            KillTimer(aWindow, aWParam); // each fires once here
        }
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}
