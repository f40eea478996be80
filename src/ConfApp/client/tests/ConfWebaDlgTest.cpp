// The e-mail invitation dialog driven by script over a recording web access object: how the box's text splits into
// addresses, which addresses it refuses, what goes to the service and how its answer closes the dialog.
#include "ConfWebaDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfManage.h"
#include "KwPlatformMessageBox.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "KwUserWindows.h"
#include "MeetCoreWindowKit.h"

using namespace MeetCoreWindowKit;

namespace {

// Records the sink and each invitation; answers at once with m_nCallResult.
class CWebaDouble : public IConfWeba
{
public:
    // Holds copies of the arguments, so a test can compare them after the dialog that passed them
    // is gone.
    struct CInvite
    {
        std::string m_Api, m_Site, m_User, m_Password, m_Meeting;
        std::vector<std::string> m_Addresses;
    };

    // Keeps the sink without owning it. A null sink is stored like any other, which is how a test
    // sees that the dialog has detached itself.
    int Initialize(IConfWebaSink* aSink) override
    {
        m_pSink = aSink;
        ++m_nInitializations;
        return 0;
    }
    int InviteByEmails(CKwString& aSiteUrl, CKwString& aSiteName, CKwString& aUserName, CKwString& aPassword,
                       CKwString& aConfId, std::vector<CKwString>& aInviteUsers) override
    {
        // The call is recorded before its result is returned, so an invitation that fails at once
        // still counts as one. The sink is not called here; a test does that itself when it wants
        // an answer.
        m_Invites.push_back(CInvite{aSiteUrl, aSiteName, aUserName, aPassword, aConfId, aInviteUsers});
        return m_nCallResult;
    }
    int JoinConference(CKwString&, CKwString&, CKwString&, CKwString&, CKwString&, CKwString&) override { return 0; }
    int GetFileFromURL(CKwString&, CKwString&, CKwString&) override { return 0; }

    IConfWebaSink* m_pSink = nullptr;
    int m_nInitializations = 0;
    int m_nCallResult = 0;
    std::vector<CInvite> m_Invites;
};

// Puts the double in place of the dialog's own web access by overriding GetWeba. The pointer is
// not owned and is set only after the base constructor has run, so the double has to outlive the
// dialog and serves calls made after construction.
class CTestWebaDlg : public CConfWebaDlg
{
public:
    CTestWebaDlg(CConfManage* aManage, IConfWeba* aWeba) : CConfWebaDlg(aManage), m_pTestWeba(aWeba) {}

protected:
    IConfWeba* GetWeba() override { return m_pTestWeba; }

private:
    IConfWeba* m_pTestWeba;
};

// Drives a modal dialog from a script: a test queues steps, then calls DoModal, and the steps
// type, press buttons or answer through the sink while that call is blocked. Steps, scripted
// message box answers and message box records are kept by the platform and not by the fixture, so
// they are cleared both before and after each test.
class ConfWebaDlgTest : public ::testing::Test
{
protected:
    ConfWebaDlgTest()
    {
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        CConfCreateInfo& info = m_Manage.m_ConfCreateInfo;
        // The five values all differ, so two arguments passed in the wrong order show up in the
        // recorded invitation.
        info.m_strInviteWebApi = "https://invite.example/api";
        info.m_strSiteName = "site-a";
        info.m_strSiteUserName = "operator";
        info.m_strSiteUserPass = "pa55";
        info.m_strConfID = "123456";
        Clear();
    }
    ~ConfWebaDlgTest() override { Clear(); }

    static void Clear()
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }

    // Types aText into the box and presses OK.
    static KwPlatformDialogSteps TypeAndSend(const std::u16string& aText)
    {
        KwPlatformDialogSteps steps;
        // Holds the step back until the dialog exists; before that there is no box to type into.
        steps.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
        steps.m_Typed[CConfWebaDlg::kAddressId] = aText;
        steps.m_Button = IDOK;
        return steps;
    }
    // Sets no condition and types nothing; it only presses the button when its turn comes.
    static KwPlatformDialogSteps Press(int aButton)
    {
        KwPlatformDialogSteps steps;
        steps.m_Button = aButton;
        return steps;
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CWebaDouble m_Weba;
    CConfManage m_Manage;
};

} // namespace

// Splitting works on bytes of double-byte Chinese text, where the full-width comma is A3 AC and
// the semicolon A3 BB. The scan has to step over whole characters: B0 A3 AC A1 is the pair B0 A3
// and then AC A1, so the A3 AC in the middle is no separator.
TEST(ConfWebaAddressTest, SplitsOnCommasSemicolonsAndTheirFullWidthFormsDroppingBlanks)
{
    using V = std::vector<std::string>;
    // The literals with A3 AC or A3 BB are split in two on purpose. A \x escape takes every hex
    // digit that follows, so an a, c or e right behind it would be read as part of the number.
    struct
    {
        const char* m_pszName;
        std::string m_Text;
        V m_Addresses;
    } const kCases[] = {
        {"semicolon and blank", "a@b.cn; c@d.cn", V{"a@b.cn", "c@d.cn"}},
        {"a blank inside is dropped", "jo hn@b.cn", V{"john@b.cn"}},
        {"line ends and tabs", "a@b.cn\r\n\tc@d.cn\r\n", V{"a@b.cnc@d.cn"} /* line ends only vanish */},
        {"empty pieces", ",;,a@b.cn,,;", V{"a@b.cn"}},
        {"full-width comma first",
         "\xA3\xAC"
         "a@b.cn",
         V{"a@b.cn"}},
        {"full-width comma and semicolon",
         "a@b.cn\xA3\xAC"
         "c@d.cn\xA3\xBB"
         "e@f.cn",
         V{"a@b.cn", "c@d.cn", "e@f.cn"}},
        // The trail byte of one character and the lead of the next are no full-width comma.
        {"a character ending in A3", "x\xB0\xA3\xAC\xA1@b.cn", V{"x\xB0\xA3\xAC\xA1@b.cn"}},
        {"nothing", " \r\n ", V{}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        EXPECT_EQ(CConfWebaDlg::SplitAddresses(c.m_Text), c.m_Addresses);
    }
}

// An address passes when it has exactly one at sign and otherwise only accepted characters. The
// rows show letters, digits, dot, underscore and hyphen accepted, and a plus sign and double-byte
// characters refused. The empty text fails for lack of an at sign.
TEST(ConfWebaAddressTest, AcceptsPlainAddressesWithExactlyOneAt)
{
    struct
    {
        const char* m_pszAddress;
        bool m_bValid;
    } const kCases[] = {
        {"john.smith_01-x@mail.example.cn", true},
        {"a@b@c.cn", false},
        {"nobody.example.cn", false},
        {"", false},
        {"a+b@c.cn", false},
        {"\xD5\xC5@c.cn", false},
        {"@", true}, // the dialog checks characters only; the service judges the rest
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(CConfWebaDlg::IsValidAddress(c.m_pszAddress), c.m_bValid) << c.m_pszAddress;
    }
}

TEST_F(ConfWebaDlgTest, SendsTheAddressesWithTheSiteAndClosesOnTheServicesYes)
{
    KwPlatformDialogPushSteps(TypeAndSend(u"ann@example.cn; bob @example.cn"));
    KwPlatformDialogSteps answer;
    // Returning false keeps the step waiting, so the answer is given only after the invitation was
    // recorded. The step names no button, so the IDOK that DoModal returns has to come from the
    // sink call with 0.
    answer.m_Ready = [this] {
        if (m_Weba.m_Invites.empty()) {
            return false;
        }
        HWND dialog = KwPlatformModalDialog();
        EXPECT_NE(dialog, nullptr) << "open until the answer";
        m_Weba.m_pSink->OnInviteByEmails(0);
        return true;
    };
    KwPlatformDialogPushSteps(answer);
    {
        // The block ends the dialog's life before the sink is checked again: it is still attached
        // when DoModal returns and detached once the dialog is destroyed.
        CTestWebaDlg dialog(&m_Manage, &m_Weba);
        EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDOK);
        EXPECT_EQ(m_Weba.m_pSink, &dialog);
    }
    EXPECT_EQ(m_Weba.m_pSink, nullptr) << "the dialog leaves the library";
    ASSERT_EQ(m_Weba.m_Invites.size(), 1u);
    const CWebaDouble::CInvite& invite = m_Weba.m_Invites[0];
    EXPECT_EQ(invite.m_Api, "https://invite.example/api");
    EXPECT_EQ(invite.m_Site, "site-a");
    EXPECT_EQ(invite.m_User, "operator");
    EXPECT_EQ(invite.m_Password, "pa55");
    EXPECT_EQ(invite.m_Meeting, "123456");
    // The blank in "bob @example.cn" was dropped and did not split the address.
    EXPECT_EQ(invite.m_Addresses, (std::vector<std::string>{"ann@example.cn", "bob@example.cn"}));
    EXPECT_TRUE(KwPlatformMessageBoxRecords().empty());
}

TEST_F(ConfWebaDlgTest, RefusesTheFirstBadAddressAndStaysOpenOnAFailure)
{
    const std::string kFailed = CConfManage::LoadResString(5582);
    // An empty m_Box marks the bad-address row further down, so an empty text here would send the
    // two failure rows into the wrong branch.
    ASSERT_FALSE(kFailed.empty());
    struct
    {
        const char* m_pszName;
        std::u16string m_Text;
        int m_nCallResult;
        int m_nAnswer; // given through the sink; 0: none
        std::string m_Box;
        size_t m_nInvites;
    } const kCases[] = {
        {"two at signs", u"ann@example.cn,x@y@z.cn,b c", 0, 0, "", 0},
        {"the call fails at once", u"ann@example.cn", 7, 0, kFailed, 1},
        {"the service says no", u"ann@example.cn", 0, 3, kFailed, 1},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        // The rows share one fixture, so records and invitations from the row before would spoil
        // the counts below.
        Clear();
        m_Weba.m_Invites.clear();
        m_Weba.m_nCallResult = c.m_nCallResult;
        // The answer is queued before DoModal because the message box opens inside that call,
        // where the test can no longer step in.
        KwPlatformMessageBoxPushAnswer(IDOK);
        KwPlatformDialogPushSteps(TypeAndSend(c.m_Text));
        // Only the third row is answered through the sink. In the other two this step would add an
        // answer to a case that has to fail without one.
        if (c.m_nAnswer != 0) {
            KwPlatformDialogSteps answer;
            answer.m_Ready = [this, &c] {
                if (m_Weba.m_Invites.empty()) {
                    return false;
                }
                m_Weba.m_pSink->OnInviteByEmails(c.m_nAnswer);
                return true;
            };
            KwPlatformDialogPushSteps(answer);
        }
        KwPlatformDialogSteps still;
        // Looks at the dialog after the failure: it must still be open with its address box
        // enabled, so the user can correct the text and try again.
        still.m_Ready = [] {
            HWND dialog = KwPlatformModalDialog();
            EXPECT_NE(dialog, nullptr);
            // EXPECT_NE does not stop the lambda, so a missing dialog is kept away from GetDlgItem
            // here.
            if (dialog != nullptr) {
                EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, CConfWebaDlg::kAddressId)));
            }
            return true;
        };
        still.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(still);
        CTestWebaDlg dialog(&m_Manage, &m_Weba);
        EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDCANCEL);
        EXPECT_EQ(m_Weba.m_Invites.size(), c.m_nInvites);
        const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        // Stops the test when there is no box, since the lines below read boxes[0].
        ASSERT_EQ(boxes.size(), 1u);
        if (c.m_Box.empty()) {
            EXPECT_NE(boxes[0].m_text.find("x@y@z.cn"), std::string::npos) << boxes[0].m_text;
            EXPECT_EQ(boxes[0].m_caption, CConfManage::LoadResString(8561));
        } else {
            EXPECT_EQ(boxes[0].m_text, c.m_Box);
            EXPECT_EQ(boxes[0].m_caption, CConfManage::LoadResString(5583));
        }
        // The mask 0xF0 keeps the icon bits of the type, so the choice of buttons in the low bits
        // does not matter.
        EXPECT_EQ(boxes[0].m_type & 0xF0u, static_cast<UINT>(MB_ICONEXCLAMATION));
    }
}

TEST_F(ConfWebaDlgTest, OkWaitsForAnAddressAndTheFullWidthSeparatorsSplitTypedText)
{
    KwPlatformDialogSteps check;
    // Runs before any text is typed: with the box empty, OK has to be disabled. It waits while
    // there is no dialog yet.
    check.m_Ready = [] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr) {
            return false;
        }
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        RECT r{};
        GetWindowRect(GetDlgItem(dialog, IDOK), &r);
        EXPECT_EQ(r.right - r.left, 55);
        EXPECT_EQ(r.bottom - r.top, 20);
        return true;
    };
    KwPlatformDialogPushSteps(check);
    // U+FF0C and U+FF1B: the full-width comma and semicolon.
    KwPlatformDialogSteps typed;
    typed.m_Typed[CConfWebaDlg::kAddressId] = u"\uFF0Cann@example.cn\uFF1Bbob@example.cn";
    KwPlatformDialogPushSteps(typed);
    KwPlatformDialogSteps enabled;
    // A step of its own, so OK is looked at after the text has gone in and before the button is
    // pressed.
    enabled.m_Ready = [] {
        HWND dialog = KwPlatformModalDialog();
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dialog, IDOK)));
        return true;
    };
    enabled.m_Button = IDOK;
    KwPlatformDialogPushSteps(enabled);
    // The call returns 0 and no one answers through the sink, so the dialog is still open after OK
    // and has to be closed with Cancel.
    KwPlatformDialogPushSteps(Press(IDCANCEL));
    CTestWebaDlg dialog(&m_Manage, &m_Weba);
    EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDCANCEL);
    // Cancel does not take the invitation back; it had already been sent when OK was pressed.
    ASSERT_EQ(m_Weba.m_Invites.size(), 1u);
    EXPECT_EQ(m_Weba.m_Invites[0].m_Addresses, (std::vector<std::string>{"ann@example.cn", "bob@example.cn"}));
}
