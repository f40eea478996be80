// The host-key dialog driven by script over a recording conference: which keys it refuses and how, and the role
// changes a right key sends.
#include "UserSettingDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfManage.h"
#include "IConference.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "MeetCoreWindowKit.h"
#include "RecordingConference.h"

using namespace MeetCoreWindowKit;

namespace {

// The expected role changes name a user by id, so the ids need only differ. Every roster in these
// tests lists kSelf first, which makes it the local user.
constexpr DWORD kSelf = 0x101;
constexpr DWORD kOther = 0x202;
constexpr DWORD kThird = 0x303;

// Each test gets its own manager and recording conference. The manager starts without a
// conference; a test that expects role changes to be recorded must call SetConference first.
class UserSettingDlgTest : public ::testing::Test
{
protected:
    UserSettingDlgTest()
    {
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        // The default key. Tests that need another one overwrite it before Run, since the dialog
        // compares with the manager's value.
        m_Manage.m_ConfCreateInfo.m_strHostKey = "Secret-Key";
        KwPlatformDialogClearSteps();
    }
    ~UserSettingDlgTest() override
    {
        // The queue of scripted steps lives outside the fixture, so a step left here would be
        // played into the next dialog that opens.
        KwPlatformDialogClearSteps();
        m_Manage.SetConference(nullptr);
        m_Manage.m_ConfVLManage.RemoveAll();
    }

    void Roster(std::initializer_list<std::pair<DWORD, DWORD>> aUsers) // id, role; the first is the local user
    {
        // The old roster goes first, because the local user is whoever is added first to an empty
        // list.
        m_Manage.m_ConfVLManage.RemoveAll();
        for (const auto& user : aUsers) {
            CQuenRosterInfo info;
            info.SetUserId(CQuenSID(user.first));
            info.SetRole(user.second);
            m_Manage.m_ConfVLManage.AddVisitorList(info, nullptr);
        }
    }

    // Types aKey and presses OK; a refused key is followed by Cancel. The label's text after the first OK.
    INT_PTR Run(const std::u16string& aKey, std::string* aLabel = nullptr)
    {
        // Both scripts are queued before DoModal, since that call returns only once the dialog has
        // closed. This one types the key and presses OK.
        KwPlatformDialogSteps ok;
        ok.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
        ok.m_Typed[CUserSettingDlg::kKeyId] = aKey;
        ok.m_Button = IDOK;
        KwPlatformDialogPushSteps(ok);
        KwPlatformDialogSteps cancel;
        // This step matters only if the dialog is still open after OK, that is, when the key was
        // refused. Its readiness check doubles as the place where the refused state is examined,
        // before Cancel closes the dialog.
        cancel.m_Ready = [aLabel] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            char text[256] = "";
            GetDlgItemTextA(dialog, CUserSettingDlg::kLabelId, text, sizeof(text));
            // Starts as "x" so that a buffer nobody wrote to cannot pass for an emptied key field.
            char key[64] = "x";
            GetDlgItemTextA(dialog, CUserSettingDlg::kKeyId, key, sizeof(key));
            EXPECT_STREQ(key, "") << "a refused key is emptied";
            EXPECT_EQ(GetFocus(), GetDlgItem(dialog, CUserSettingDlg::kKeyId));
            if (aLabel != nullptr) {
                *aLabel = text;
            }
            return true;
        };
        cancel.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(cancel);
        CUserSettingDlg dialog(&m_Manage);
        const INT_PTR result = dialog.DoModal(m_Frame.m_hWnd);
        // After an accepted key the Cancel step is still queued; it must not reach the dialog of
        // the next Run in a loop.
        KwPlatformDialogClearSteps();
        return result;
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CRecordingConference m_Conference;
    CConfManage m_Manage;
};

} // namespace

TEST_F(UserSettingDlgTest, RefusesAWrongOrOverLongKeyInItsLabelWithoutSending)
{
    const std::string kWrong = CConfManage::LoadResString(51);
    const std::string kTooLong = CConfManage::LoadResString(52);
    // An empty resource string would equal an empty label, and the comparisons below would then
    // prove nothing.
    ASSERT_FALSE(kWrong.empty());
    ASSERT_FALSE(kTooLong.empty());
    struct
    {
        const char* m_pszName;
        const char* m_pszHostKey;
        std::u16string m_Typed;
        const std::string* m_pLabel;
    } const kCases[] = {
        {"another case", "Secret-Key", u"secret-key", &kWrong},
        {"a prefix", "Secret-Key", u"Secret", &kWrong},
        {"longer", "Secret-Key", u"Secret-Key1", &kWrong},
        {"empty", "Secret-Key", u"", &kWrong},
        {"21 characters, even when they are the key", "abcdefghijklmnopqrstu", u"abcdefghijklmnopqrstu", &kTooLong},
        // A meeting without a host key gives the role to nobody, not to whoever types nothing.
        {"no host key in the meeting", "", u"", &kWrong},
    };
    m_Manage.SetConference(&m_Conference);
    // Another user holds the host role, so a key accepted by mistake would have a role to take and
    // would show up in m_Roles.
    Roster({{kSelf, KW_ROLE_ATTENDEE}, {kOther, KW_ROLE_HOST | KW_ROLE_PRESENTOR}});
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        m_Manage.m_ConfCreateInfo.m_strHostKey = c.m_pszHostKey;
        std::string label;
        EXPECT_EQ(Run(c.m_Typed, &label), IDCANCEL);
        EXPECT_EQ(label, *c.m_pLabel);
        // The recording is not cleared between cases, so this also covers all the cases before it.
        EXPECT_TRUE(m_Conference.m_Roles.empty());
    }
}

TEST_F(UserSettingDlgTest, TheRightKeyTakesTheRoleFromTheLatestHostOrAnEmptyChair)
{
    using CChange = CRecordingConference::CRoleChange;
    constexpr DWORD H = KW_ROLE_HOST;
    constexpr DWORD P = KW_ROLE_PRESENTOR;
    constexpr DWORD A = KW_ROLE_ATTENDEE;
    constexpr DWORD kLow = 0x00000105u; // bits below the role's top four stay
    struct
    {
        const char* m_pszName;
        std::vector<std::pair<DWORD, DWORD>> m_Roster;
        // Bit 11 (0x800) matters only when the roster has no host: the first two cases succeed
        // with 0. 0xFFFF contains the bit, and ~(1u << 11) has every bit but that one.
        DWORD m_dwMeetingType;
        // Each change reads old role, new role, user id, in sending order: the old host is demoted
        // before the local user is promoted. In the first case kOther goes from H | P | kLow to A
        // | kLow, and kSelf gains H and P because that host was presenting. In the second, kThird
        // presents, so kSelf gains H alone and P stays where it is.
        std::vector<CChange> m_Sent;
    } const kCases[] = {
        {"a host who presents",
         {{kSelf, A}, {kOther, H | P | kLow}},
         0,
         {{H | P | kLow, A | kLow, kOther}, {A, A | H | P, kSelf}}},
        {"a host who does not present",
         {{kSelf, A}, {kOther, H | 0x20000000u}, {kThird, P}},
         0,
         {{H | 0x20000000u, A, kOther}, {A, A | H, kSelf}}},
        {"no host, the meeting lets a key holder in, nobody presents",
         {{kSelf, A}, {kOther, A}},
         1u << 11,
         {{A, A | H | P, kSelf}}},
        {"no host, somebody presents", {{kSelf, A}, {kOther, P}}, 0xFFFFu, {{A, A | H, kSelf}}},
        {"no host and the meeting does not allow it", {{kSelf, A}, {kOther, P}}, ~(1u << 11), {}},
    };
    m_Manage.SetConference(&m_Conference);
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        // One recording serves all the cases, and the comparison below is with the whole list.
        m_Conference.m_Roles.clear();
        m_Manage.m_ConfVLManage.RemoveAll();
        for (const auto& user : c.m_Roster) {
            CQuenRosterInfo info;
            info.SetUserId(CQuenSID(user.first));
            info.SetRole(user.second);
            m_Manage.m_ConfVLManage.AddVisitorList(info, nullptr);
        }
        m_Manage.m_ConfCreateInfo.m_dwMeetingType = c.m_dwMeetingType;
        // A right key closes the dialog with IDOK even in the last case, where no role may be
        // taken and nothing is sent.
        EXPECT_EQ(Run(u"Secret-Key"), IDOK);
        EXPECT_EQ(m_Conference.m_Roles, c.m_Sent);
    }
}

TEST_F(UserSettingDlgTest, AKeyOfTwentyCharactersIsComparedAndWithoutAConferenceNothingIsSent)
{
    // Twenty characters, the longest key that is still compared; the 21-character key in the first
    // test is refused for its length although it matches.
    m_Manage.m_ConfCreateInfo.m_strHostKey = "abcdefghijklmnopqrst";
    Roster({{kSelf, KW_ROLE_ATTENDEE}, {kOther, KW_ROLE_HOST}});
    // No conference has been set yet, so the key is accepted but there is nowhere to send a role
    // change.
    EXPECT_EQ(Run(u"abcdefghijklmnopqrst"), IDOK);
    EXPECT_TRUE(m_Conference.m_Roles.empty());
    m_Manage.SetConference(&m_Conference);
    EXPECT_EQ(Run(u"abcdefghijklmnopqrst"), IDOK);
    // One change takes the role from kOther, the other gives it to kSelf.
    EXPECT_EQ(m_Conference.m_Roles.size(), 2u);
}
