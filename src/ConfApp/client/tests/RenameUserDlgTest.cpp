// The rename dialog driven by script over a recording conference: when OK may be pressed, what an accepted name
// sends and what an empty one shows; and the UTF-16 bytes of a roster name read back as text.
#include "RenameUserDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ConfManage.h"
#include "KwPlatformMessageBox.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "MeetCoreWindowKit.h"
#include "MeetDialogShared.h"
#include "QuenRosterInfo.h"
#include "RecordingConference.h"
#include "UString.h"

using namespace MeetCoreWindowKit;

namespace {

std::string RenameBytes(const std::u16string& aText)
{
    std::string bytes;
    for (char16_t ch : aText) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
    }
    return bytes;
}

std::string Narrow(const std::u16string& aText) // for traces
{
    std::string out;
    for (char16_t ch : aText) {
        out.push_back(ch < 0x80 ? static_cast<char>(ch) : '?');
    }
    return out;
}

std::u16string DialogText(HWND aDialog, int aId)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(aDialog, aId, text, 300);
    return std::u16string(text);
}

constexpr char16_t kOldName[] = u"Li \u660E"; // a name outside the code page

class RenameUserDlgTest : public ::testing::Test
{
protected:
    RenameUserDlgTest()
    {
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        m_Manage.SetConference(&m_Conference);
        m_User.SetUserId(CQuenSID(0x4711));
        m_User.SetRole(0x10000003);
        m_User.SetImUserName(RenameBytes(kOldName));
        Clear();
    }
    ~RenameUserDlgTest() override
    {
        Clear();
        m_Manage.SetConference(nullptr);
    }

    static void Clear()
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }

    CKwTestClockHeld m_Clock;
    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Frame{640, 480};
    CRecordingConference m_Conference;
    CConfManage m_Manage;
    CQuenRosterInfo m_User;
};

} // namespace

TEST_F(RenameUserDlgTest, OkIsEnabledOnlyForANewNonEmptyName)
{
    struct
    {
        const char16_t* m_pszTyped;
        bool m_bEnabled;
    } const kCases[] = {
        {kOldName, false}, // the same name changes nothing
        {u"", false},          {u"Li", true}, {u"li \u660E", true}, // case counts
        {u"Li \u660E ", true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Narrow(c.m_pszTyped));
        Clear();
        std::u16string shown;
        bool okAtStart = true;
        KwPlatformDialogSteps start;
        start.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            shown = DialogText(dialog, CRenameUserDlg::kNameId);
            okAtStart = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
            return true;
        };
        start.m_Typed[CRenameUserDlg::kNameId] = u"Someone else"; // a change first, so the case's text is one too
        KwPlatformDialogPushSteps(start);
        KwPlatformDialogSteps typed;
        typed.m_Typed[CRenameUserDlg::kNameId] = c.m_pszTyped;
        KwPlatformDialogPushSteps(typed);
        bool enabled = !c.m_bEnabled;
        KwPlatformDialogSteps cancel;
        cancel.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            enabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
            return true;
        };
        cancel.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(cancel);
        CRenameUserDlg dialog(&m_Manage, &m_User);
        EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDCANCEL);
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        EXPECT_EQ(shown, kOldName) << "the current name shown";
        EXPECT_FALSE(okAtStart);
        EXPECT_EQ(enabled, c.m_bEnabled);
        EXPECT_TRUE(m_Conference.m_Rosters.empty()) << "Cancel sends nothing";
    }
}

TEST_F(RenameUserDlgTest, OkSendsTheTrimmedNameOrRefusesAnEmptyOne)
{
    const std::string kEmpty = CConfManage::LoadResString(40252);
    ASSERT_FALSE(kEmpty.empty());
    struct
    {
        const char16_t* m_pszTyped;
        bool m_bConference;
        const char16_t* m_pszSent; // null: nothing sent
        bool m_bRefused;
    } const kCases[] = {
        {u"  Wang Fang\t", true, u"Wang Fang", false},
        {u"\u738B\u82B3", true, u"\u738B\u82B3", false},
        {u"a b", true, u"a b", false}, // inner blanks stay
        {u"Alone", false, nullptr, false}, // without a conference the dialog only closes
        {u"   ", true, nullptr, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(Narrow(c.m_pszTyped));
        Clear();
        m_Conference.m_Rosters.clear();
        m_Manage.SetConference(c.m_bConference ? &m_Conference : nullptr);
        KwPlatformDialogSteps ok;
        ok.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
        ok.m_Typed[CRenameUserDlg::kNameId] = c.m_pszTyped;
        ok.m_Button = IDOK;
        KwPlatformDialogPushSteps(ok);
        std::u16string left = u"x";
        bool okEnabled = true;
        bool focused = false;
        if (c.m_bRefused) {
            KwPlatformMessageBoxPushAnswer(IDOK);
            KwPlatformDialogSteps cancel;
            cancel.m_Ready = [&] {
                HWND dialog = KwPlatformModalDialog();
                left = DialogText(dialog, CRenameUserDlg::kNameId);
                okEnabled = IsWindowEnabled(GetDlgItem(dialog, IDOK)) != FALSE;
                focused = GetFocus() == GetDlgItem(dialog, CRenameUserDlg::kNameId);
                return true;
            };
            cancel.m_Button = IDCANCEL;
            KwPlatformDialogPushSteps(cancel);
        }
        CRenameUserDlg dialog(&m_Manage, &m_User);
        const INT_PTR result = dialog.DoModal(m_Frame.m_hWnd);
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        EXPECT_EQ(m_User.GetImUserName(), RenameBytes(kOldName)) << "the given record is left as it is";
        const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        if (c.m_bRefused) {
            EXPECT_EQ(result, IDCANCEL);
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].m_text, kEmpty);
            EXPECT_EQ(boxes[0].m_caption, CConfManage::LoadResString(96));
            EXPECT_EQ(boxes[0].m_type & 0xF0u, static_cast<UINT>(MB_ICONEXCLAMATION));
            EXPECT_EQ(left, u"") << "the edit emptied";
            EXPECT_FALSE(okEnabled);
            EXPECT_TRUE(focused);
            EXPECT_TRUE(m_Conference.m_Rosters.empty());
            continue;
        }
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(boxes.empty());
        if (c.m_pszSent == nullptr) {
            EXPECT_TRUE(m_Conference.m_Rosters.empty());
            continue;
        }
        ASSERT_EQ(m_Conference.m_Rosters.size(), 1u);
        const CQuenRosterInfo& sent = m_Conference.m_Rosters[0];
        EXPECT_EQ(sent.GetImUserName(), RenameBytes(c.m_pszSent));
        EXPECT_EQ(sent.GetUserId().GetBuffer(), 0x4711u) << "the rest of the record copied";
        EXPECT_EQ(sent.GetRole(), 0x10000003u);
    }
}

TEST_F(RenameUserDlgTest, LooksLikeTheMeetingsDialogs)
{
    bool matched = false;
    KwPlatformDialogSteps look;
    look.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr) {
            return false;
        }
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        for (int id : {IDOK, IDCANCEL}) {
            RECT r{};
            GetWindowRect(GetDlgItem(dialog, id), &r);
            EXPECT_EQ(r.right - r.left, 55) << id;
            EXPECT_EQ(r.bottom - r.top, 20) << id;
        }
        matched = KwTestWindowMatchesGolden(dialog, "meetcore-rename");
        return true;
    };
    look.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(look);
    CRenameUserDlg dialog(&m_Manage, &m_User);
    EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDCANCEL);
    EXPECT_TRUE(matched);
}

TEST(StdStringToUStringTest, ReadsTwoBytesAUnit)
{
    struct
    {
        std::string m_Bytes;
        std::u16string m_Text; // empty: the string left unset
    } const kCases[] = {
        {std::string(), u""},
        {std::string("A\0", 2), u"A"},
        {std::string("A\0B", 3), u"A"}, // an odd last byte is no unit
        {std::string("\x0E\x66\x2D\x4E", 4), u"\u660E\u4E2D"},
        {std::string("\x3D\xD8\x00\xDE", 4), u"\U0001F600"}, // a surrogate pair kept whole
    };
    for (const auto& c : kCases) {
        CUString out("stale");
        StdStringToUString(c.m_Bytes, out);
        if (c.m_Text.empty()) {
            EXPECT_EQ(out.cw_str(), nullptr);
            continue;
        }
        ASSERT_NE(out.cw_str(), nullptr);
        EXPECT_EQ(std::u16string(out.cw_str()), c.m_Text);
    }
}
