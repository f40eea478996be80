// The managers as the components see them: the audio/video managers' device reports, cameras, pauses and
// commands, the server's channel answers, the recorder's loading, and the document, chat, sharing and player
// managers' container calls. Fake kwav and recorder libraries stand for the real ones.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "ComponentContainer.h"
#include "FakeComponentCalls.h"
#include "ConfManage.h"
#include "KwMessageBlock.h"
#include "KwUserWindows.h"
#include "QuenChannInfo.h"
#include "QuenConfChannRspn.h"

namespace {

constexpr DWORD kSelf = 0x1000; // the model ignores an identifier's low byte
constexpr DWORD kAnn = 0x1100;
constexpr DWORD kBob = 0x1200;
constexpr DWORD kAnnCamera = 0x2100;
constexpr DWORD kSelfCamera = 0x3100;

CKwString Utf16(const char* aText)
{
    CKwString out;
    for (const char* c = aText; *c != 0; ++c) {
        out.push_back(*c);
        out.push_back('\0');
    }
    return out;
}

CQuenRosterInfo Rec(DWORD aNode, const char* aName, DWORD aRole = KW_ROLE_ATTENDEE, DWORD aStatus = 0)
{
    CQuenRosterInfo info(CQuenSID(aNode), CCmUserID(7, aNode), Utf16(aName), aRole, 0, "");
    info.SetStatus(aStatus);
    return info;
}

class ComponentManagersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char folder[] = "/tmp/kwmanagersXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_Log = m_Folder + "/calls.txt";
        setenv("KW_FAKE_COMPONENT_LOG", m_Log.c_str(), 1);
        CComponentContainer::SetFolder(KW_FAKE_COMPONENT_DIR);
        m_Manage.m_ConfCreateInfo.m_UserInfo = Rec(kSelf, "Me", KW_ROLE_ATTENDEE, 0x40000000u);
        m_Manage.m_ConfVLManage.SetGroupMode(TRUE);
        m_Manage.m_ConfVLManage.AddVisitorList(m_Manage.m_ConfCreateInfo.m_UserInfo, nullptr);
        m_Manage.m_ConfVLManage.AddVisitorList(Rec(kAnn, "Ann"), nullptr);
        m_Manage.m_ConfVLManage.AddVisitorList(Rec(kBob, "Bob", KW_ROLE_HOST), nullptr);
    }
    void TearDown() override
    {
        m_Manage.RemoveAllModules();
        CComponentContainer::SetFolder("");
        unsetenv("KW_FAKE_COMPONENT_LOG");
        unlink(m_Log.c_str());
        rmdir(m_Folder.c_str());
    }

    std::vector<std::string> TakeCalls() { return TakeFakeComponentCalls(m_Log); }
    // Only the feature calls of the fakes, in order.
    std::vector<std::string> FeatureCalls(const char* aPrefix)
    {
        std::vector<std::string> out;
        for (const std::string& line : TakeCalls()) {
            if (line.find(aPrefix) != std::string::npos) {
                out.push_back(line);
            }
        }
        return out;
    }
    void Load(CAVManage& aManage)
    {
        const CSessionKey key(aManage.IsVideo() ? 0x20 : 0x10, 1);
        ASSERT_EQ(aManage.CreateComponent(nullptr, &key, reinterpret_cast<ISessionClient*>(&m_Session),
                                          &m_Manage.m_ConfCreateInfo.m_UserInfo, 0, nullptr, nullptr),
                  0);
        TakeCalls();
    }
    void AddCamera(DWORD aOwner, DWORD aChannel, const char* aFriend)
    {
        CAVCameraInfo camera{aChannel, Utf16(aFriend), "cam0"};
        m_Manage.m_VideoManage.OnCameraInfoUpdate(0, aOwner, &camera);
    }
    DWORD StatusOf(DWORD aNode) const
    {
        const VistorList* node = m_Manage.m_ConfVLManage.FindVisitorList(CQuenSID(aNode));
        return node != nullptr ? node->userInfo.GetStatus() : 0xDEADu;
    }
    const VistorList* CameraOf(DWORD aOwner, DWORD aChannel) const
    {
        const VistorList* node = m_Manage.m_ConfVLManage.FindVisitorList(CQuenSID(aOwner));
        return node != nullptr && node->pChildList ? node->pChildList->FindVisitorList(CQuenSID(aChannel)) : nullptr;
    }
    void Deliver(const std::string& aBytes)
    {
        m_Manage.OnReceiveData(CQuenSID(kSelf), CQuenSID(kBob), static_cast<DATA_Priority>(1), 1,
                               static_cast<DWORD>(aBytes.size()), aBytes.data());
    }

    std::string m_Folder;
    std::string m_Log;
    int m_Session = 0;
    CConfManage m_Manage;
};

TEST_F(ComponentManagersTest, DeviceReportsMergeOnlyTheManagersBits)
{
    AddCamera(kAnn, kAnnCamera, "USB");
    const struct
    {
        const char* m_pszWhat;
        bool m_bVideo;
        DWORD m_dwNode;
        DWORD m_dwOld;
        DWORD m_dwReport;
        DWORD m_dwExpected;
    } cases[] = {
        // A participant cannot grant itself audio: bit 30 stays as the row had it, and audio without it is cleared.
        {"remote voice keeps the permission", false, kAnn, 0x00000001u, 0x4A000000u, 0x00000001u},
        {"remote voice with permission", false, kAnn, 0x40000001u, 0x0A000000u, 0x4A000001u},
        {"remote voice off", false, kAnn, 0x4A000001u, 0x00000000u, 0x40000001u},
        // Video on without the video permission ends with bits 29, 24 and 23 clear.
        {"camera on without permission", true, kAnn, 0x01800000u, 0xA0000000u, 0x00000000u},
        {"camera on with permission", true, kAnn, 0x80000000u, 0x20000000u, 0xA0000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_pszWhat);
        const DWORD channel = c.m_bVideo ? kAnnCamera : 0;
        CQuenRosterInfo record = c.m_bVideo ? CameraOf(kAnn, kAnnCamera)->userInfo : Rec(kAnn, "Ann");
        record.SetStatus(c.m_dwOld);
        if (c.m_bVideo) {
            m_Manage.m_ConfVLManage.UpdateChildVisitor(CQuenSID(kAnn), record);
        } else {
            m_Manage.m_ConfVLManage.UpdateStatus(CQuenSID(kAnn), c.m_dwOld);
        }
        DWORD words[3] = {kAnn, c.m_dwReport, channel};
        (c.m_bVideo ? m_Manage.m_VideoManage : m_Manage.m_VoiceManage).OnAVCommand(AV_DEVICE_STATUS, words);
        const DWORD status = c.m_bVideo ? CameraOf(kAnn, kAnnCamera)->userInfo.GetStatus() : StatusOf(kAnn);
        EXPECT_EQ(status, c.m_dwExpected);
    }
    // The local user's own report becomes the settings record's word; a camera the node lacks changes nothing.
    DWORD own[3] = {kSelf, 0x48000000u, 0};
    m_Manage.m_VoiceManage.OnAVCommand(AV_DEVICE_STATUS, own);
    EXPECT_EQ(m_Manage.m_ConfCreateInfo.m_UserInfo.GetStatus(), 0x48000000u);
    EXPECT_EQ(StatusOf(kSelf), 0x48000000u);
    DWORD stranger[3] = {kAnn, 0xA0000000u, 0x9900};
    m_Manage.m_VideoManage.OnAVCommand(AV_DEVICE_STATUS, stranger);
    EXPECT_EQ(CameraOf(kAnn, kAnnCamera)->userInfo.GetStatus(), 0xA0000000u);
}

TEST_F(ComponentManagersTest, CamerasBecomeChildRowsNamedAfterTheirOwner)
{
    AddCamera(kAnn, kAnnCamera, "USB");
    const VistorList* camera = CameraOf(kAnn, kAnnCamera);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->userInfo.GetImUserName(), CKwString("\x14\x25", 2) + Utf16("Ann") + Utf16("USB"));
    EXPECT_EQ(camera->userInfo.GetExtension(), "cam0");
    EXPECT_EQ(camera->userInfo.GetImUserId().m_dwSiteId, 0u);
    EXPECT_EQ(camera->userInfo.GetImUserId().m_dwUserId, kAnnCamera);

    // An update keeps the row's status and takes the new names; one for an unlisted camera adds nothing.
    CQuenRosterInfo on = camera->userInfo;
    on.SetStatus(0xA0000000u);
    m_Manage.m_ConfVLManage.UpdateChildVisitor(CQuenSID(kAnn), on);
    CAVCameraInfo renamed{kAnnCamera, Utf16("HD"), "cam1"};
    m_Manage.m_VideoManage.OnCameraInfoUpdate(2, kAnn, &renamed);
    camera = CameraOf(kAnn, kAnnCamera);
    EXPECT_EQ(camera->userInfo.GetStatus(), 0xA0000000u);
    EXPECT_EQ(camera->userInfo.GetExtension(), "cam1");
    CAVCameraInfo unknown{0x7700, Utf16("X"), "cam9"};
    m_Manage.m_VideoManage.OnCameraInfoUpdate(2, kAnn, &unknown);
    m_Manage.m_VideoManage.OnCameraInfoUpdate(0, 0x9900, &unknown);
    EXPECT_EQ(CameraOf(kAnn, 0x7700), nullptr);
    EXPECT_EQ(m_Manage.m_ConfVLManage.FindVisitorList(CQuenSID(kAnn))->pChildList->GetCount(), 1);

    m_Manage.m_VideoManage.OnCameraInfoUpdate(1, kAnn, &renamed);
    EXPECT_EQ(CameraOf(kAnn, kAnnCamera), nullptr);
}

TEST_F(ComponentManagersTest, PausingReachesEveryRemoteCameraUnlessTheSecondScreenHoldsIt)
{
    Load(m_Manage.m_VideoManage);
    AddCamera(kAnn, kAnnCamera, "A");
    AddCamera(kAnn, 0x2200, "B");
    AddCamera(kSelf, kSelfCamera, "Mine");
    m_Manage.m_bSecondScreen = 1;
    m_Manage.m_VideoManage.Pause(TRUE, FALSE);
    EXPECT_TRUE(m_Manage.m_VideoManage.IsPause());
    EXPECT_TRUE(FeatureCalls("PauseVideo").empty());
    // A forced pause changes the videos, not the mark.
    m_Manage.m_VideoManage.Pause(FALSE, TRUE);
    EXPECT_TRUE(m_Manage.m_VideoManage.IsPause());
    EXPECT_EQ(FeatureCalls("PauseVideo"), (std::vector<std::string>{"kwav PauseVideo 8448", "kwav PauseVideo 8704"}));
    m_Manage.m_bSecondScreen = 0;
    m_Manage.m_VideoManage.Pause(TRUE, FALSE);
    EXPECT_EQ(FeatureCalls("PauseVideo").size(), 2u);
}

TEST_F(ComponentManagersTest, CommandsGoWhereTheirTypeSays)
{
    Load(m_Manage.m_VideoManage);
    Load(m_Manage.m_VoiceManage);
    m_Manage.m_VoiceManage.OnAVCommand(AV_STOP_USER_VIDEO, nullptr);
    m_Manage.m_VoiceManage.OnAVCommand(AV_PASS_ON_FIRST, nullptr);
    m_Manage.m_VoiceManage.OnAVCommand(AV_PASS_ON_SECOND, nullptr);
    m_Manage.m_VoiceManage.OnAVCommand(99, nullptr);
    // Both managers pass 12 and 27 to the video component only.
    EXPECT_EQ(FeatureCalls("HandleAVCmd"), (std::vector<std::string>{"kwav HandleAVCmd 12", "kwav HandleAVCmd 27"}));
    int zero = 0;
    int one = 1;
    m_Manage.m_VideoManage.OnAVCommand(AV_WINDOW_MIN_SIZE, &zero);
    EXPECT_TRUE(m_Manage.m_AVWindow.GetMinSizeMark());
    m_Manage.m_VideoManage.OnAVCommand(AV_WINDOW_MIN_SIZE, &one);
    EXPECT_FALSE(m_Manage.m_AVWindow.GetMinSizeMark());
    // The device bits show on the local row only; the settings record keeps its word.
    const DWORD before = m_Manage.m_ConfCreateInfo.m_UserInfo.GetStatus();
    m_Manage.m_VoiceManage.OnAVCommand(AV_DEVICE_BIT_23, &one);
    m_Manage.m_VoiceManage.OnAVCommand(AV_DEVICE_BIT_24, &one);
    EXPECT_EQ(StatusOf(kSelf), before | 0x01800000u);
    m_Manage.m_VoiceManage.OnAVCommand(AV_DEVICE_BIT_23, &zero);
    EXPECT_EQ(StatusOf(kSelf), before | 0x01000000u);
    EXPECT_EQ(m_Manage.m_ConfCreateInfo.m_UserInfo.GetStatus(), before);
    // The container answers its feature interface by id 3.
    void* out = nullptr;
    EXPECT_EQ(m_Manage.m_VideoManage.QueryInterface(KW_IID_CONTAINER_AV, &out), 0);
    EXPECT_EQ(out, static_cast<IContainerAV*>(&m_Manage.m_VideoManage));
}

TEST_F(ComponentManagersTest, ChannelAnswersMoveOnlyTheLocalMicrophoneAndCamera)
{
    Load(m_Manage.m_VideoManage);
    Load(m_Manage.m_VoiceManage);
    auto answer = [&](BYTE aChannel, BYTE aOperation, DWORD aNode) {
        CQuenChannInfo record(aOperation, CQuenSID(aNode));
        CQuenConfChannRspn unit(aChannel, &record, 1);
        CKwMessageBlock block(unit.GetLength());
        ASSERT_EQ(unit.Encode(block), 0);
        Deliver(block.FlattenChained());
    };
    // Without a camera node the microphone is given and the video left alone.
    answer(1, 3, kSelf);
    EXPECT_EQ(FeatureCalls("kwav "), (std::vector<std::string>{"kwav PassMicro 4096"}));
    EXPECT_EQ(m_Manage.m_bMicOn, 1u);
    EXPECT_EQ(m_Manage.m_bVideoOn, 0u);
    AddCamera(kSelf, kSelfCamera, "Mine");
    const struct
    {
        BYTE m_byChannel;
        BYTE m_byOperation;
        DWORD m_dwNode;
        std::vector<std::string> m_Calls;
    } cases[] = {
        {1, 4, kSelf, {"kwav PassBackMicro 4096", "kwav StopUserVideo 12544 12544"}},
        {3, 3, kSelf, {"kwav StartUserVideo 12544 12544"}},
        {2, 4, kSelf, {"kwav PassBackMicro 4096"}},
        {1, 3, kAnn, {}},
        {1, 3, 0x5500, {}},
        {1, 7, kSelf, {}},
        {5, 3, kSelf, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.m_byChannel) + "/" + std::to_string(c.m_byOperation));
        answer(c.m_byChannel, c.m_byOperation, c.m_dwNode);
        EXPECT_EQ(FeatureCalls("kwav "), c.m_Calls);
    }
    EXPECT_EQ(m_Manage.m_bVideoOn, 1u);
}

TEST_F(ComponentManagersTest, RecorderLoadsOnceWithTheConferenceInformation)
{
    CRecordManage& recorder = m_Manage.m_RecordManage;
    EXPECT_EQ(recorder.Create(), 0) << "no parent window";
    EXPECT_EQ(recorder.IsRunning(), 0);
    recorder.Show();
    EXPECT_TRUE(TakeCalls().empty());

    m_Manage.m_ConfCreateInfo.m_strConfID = "C42";
    m_Manage.m_ConfCreateInfo.m_UserInfo = CQuenRosterInfo(CQuenSID(0x12345), CCmUserID(0x70007, 3), "Me", 0, 0, "");
    recorder.SetParentWnd(reinterpret_cast<HWND>(0x10));
    EXPECT_EQ(recorder.Create(), 1);
    EXPECT_EQ(recorder.Create(), 1);
    recorder.Show();
    recorder.Hide();
    BYTE frame[320] = {};
    frame[0] = 5;
    frame[319] = 9;
    int on = 1;
    m_Manage.m_VoiceManage.OnAVCommand(AV_AUDIO_FRAME, frame);
    (void)on;
    recorder.Destroy();
    EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"recorder VTNewInstance parent 0",
                                                     "recorder VTPutConfInfo C42 9029 Me 7 9029 Me",
                                                     "recorder VTShowInstance 1", "recorder VTShowInstance 0",
                                                     "recorder PutAudioData 5 9", "recorder VTDeleteInstance"}));
    EXPECT_FALSE(recorder.IsCreated());

    // A library without VTPutConfInfo is let go again.
    CComponentContainer::SetFolder(CKwString(KW_FAKE_COMPONENT_DIR) + "noinfo/");
    EXPECT_EQ(recorder.Create(), 0);
    EXPECT_FALSE(recorder.IsCreated());
    EXPECT_TRUE(TakeCalls().empty());
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        EXPECT_EQ(line.find("noinfo/libkwrecorder.so"), std::string::npos);
    }
}

TEST_F(ComponentManagersTest, DocumentCommandsAnswerWithoutAComponent)
{
    CDVManage& dv = m_Manage.m_DVManage;
    CQuenSID presenter(777);
    dv.OnDVCommand(126, &presenter);
    EXPECT_EQ(presenter.GetBuffer(), 0u) << "no presenter: the identifier is emptied";
    m_Manage.m_ConfVLManage.UpdateRole(CQuenSID(kAnn), KW_ROLE_PRESENTOR);
    dv.OnDVCommand(126, &presenter);
    EXPECT_EQ(presenter.GetBuffer(), kAnn);

    dv.OnDVCommand(130, nullptr);
    EXPECT_EQ(m_Manage.m_bKeyboardHeld, 1u);
    DWORD zero = 0;
    dv.OnDVCommand(131, &zero);
    EXPECT_EQ(m_Manage.m_bKeyboardHeld, 0u);
    DWORD ui = 7;
    m_Manage.m_nUIType = 4;
    dv.OnDVCommand(128, &ui);
    EXPECT_EQ(ui, 1u);

    // News of a pane that is not shown asks for attention on its button.
    m_Manage.m_dwSelectedPane = 40243;
    dv.OnComponentNotify(0, nullptr);
    m_Manage.m_MPManage.OnComponentNotify(0, nullptr);
    m_Manage.m_FTManage.OnComponentNotify(0, nullptr);
    m_Manage.m_dwSelectedPane = 40247;
    m_Manage.m_PollingManage.OnComponentNotify(0, nullptr);
    EXPECT_EQ(m_Manage.m_dwModuleAlerts, (1u << 1) | (1u << 6) | (1u << 2));
}

TEST_F(ComponentManagersTest, ChatNewsMarksTheBottomBarOnlyWhileNoBottomWindowShows)
{
    m_Manage.m_ChatManage.OnComponentNotify(0, nullptr);
    EXPECT_EQ(m_Manage.m_bBottomNews, 0u) << "kind 0 is no news";
    m_Manage.m_ChatManage.OnComponentNotify(1, nullptr);
    EXPECT_EQ(m_Manage.m_bBottomNews, 1u);
    m_Manage.m_bBottomNews = 0;
    HWND qa = m_Manage.m_QAWindow.Create(nullptr, RECT{0, 0, 50, 50}, WS_POPUP | WS_VISIBLE);
    ASSERT_NE(qa, nullptr);
    m_Manage.m_ChatManage.OnComponentNotify(1, nullptr);
    EXPECT_EQ(m_Manage.m_bBottomNews, 0u);
    m_Manage.m_QAWindow.DestroyWindow();

    // The bottom windows by id; others do nothing.
    m_Manage.m_nBottomShow = 1;
    m_Manage.m_ChatManage.ShowModule(26);
    EXPECT_EQ(m_Manage.m_nBottomShow, 1);
    m_Manage.m_ChatManage.ShowModule(25);
    EXPECT_EQ(m_Manage.m_nBottomShow, 2);

    CKwString name;
    m_Manage.m_ConfCreateInfo.m_strConfName = Utf16("Plan");
    m_Manage.m_ASManage.GetConferenceName(name);
    EXPECT_EQ(name, Utf16("Plan"));
}

TEST_F(ComponentManagersTest, SharingShowsTheMeetingOnlyWhenItsVisibilityChanges)
{
    Load(m_Manage.m_VideoManage);
    AddCamera(kAnn, kAnnCamera, "A");
    HWND main =
        CreateWindowExA(0, "STATIC", "main", WS_POPUP | WS_VISIBLE, 0, 0, 80, 80, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(main, nullptr);
    m_Manage.m_hMainWnd = main;
    m_Manage.m_ASManage.ShowConference(1);
    EXPECT_TRUE(FeatureCalls("PauseVideo").empty()) << "already visible: not even the video resumes";
    m_Manage.m_ASManage.ShowConference(0);
    EXPECT_FALSE(IsWindowVisible(main));
    EXPECT_TRUE(m_Manage.m_VideoManage.IsPause());
    EXPECT_EQ(FeatureCalls("PauseVideo"), (std::vector<std::string>{"kwav PauseVideo 8448"}));
    EXPECT_EQ(m_Manage.m_ASManage.GetMainWindow(), main);
    m_Manage.m_hMainWnd = nullptr;
    DestroyWindow(main);
}

} // namespace
