// The entry steps over a controller and a frame of the test's own: what Run, Load and Remove do with them, the
// single-instance name across processes, the stale host left running and the screen blanking put back.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "KwUserDialogs.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "KwAtlFrame.h"
#include "KwPlatformModules.h"
#include "KwPlatformProcess.h"
#include "KwPlatformScreenSaver.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "KwUserMessageBox.h"
#include "KwMeetDiagnose.h"
#include "MeetCoreFiles.h"
#include "MeetCoreModule.h"
#include "MeetCoreRun.h"

namespace {

using namespace KwAtl;

std::vector<std::string>& Events()
{
    static std::vector<std::string> events;
    return events;
}

class CTestFrame;

struct CTestManage
{
    ~CTestManage() { Events().push_back("~manage"); }
    void LoadConfig(const char* aPath) { Events().push_back(std::string("LoadConfig ") + aPath); }
    void OnMeetingEnd() { Events().push_back("OnMeetingEnd"); }
    void TakeDownSubConf();

    DWORD m_bMainConf = 0;
    HWND m_hHostWnd = nullptr;
    CTestManage* m_pSubConf = nullptr;
    CTestFrame* m_pConfFrame = nullptr;
};

constexpr UINT kDuringMeeting = WM_APP + 1;

// Runs this inside the meeting (on the frame's first posted message), then the frame closes.
std::function<void(CTestFrame&)>& DuringMeeting()
{
    static std::function<void(CTestFrame&)> during;
    return during;
}
bool g_bFailCreate = false;

class CTestFrame : public CFrameWindowImpl<CTestFrame>
{
public:
    DECLARE_FRAME_WND_CLASS(u"KwMeetCoreTestFrame", 0)

    explicit CTestFrame(CTestManage* aManage) : m_pManage(aManage) { Events().push_back("frame"); }
    ~CTestFrame() { Events().push_back("~frame"); }

    BEGIN_MSG_MAP(CTestFrame)
    MESSAGE_HANDLER(WM_CREATE, OnCreate)
    MESSAGE_HANDLER(kDuringMeeting, OnDuringMeeting)
    MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    CHAIN_MSG_MAP(CFrameWindowImpl<CTestFrame>)
    END_MSG_MAP()

    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&)
    {
        if (g_bFailCreate) {
            return -1;
        }
        Events().push_back("create");
        m_bCreated = true;
        PostMessage(kDuringMeeting);
        return 0;
    }
    LRESULT OnDuringMeeting(UINT, WPARAM, LPARAM, BOOL&)
    {
        if (m_pManage->m_bMainConf && DuringMeeting()) {
            DuringMeeting()(*this);
        }
        if (m_pManage->m_bMainConf && m_pManage->m_hHostWnd == nullptr) {
            DestroyWindow();
        }
        return 0;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& aHandled)
    {
        Events().push_back("destroy");
        if (m_pManage->m_bMainConf && m_bCreated) {
            PostQuitMessage(1);
        }
        aHandled = FALSE;
        return 0;
    }

    CTestManage* m_pManage;
    bool m_bCreated = false;
};

// As the controller does: the sub-conference's frame window, its frame object, then its controller.
void CTestManage::TakeDownSubConf()
{
    if (m_pSubConf == nullptr) {
        return;
    }
    if (m_pSubConf->m_pConfFrame != nullptr) {
        if (m_pSubConf->m_pConfFrame->IsWindow()) {
            m_pSubConf->m_pConfFrame->DestroyWindow();
        }
        delete m_pSubConf->m_pConfFrame;
    }
    delete m_pSubConf;
    m_pSubConf = nullptr;
}

using CRun = CMeetCoreRun<CTestManage, CTestFrame>;

class MeetCoreRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Events().clear();
        DuringMeeting() = nullptr;
        g_bFailCreate = false;
        KwPlatformMessageBoxClearRecords();
        KwPlatformScreenSaverReset(CKwScreenSaverState{TRUE, 300, 120, 240});
    }
    void TearDown() override { DuringMeeting() = nullptr; }

    static int Launch() { return CMeetCoreModule::Instance().Launch(nullptr, &CRun::Run); }

    static std::string MeetingFile()
    {
        CKwString path;
        GetMeetingFilePath(path);
        return path;
    }

    // True when the name is free: a fresh claim of it is the only one.
    // The quit message the LoadConf way's frame leaves for the host's loop: its code, or -1 when none.
    static int TakeQuit()
    {
        MSG msg{};
        return PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) ? static_cast<int>(msg.wParam) : -1;
    }

    static bool NameIsFree()
    {
        HANDLE probe = CreateMutexA(nullptr, FALSE, "OnlyOneConfHost");
        const bool free = probe != nullptr && GetLastError() != static_cast<DWORD>(ERROR_ALREADY_EXISTS);
        CloseHandle(probe);
        return free;
    }
};

TEST_F(MeetCoreRunTest, RunShowsTheFrameOverTheDesktopAndTearsDownInOrder)
{
    bool maximised = false;
    bool loopRegistered = false;
    DuringMeeting() = [&](CTestFrame& aFrame) {
        maximised = ::IsZoomed(aFrame.m_hWnd) && aFrame.IsWindowVisible();
        loopRegistered = CMeetCoreModule::Instance().AppModule().GetMessageLoop() != nullptr;
    };
    EXPECT_EQ(1, Launch()); // the frame's quit code
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(loopRegistered);
    EXPECT_EQ(nullptr, CMeetCoreModule::Instance().AppModule().GetMessageLoop());
    const std::vector<std::string> expected = {
        "frame", "LoadConfig " + MeetingFile(), "create", "destroy", "~frame", "OnMeetingEnd", "~manage"};
    EXPECT_EQ(expected, Events());
    EXPECT_TRUE(NameIsFree());
}

TEST_F(MeetCoreRunTest, RunEndsTheSubConferenceFrameAndControllerFirst)
{
    HWND subWindow = nullptr;
    DuringMeeting() = [&](CTestFrame& aFrame) {
        CTestManage* sub = new CTestManage;
        sub->m_pConfFrame = new CTestFrame(sub);
        subWindow = sub->m_pConfFrame->CreateEx();
        aFrame.m_pManage->m_pSubConf = sub;
        Events().clear();
    };
    EXPECT_EQ(1, Launch());
    ASSERT_NE(nullptr, subWindow);
    EXPECT_FALSE(IsWindow(subWindow));
    // The main frame goes, then the sub-conference's frame and controller, then the main frame object.
    const std::vector<std::string> expected = {"destroy", "destroy",      "~frame", "~manage",
                                               "~frame",  "OnMeetingEnd", "~manage"};
    EXPECT_EQ(expected, Events());
}

TEST_F(MeetCoreRunTest, FrameThatCannotBeMadeAsksForFeedbackAndEndsTheRun)
{
    g_bFailCreate = true;
    const int before = CKwMeetDiagnose::Instance().GetFeedbackCount();
    // The diagnostics library's feedback dialog is answered with Cancel.
    KwPlatformDialogSteps cancel;
    cancel.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
    cancel.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(cancel);
    EXPECT_EQ(0, Launch());
    EXPECT_EQ(before + 1, CKwMeetDiagnose::Instance().GetFeedbackCount());
    EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
    const std::vector<std::string> expected = {"frame", "LoadConfig " + MeetingFile(), "destroy", "~frame", "~manage"};
    EXPECT_EQ(expected, Events());
    EXPECT_EQ(-1, TakeQuit());
    EXPECT_EQ(nullptr, CMeetCoreModule::Instance().AppModule().GetMessageLoop());
    EXPECT_TRUE(NameIsFree());
}

TEST_F(MeetCoreRunTest, BlankingIsHeldOffForTheMeetingOnlyAndPutBack)
{
    CKwScreenSaverState during;
    DuringMeeting() = [&](CTestFrame&) { during = KwPlatformScreenSaverNow(); };
    EXPECT_EQ(1, Launch());
    EXPECT_FALSE(during.m_Active);
    EXPECT_EQ(0u, during.m_LowPowerTimeout);
    EXPECT_EQ(0u, during.m_PowerOffTimeout);
    const CKwScreenSaverState after = KwPlatformScreenSaverNow();
    EXPECT_TRUE(after.m_Active);
    EXPECT_EQ(300u, after.m_Timeout);
    EXPECT_EQ(120u, after.m_LowPowerTimeout);
    EXPECT_EQ(240u, after.m_PowerOffTimeout);

    // A user who had no screen saver keeps none.
    KwPlatformScreenSaverReset(CKwScreenSaverState{FALSE, 300, 0, 0});
    EXPECT_EQ(1, Launch());
    EXPECT_FALSE(KwPlatformScreenSaverNow().m_Active);
}

TEST_F(MeetCoreRunTest, LoadWithoutHostWindowMakesNothing)
{
    EXPECT_EQ(nullptr, CRun::Load(nullptr, nullptr));
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(nullptr, CRun::GetLoadedManage());
    EXPECT_TRUE(NameIsFree());
}

TEST_F(MeetCoreRunTest, LoadRemoveAndLoadAgainReuseTheController)
{
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, host);
    HWND frame = CRun::Load(nullptr, host);
    ASSERT_NE(nullptr, frame);
    EXPECT_FALSE(IsWindowVisible(frame));
    CTestManage* manage = CRun::GetLoadedManage();
    ASSERT_NE(nullptr, manage);
    EXPECT_EQ(1u, manage->m_bMainConf);
    EXPECT_EQ(host, manage->m_hHostWnd);
    EXPECT_NE(nullptr, CMeetCoreModule::Instance().AppModule().GetMessageLoop());
    EXPECT_FALSE(NameIsFree()); // the host's meeting holds the name as a launched one does
    // A second LoadConf while the window is open hands out that window; the frame is not made twice.
    const size_t events = Events().size();
    EXPECT_EQ(frame, CRun::Load(nullptr, host));
    EXPECT_EQ(events, Events().size());
    KwPlatformMessageBoxPushAnswer(IDOK);
    EXPECT_EQ(0, Launch()); // so no second client starts beside it
    EXPECT_EQ(1u, KwPlatformMessageBoxRecords().size());

    CRun::Remove();
    EXPECT_EQ(1, TakeQuit());
    EXPECT_FALSE(IsWindow(frame));
    EXPECT_EQ(nullptr, CRun::GetLoadedFrame());
    EXPECT_EQ(nullptr, CMeetCoreModule::Instance().AppModule().GetMessageLoop());
    EXPECT_EQ(nullptr, CMeetCoreModule::Instance().GetResourceInstance());
    EXPECT_TRUE(NameIsFree());

    Events().clear();
    HWND again = CRun::Load(nullptr, host);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(manage, CRun::GetLoadedManage());
    const std::vector<std::string> expected = {"frame", "LoadConfig " + MeetingFile(), "create"};
    EXPECT_EQ(expected, Events());
    CRun::Remove();
    EXPECT_EQ(1, TakeQuit());
    DestroyWindow(host);
}

TEST_F(MeetCoreRunTest, LoadThatCannotMakeTheFrameFreesTheName)
{
    HWND host = CreateWindowExA(0, "STATIC", "host", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    g_bFailCreate = true;
    EXPECT_EQ(nullptr, CRun::Load(nullptr, host));
    EXPECT_EQ(nullptr, CRun::GetLoadedFrame());
    EXPECT_TRUE(NameIsFree()); // a host that gives up leaves the way open for another client
    EXPECT_EQ(-1, TakeQuit()); // the host's loop goes on
    CRun::Remove();
    DestroyWindow(host);
}

TEST_F(MeetCoreRunTest, RemoveWithoutLoadReleasesTheLibrariesOnly)
{
    CMeetCoreModule::Instance().StartUp(nullptr);
    CRun::Remove();
    EXPECT_TRUE(Events().empty());
    EXPECT_EQ(nullptr, CMeetCoreModule::Instance().GetResourceInstance());
    CRun::Remove(); // nothing loaded: nothing freed twice
}

TEST_F(MeetCoreRunTest, DISABLED_SecondClient)
{
    const unsigned changes = KwPlatformScreenSaverChanges();
    EXPECT_EQ(0, Launch());
    EXPECT_TRUE(Events().empty()); // no controller, no frame
    EXPECT_EQ(changes, KwPlatformScreenSaverChanges());
    ASSERT_EQ(1u, KwPlatformMessageBoxRecords().size());
    const KwPlatformMessageBoxRecord box = KwPlatformMessageBoxRecords()[0];
    EXPECT_EQ(nullptr, box.m_owner);
    EXPECT_EQ(MB_ICONEXCLAMATION, box.m_type & 0xF0u);
    // Texts 93 and 92 of the client's resource library, found beside the client core.
    CKwString path;
    GetResourceModulePath(path);
    HMODULE resources = LoadLibraryA(path.c_str());
    ASSERT_NE(nullptr, resources);
    char text[512] = {};
    char caption[512] = {};
    ASSERT_GT(LoadStringA(resources, 93, text, sizeof(text)), 0);
    ASSERT_GT(LoadStringA(resources, 92, caption, sizeof(caption)), 0);
    EXPECT_EQ(text, box.m_text);
    EXPECT_EQ(caption, box.m_caption);
    FreeLibrary(resources);
    EXPECT_EQ(0u, KwPlatformRefusedTerminations());
    EXPECT_EQ(0, kill(getppid(), 0)); // the first client runs on
}

TEST_F(MeetCoreRunTest, SecondClientInAnotherProcessEndsAtTheName)
{
    int child = -1;
    DuringMeeting() = [&](CTestFrame&) {
        KwPlatformMessageBoxPushAnswer(IDOK);
        child = KwTestRunChild("MeetCoreRunTest.DISABLED_SecondClient", "KW_MEETCORE_SECOND", "1");
    };
    EXPECT_EQ(1, Launch());
    EXPECT_EQ(0, child);
    EXPECT_EQ(0u, KwPlatformRefusedTerminations());
    // Once the first has ended, a client starts again.
    DuringMeeting() = nullptr;
    EXPECT_EQ(1, Launch());
}

TEST_F(MeetCoreRunTest, StaleHostsAreLeftRunning)
{
    const std::string folder = KwTestMakeTempDir("kwstalehost");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const std::string image = folder + "/confhost"; // the host program's name
    std::filesystem::copy_file(KwTestFindProgram("sleep"), image);
    std::filesystem::permissions(image, std::filesystem::perms::owner_all);
    CKwTestProcess stale[2];
    for (CKwTestProcess& p : stale) {
        ASSERT_TRUE(p.Start({image, "600"}));
    }
    EXPECT_EQ(1, Launch());
    for (CKwTestProcess& p : stale) {
        EXPECT_TRUE(p.IsRunning());
    }
    EXPECT_EQ(0u, KwPlatformRefusedTerminations());
    for (CKwTestProcess& p : stale) {
        p.Stop();
    }
    KwTestRemoveTree(folder);
}

} // namespace
