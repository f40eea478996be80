// The controller object: what construction gives, what destruction frees, and the settings a sub-conference
// controller takes from the main one.
#include <gtest/gtest.h>

#include "ConfManage.h"
#include "KwGdiObjects.h"
#include "KwTestLogProbe.h"
#include "KwUserSystem.h"

namespace {

// Reads the colour back from the brush itself. GetObject returns the size it filled in, so a dead
// handle fails the check, and the zeroed structure then gives black.
COLORREF BrushColour(HBRUSH aBrush)
{
    LOGBRUSH brush = {};
    EXPECT_EQ(GetObjectA(aBrush, sizeof(brush), &brush), static_cast<int>(sizeof(brush)));
    return brush.lbColor;
}

} // namespace

TEST(ConfManageObjectTest, ConstructionGivesTheInitialStateAndDestructionFreesTheBrushes)
{
    // The handles are copied out because the controller is gone when they are checked. The copies
    // do not own the brushes.
    HBRUSH brushes[3] = {};
    {
        CConfManage manage;
        EXPECT_TRUE(manage.IsSubConf()) << "no creator set the main mark";
        EXPECT_EQ(manage.m_ConfCreateInfo.m_dwReconnectLimit, 600000u);
        EXPECT_EQ(manage.m_bFirstJoin, 1u);
        EXPECT_EQ(manage.m_nConfState, 0u);
        EXPECT_EQ(manage.GetConference(), nullptr);
        EXPECT_EQ(manage.m_CurBulletin.m_nShowTime, -1);
        EXPECT_EQ(manage.m_nScreenWidth, GetSystemMetrics(SM_CXSCREEN));
        EXPECT_EQ(BrushColour(manage.m_hBrushDark), RGB(68, 107, 156));
        EXPECT_EQ(BrushColour(manage.m_hBrushLight), RGB(224, 232, 243));
        EXPECT_EQ(BrushColour(manage.m_hBrushFace), GetSysColor(COLOR_BTNFACE));
        brushes[0] = manage.m_hBrushDark;
        brushes[1] = manage.m_hBrushLight;
        brushes[2] = manage.m_hBrushFace;
        // The main mark alone turns IsSubConf around; nothing else is changed in between.
        manage.m_bMainConf = 1;
        EXPECT_FALSE(manage.IsSubConf());
    }
    for (HBRUSH brush : brushes) {
        // GetObjectType returns 0 for a handle that no longer names a GDI object, which is how a
        // deleted brush is recognised.
        EXPECT_EQ(GetObjectType(brush), 0u) << "a brush outlived its controller";
    }
}

TEST(ConfManageObjectTest, DestructionIsLoggedAroundTheMembers)
{
    // The probe is set up before the controller and read after the inner scope, so it sees both
    // lines of the destructor.
    CKwTestLogProbe log;
    {
        CConfManage manage;
    }
    EXPECT_EQ(log.CountContaining("CConfManage::~CConfManage, int"), 1u);
    EXPECT_EQ(log.CountContaining("CConfManage::~CConfManage, out"), 1u);
}

namespace {

// A main controller with distinct values in its settings and a sub-conference controller that
// points to it. Tests change single fields and then call InitFromMainConf.
struct CMainAndSub
{
    CMainAndSub()
    {
        main.m_bMainConf = 1;
        CConfCreateInfo& info = main.m_ConfCreateInfo;
        info.m_UserInfo.SetUserId(CQuenSID(0x00A00007));
        info.m_UserInfo.SetRole(0xD0000000u);
        // Privilege, status and the default position below are values the sub-conference must not
        // take over; the test expects its own fixed ones instead.
        info.m_UserInfo.SetPriviledge(0xFFFA0001u);
        info.m_UserInfo.SetStatus(0xC0000000u);
        info.m_dwVideoChannels = 4;
        info.m_dwAudioChannels = 3;
        info.m_dwVideoChannelsForHost = 2;
        info.m_dwSecurityFlag = 1;
        info.m_dwDefaultPosition = 5;
        info.m_strHostKey = "hostkey";
        info.m_strKeyWord = "keyword";
        main.m_CurBulletin.m_strId = "b1";
        main.m_CurBulletin.SetText(std::string("h\0i\0", 4));
        main.m_CurBulletin.m_nShowTime = 30;
        sub.m_pMainConf = &main;
        sub.m_OwnSubConf.m_SubConf.m_ConfInfo.m_confID = "sub-1";
        sub.m_OwnSubConf.m_SubConf.m_ConfInfo.m_strConfName = "Room";
        sub.m_OwnSubConf.m_SubConf.m_ConfInfo.m_strPassword = "subpass";
    }
    // Declared before sub, so it is destroyed after it and sub's pointer to it stays valid for
    // sub's whole life.
    CConfManage main;
    CConfManage sub;
};

} // namespace

TEST(ConfManageObjectTest, SubConferenceTakesRoleAndSessionLoadFromTheMainController)
{
    // The main user is 0x00A00007. Where the owner is the same, the role is 0xD0000000, which
    // reads as host, presentor and attendee; for owner 0x00A00009 only 0x10000000, attendee, is
    // left. The expected loads differ just in 0x00400000, which is set in the first row, where the
    // main controller lacks the recorder bit.
    struct CCase
    {
        const char* name;
        DWORD owner;
        DWORD mainLoad;
        DWORD role;
        DWORD load;
    } const cases[] = {
        {"own sub-conference, main without the recorder bit", 0x00A00007, 0xFF800000, 0xD0000000, 0xFA400000},
        {"another's sub-conference, main with the recorder bit", 0x00A00009, 0xFFF00000, 0x10000000, 0xFA000000},
    };
    for (const CCase& k : cases) {
        SCOPED_TRACE(k.name);
        CMainAndSub m;
        m.sub.m_OwnSubConf.m_SubConf.m_dwWord1 = k.owner;
        m.main.m_ConfCreateInfo.m_dwSessionLoad = k.mainLoad;
        // Set to 1 beforehand so that the reset to 0 can be seen.
        m.sub.m_bSecondScreen = 1;
        m.sub.InitFromMainConf();
        const CConfCreateInfo& info = m.sub.m_ConfCreateInfo;
        EXPECT_EQ(info.m_UserInfo.GetRole(), k.role);
        EXPECT_EQ(info.m_UserInfo.GetPri(), 0x00C00000u);
        EXPECT_EQ(info.m_UserInfo.GetStatus(), 0u);
        EXPECT_EQ(info.m_UserInfo.GetUserId(), CQuenSID(0x00A00007));
        EXPECT_EQ(info.m_dwSessionLoad, k.load);
        EXPECT_EQ(info.m_dwVideoChannels, 4u);
        EXPECT_EQ(info.m_dwAudioChannels, 3u);
        EXPECT_EQ(info.m_dwSecurityFlag, 1u);
        EXPECT_EQ(info.m_dwDefaultPosition, 0u);
        // Only this one bit is checked; the other bits of the meeting type are left open.
        EXPECT_EQ(info.m_dwMeetingType & 0x1000u, 0x1000u);
        EXPECT_EQ(m.sub.m_ConfDetail.m_confID, "sub-1");
        // The sub-conference is guarded by the main meeting's host key.
        EXPECT_EQ(m.sub.m_OwnSubConf.m_SubConf.m_ConfInfo.m_strPassword, "hostkey");
        EXPECT_EQ(info.m_strHostKey, "hostkey");
        EXPECT_EQ(info.m_strKeyWord, "keyword");
        // The sub-conference's name was stored as four plain characters and comes out as UTF-16,
        // eight bytes.
        EXPECT_EQ(info.m_strConfName, CKwString("R\0o\0o\0m\0", 8));
        EXPECT_EQ(m.sub.m_ConfInfo.m_dwRole, k.role);
        EXPECT_EQ(m.sub.m_ConfInfo.m_strRoleName, k.role == 0xD0000000 ? "HOST PRESENTOR ATTENDEE " : "ATTENDEE ");
        EXPECT_TRUE(m.sub.m_CurBulletin.IsSame(m.main.m_CurBulletin));
        EXPECT_EQ(m.sub.m_bSecondScreen, 0u) << "a sub-conference's frame keeps to one screen";
    }
}

TEST(ConfManageObjectTest, MainControllerIgnoresInitFromMainConf)
{
    CMainAndSub m;
    // The pointer to the main controller is still set, so it is the main mark alone that stops the
    // copying. The values 9 and 2 differ from the main controller's 4 and 0xD0000000, and any
    // copying would show.
    m.sub.m_bMainConf = 1;
    m.sub.m_ConfCreateInfo.m_dwVideoChannels = 9;
    m.sub.m_ConfCreateInfo.m_UserInfo.SetRole(2);
    m.sub.InitFromMainConf();
    EXPECT_EQ(m.sub.m_ConfCreateInfo.m_dwVideoChannels, 9u);
    EXPECT_EQ(m.sub.m_ConfCreateInfo.m_UserInfo.GetRole(), 2u);
    EXPECT_TRUE(m.sub.m_ConfDetail.m_confID.empty());
    EXPECT_EQ(m.sub.m_OwnSubConf.m_SubConf.m_ConfInfo.m_strPassword, "subpass");
}
