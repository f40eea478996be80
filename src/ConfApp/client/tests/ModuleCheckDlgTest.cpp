// The feature check as the user reads it: which features work, and the reason a failing component gives. Fake kwav
// libraries stand for the voice and video components.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "AVManage.h"
#include "ComponentContainer.h"
#include "ConfManage.h"
#include "KwControlsListView.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "KwUserWindows.h"
#include "MeetCoreWindowKit.h"
#include "ModuleCheckDlg.h"

using namespace MeetCoreWindowKit;

namespace {

constexpr DWORD kSelf = 0x1000;
constexpr DWORD kSelfCamera = 0x3100;
constexpr DWORD kAudioAllowed = 0x40000000u;

// One line of the dialog's list: the texts of columns 1 to 3 and the item's own data value. The
// defaulted comparison covers all four, so a test can compare whole rows at once.
struct Row
{
    std::string m_State;
    std::string m_Title;
    std::string m_Text;
    LPARAM m_Data;
    bool operator==(const Row&) const = default;
};

// Reads one cell as narrow text. The cast keeps only the low byte of each UTF-16 unit, so the
// helper suits ASCII texts; at most 255 characters fit beside the terminator.
std::string Cell(HWND aList, int aRow, int aColumn)
{
    WCHAR text[256] = {};
    LVITEMW item{};
    item.iSubItem = aColumn;
    item.pszText = text;
    item.cchTextMax = 256;
    ::SendMessageW(aList, LVM_GETITEMTEXTW, static_cast<WPARAM>(aRow), reinterpret_cast<LPARAM>(&item));
    std::string out;
    for (const WCHAR* p = text; *p != 0; ++p) {
        out.push_back(static_cast<char>(*p));
    }
    return out;
}

// LVIF_PARAM asks the list for the item's data value. As the item starts zeroed, a row that cannot
// be read gives 0.
LPARAM Data(HWND aList, int aRow)
{
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = aRow;
    ::SendMessageW(aList, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
    return item.lParam;
}

class ModuleCheckDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/kwmodulecheckXXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_Log = m_Folder + "/calls.txt";
        // Environment variables belong to the whole process, so TearDown removes them again to
        // keep one test's settings from the next.
        setenv("KW_FAKE_COMPONENT_LOG", m_Log.c_str(), 1);
        unsetenv("KW_FAKE_CHECK_FAILURE");
        CComponentContainer::SetFolder(KW_FAKE_COMPONENT_DIR);
        CQuenRosterInfo self(CQuenSID(kSelf), CCmUserID(7, kSelf), "M\0e\0", KW_ROLE_ATTENDEE, 0, "");
        self.SetStatus(kAudioAllowed);
        m_Manage.m_ConfCreateInfo.m_UserInfo = self;
        m_Manage.m_ConfVLManage.SetGroupMode(TRUE);
        m_Manage.m_ConfVLManage.AddVisitorList(self, nullptr);
        m_Manage.m_bHostSeen = 1; // components count as ready only once a host was seen
        KwPlatformDialogClearSteps();
    }
    void TearDown() override
    {
        KwPlatformDialogClearSteps();
        // The modules go while the component folder and the variables are still set. Further down,
        // the log is unlinked before rmdir, which removes only an empty folder.
        m_Manage.RemoveAllModules();
        m_Manage.m_ConfVLManage.RemoveAll();
        CComponentContainer::SetFolder("");
        unsetenv("KW_FAKE_CHECK_FAILURE");
        unsetenv("KW_FAKE_COMPONENT_LOG");
        unlink(m_Log.c_str());
        rmdir(m_Folder.c_str());
    }
    // Creates the voice or video component, choosing the session key by the manager's kind. A
    // failed ASSERT_EQ leaves only this function; the calling test carries on and shows the
    // failure in its rows.
    void Load(CAVManage& aManage)
    {
        const CSessionKey key(aManage.IsVideo() ? 0x20 : 0x10, 1);
        ASSERT_EQ(aManage.CreateComponent(nullptr, &key, reinterpret_cast<ISessionClient*>(&m_Session),
                                          &m_Manage.m_ConfCreateInfo.m_UserInfo, 0, nullptr, nullptr),
                  0);
    }
    // The rows as the dialog shows them, read while it is up; it is then closed with aButton.
    std::vector<Row> Show(int aButton = IDCANCEL, INT_PTR* aResult = nullptr)
    {
        std::vector<Row> rows;
        KwPlatformDialogSteps look;
        // DoModal blocks, so the rows are collected from this callback. It returns false until the
        // dialog is up and reads the list just once, before the button closes the dialog.
        look.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            HWND list = GetDlgItem(dialog, CModuleCheckDlg::kListId);
            const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
            for (int r = 0; r < count; ++r) {
                rows.push_back({Cell(list, r, 1), Cell(list, r, 2), Cell(list, r, 3), Data(list, r)});
            }
            return true;
        };
        look.m_Button = aButton;
        KwPlatformDialogPushSteps(look);
        CModuleCheckDlg dialog(&m_Manage);
        const INT_PTR result = dialog.DoModal(m_Frame.m_hWnd);
        if (aResult != nullptr) {
            *aResult = result;
        }
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        return rows;
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    std::string m_Folder;
    std::string m_Log;
    int m_Session = 0;
    CConfManage m_Manage;
};

// The usual two outcomes, with empty title and reason. A failing row carries texts only when the
// component itself gave a reason.
const Row kWorks{"Works", "", "", CModuleCheckDlg::kRowReady};
const Row kFails{"Not working", "", "", CModuleCheckDlg::kRowFailed};

TEST_F(ModuleCheckDlgTest, EachFeatureRowTellsWhetherItsComponentWorksHere)
{
    Load(m_Manage.m_VoiceManage);
    Load(m_Manage.m_VideoManage);
    const Row frame{"Connected", "", "", CModuleCheckDlg::kRowReady};
    // Voice and video loaded, no camera: video fails; the features without a component fail too.
    EXPECT_EQ(Show(), (std::vector<Row>{frame, kWorks, kFails, kFails, kFails, kFails, kWorks}));

    // The camera is reported under kSelf, the local user's id. With it only the video row, index
    // 2, is expected to change from failing to working.
    CAVCameraInfo camera{kSelfCamera, "U\0S\0B\0", "cam0"};
    m_Manage.m_VideoManage.OnCameraInfoUpdate(0, kSelf, &camera);
    EXPECT_EQ(Show()[2], kWorks) << "a camera of one's own makes video work";

    // Status 0 drops the kAudioAllowed bit, and the voice row fails although its component stays
    // loaded. The bit is put back afterwards so that the next step starts from working voice.
    m_Manage.m_ConfCreateInfo.m_UserInfo.SetStatus(0);
    EXPECT_EQ(Show()[1], kFails) << "voice needs the audio permission";
    m_Manage.m_ConfCreateInfo.m_UserInfo.SetStatus(kAudioAllowed);

    // Both rows would work at this point, so the failure can only come from the components. Voice
    // and video show the same title and reason.
    setenv("KW_FAKE_CHECK_FAILURE", "No sound card", 1);
    const std::vector<Row> failing = Show();
    const Row reason{"Not working", "kwav", "No sound card", CModuleCheckDlg::kRowFailed};
    EXPECT_EQ(failing[1], reason) << "the component's own reason";
    EXPECT_EQ(failing[2], reason);

    // With the failure variable removed the loaded component has nothing to complain of, so the
    // failing row comes from the missing host alone, and its reason stays empty.
    m_Manage.m_bHostSeen = 0;
    unsetenv("KW_FAKE_CHECK_FAILURE");
    EXPECT_EQ(Show()[1], kFails) << "a component not ready yet is not asked";
}

TEST_F(ModuleCheckDlgTest, OkAndCancelEndTheDialogWithTheirIds)
{
    // Both buttons show the full set of rows; only the dialog's result differs.
    for (int button : {IDOK, IDCANCEL}) {
        INT_PTR result = 0;
        EXPECT_EQ(Show(button, &result).size(), static_cast<size_t>(CModuleCheckDlg::kRowCount));
        EXPECT_EQ(result, button);
    }
}

} // namespace
