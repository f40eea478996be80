// What a user sees of the meeting's small dialogs: each opened over the frame with its starting texts and compared
// with its golden picture.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "BulletinDlg.h"
#include "ConfManage.h"
#include "ConfManagers.h"
#include "KwControlsListView.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "MeetCoreWindowKit.h"
#include "ModuleCheckDlg.h"
#include "NumberInputDlg.h"
#include "SubConfInviteDlg.h"
#include "SubConfTimeDlg.h"
#include "UserSettingDlg.h"

using namespace MeetCoreWindowKit;

namespace {

// Builds the UTF-16LE bytes of an ASCII name by putting a zero byte after each character, so "Me"
// becomes the four bytes 'M', 0, 'e', 0. The result has no two-byte terminator, and its length
// must be taken from the string, since the first zero byte would end it as a C string.
std::string LooksName(const char* aAscii)
{
    std::string bytes;
    for (const char* p = aAscii; *p != 0; ++p) {
        bytes.push_back(*p);
        bytes.push_back('\0');
    }
    return bytes;
}

// Holds a main meeting and a sub-meeting manager over one shared frame window, filled with just
// enough data for the dialogs to open on fixed texts. A change to the names, ids or limits set
// here can change what the golden pictures show.
class MeetDialogLooksTest : public ::testing::Test
{
protected:
    MeetDialogLooksTest()
    {
        m_Main.m_bMainConf = 1;
        m_Main.SetMainWnd(m_Frame.m_hWnd);
        m_Sub.SetMainWnd(m_Frame.m_hWnd);
        // The sub-meeting is tied to the main one twice: by this pointer and by the id "sub-1",
        // which must equal the id of the record added to the main meeting's list below.
        m_Sub.m_pMainConf = &m_Main;
        m_Sub.m_OwnSubConf.m_SubConf.m_ConfInfo.m_confID = "sub-1";
        m_Sub.m_ConfCreateInfo.m_UserInfo.SetImUserId(CCmUserID(1, 100));
        CQuenSubConference record;
        record.m_ConfInfo.m_confID = "sub-1";
        record.m_ConfInfo.m_wMaxAttendee = 6;
        record.m_dwWord2 = 1;
        m_Main.m_SubConfList.Add(record);
        // User 100 is the same user the sub-meeting's own info names above, so "Me" is the local
        // user and Ann and Bob are the others.
        const struct
        {
            DWORD m_dwNode;
            DWORD m_dwUser;
            const char* m_pszName;
        } kPeople[] = {{0x1100, 100, "Me"}, {0x2200, 200, "Ann"}, {0x3300, 300, "Bob"}};
        for (const auto& p : kPeople) {
            CQuenRosterInfo info;
            info.SetUserId(CQuenSID(p.m_dwNode));
            info.SetImUserId(CCmUserID(1, p.m_dwUser));
            info.SetImUserName(LooksName(p.m_pszName));
            m_Main.m_ConfVLManage.AddVisitorList(info, nullptr);
        }
        KwPlatformDialogClearSteps();
    }
    ~MeetDialogLooksTest() override
    {
        KwPlatformDialogClearSteps();
        m_Main.m_SubConfList.RemoveAll();
        m_Main.m_ConfVLManage.RemoveAll();
    }

    // Members are built in this order and destroyed in reverse: the resource library is loaded
    // before the frame and the managers exist, and it is freed only after they are gone.
    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CConfManage m_Main;
    CConfManage m_Sub;
};

} // namespace

TEST_F(MeetDialogLooksTest, SmallDialogsMatchTheirPictures)
{
    // Each case builds its dialog inside the function, because DoModal returns only once the
    // dialog has ended. The picture must therefore be compared from the scripted step, while the
    // window still exists.
    const struct
    {
        const char* m_pszGolden;
        std::function<INT_PTR(HWND)> m_Run;
    } kCases[] = {
        {"meetcore-host-key",
         [this](HWND aParent) {
             CUserSettingDlg dialog(&m_Main);
             return dialog.DoModal(aParent);
         }},
        {"meetcore-video-loop",
         [this](HWND aParent) {
             CNumberInputDlg dialog(&m_Main);
             return dialog.DoModal(aParent);
         }},
        {"meetcore-subconf-settings",
         [this](HWND aParent) {
             CSubConfTimeDlg dialog(&m_Sub);
             return dialog.DoModal(aParent);
         }},
        {"meetcore-bulletin",
         [this](HWND aParent) {
             m_Main.InitFonts(); // the labels draw in the meeting's font
             CBulletinDlg dialog(&m_Main);
             return dialog.DoModal(aParent);
         }},
        {"meetcore-feature-check",
         [this](HWND aParent) {
             m_Main.InitFonts();
             CModuleCheckDlg dialog(&m_Main);
             return dialog.DoModal(aParent);
         }},
        {"meetcore-subconf-invite",
         [this](HWND aParent) {
             CSubConfInviteDlg dialog(&m_Sub);
             return dialog.DoModal(aParent);
         }},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszGolden);
        bool matched = false;
        KwPlatformDialogSteps look;
        look.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            // RDW_UPDATENOW paints the dialog and its children before the call returns, so the
            // comparison does not depend on paint messages still waiting in the queue.
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            matched = KwTestWindowMatchesGolden(dialog, c.m_pszGolden);
            return true;
        };
        look.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(look);
        EXPECT_EQ(c.m_Run(m_Frame.m_hWnd), IDCANCEL);
        // No step left over shows that this dialog used its own step and left none for the next
        // case. Since matched starts as false, a step that never ran fails the case as well.
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        EXPECT_TRUE(matched);
    }
}
