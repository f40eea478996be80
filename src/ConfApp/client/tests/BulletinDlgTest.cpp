// The bulletin dialog driven by script over a recording conference: what OK sends (text trimmed, colour and size
// as chosen, the passes typed) and what it refuses, and the text cut to its length as it is typed.
#include "BulletinDlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BulletinMsg.h"
#include "ConfManage.h"
#include "KwPlatformMessageBox.h"
#include "KwTestClockHeld.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "MeetCoreWindowKit.h"
#include "RecordingConference.h"

using namespace MeetCoreWindowKit;

namespace {

std::string BulletinUtf16(const std::u16string& aText)
{
    std::string bytes;
    for (char16_t ch : aText) {
        bytes.push_back(static_cast<char>(ch & 0xFF));
        bytes.push_back(static_cast<char>(ch >> 8));
    }
    return bytes;
}

std::u16string BulletinText(HWND aDialog, int aId)
{
    WCHAR text[300] = {};
    GetDlgItemTextW(aDialog, aId, text, 300);
    return std::u16string(text);
}

constexpr DWORD kBulletinSelf = 6;

class BulletinDlgTest : public ::testing::Test
{
protected:
    BulletinDlgTest()
    {
        m_Manage.SetMainWnd(m_Frame.m_hWnd);
        m_Manage.SetConference(&m_Conference);
        m_Manage.m_AllUserChannelID = CQuenSID(kRecordedAllUsers);
        m_Manage.m_ConfCreateInfo.m_UserInfo.SetUserId(CQuenSID(kBulletinSelf));
        Clear();
    }
    ~BulletinDlgTest() override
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
};

} // namespace

TEST_F(BulletinDlgTest, OkSendsTheBulletinAsChosenOrRefusesWhatIsMissing)
{
    struct
    {
        const char16_t* m_pszText;
        const char16_t* m_pszPasses;
        int m_nColor; // list entry, -1 leaves the first choice
        bool m_bLarge;
        UINT m_nRefused; // the text shown, 0: sent
        const char16_t* m_pszSent;
        COLORREF m_crSent;
        int m_nPasses;
    } const kCases[] = {
        {u"  Break at ten\t", u"3", -1, false, 0, u"Break at ten", RGB(255, 0, 0), 3},
        {u"\u4F11\u606F", u"12", 3, true, 0, u"\u4F11\u606F", RGB(0, 0, 255), 12},
        {u"Hi", u"1", 0, false, 0, u"Hi", RGB(0, 0, 0), 1},
        {u"Hi", u"1", 2, false, 0, u"Hi", RGB(200, 0, 255), 1},
        {u"Hi", u"0", -1, false, 40253, nullptr, 0, 0},
        {u"Hi", u"", -1, false, 40253, nullptr, 0, 0},
        {u"   ", u"2", -1, false, 40252, nullptr, 0, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.m_nColor << " " << c.m_nRefused);
        Clear();
        m_Conference.m_Data.clear();
        m_Manage.m_bResendBulletin = 0;
        KwPlatformDialogSteps ok;
        ok.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            if (c.m_nColor >= 0) {
                SendDlgItemMessageA(dialog, CBulletinDlg::kColorListId, CB_SETCURSEL, c.m_nColor, 0);
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CBulletinDlg::kColorListId, CBN_SELCHANGE),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, CBulletinDlg::kColorListId)));
            }
            if (c.m_bLarge) {
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(CBulletinDlg::kLargeId, BN_CLICKED), 0);
            }
            return true;
        };
        ok.m_Typed[CBulletinDlg::kTextId] = c.m_pszText;
        ok.m_Typed[CBulletinDlg::kShowTimeId] = c.m_pszPasses;
        ok.m_Button = IDOK;
        KwPlatformDialogPushSteps(ok);
        if (c.m_nRefused != 0) {
            KwPlatformMessageBoxPushAnswer(IDOK);
            KwPlatformDialogSteps cancel;
            cancel.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
            cancel.m_Button = IDCANCEL;
            KwPlatformDialogPushSteps(cancel);
        }
        CBulletinDlg dialog(&m_Manage);
        const INT_PTR result = dialog.DoModal(m_Frame.m_hWnd);
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        if (c.m_nRefused != 0) {
            EXPECT_EQ(result, IDCANCEL) << "a refusal keeps the dialog open";
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].m_text, CConfManage::LoadResString(c.m_nRefused));
            EXPECT_EQ(boxes[0].m_caption, CConfManage::LoadResString(96));
            EXPECT_TRUE(m_Conference.m_Data.empty());
            continue;
        }
        EXPECT_EQ(result, IDOK);
        EXPECT_TRUE(boxes.empty());
        CBulletinMsg expected;
        expected.SetId(m_Manage.m_strBulletinID);
        expected.SetText(BulletinUtf16(c.m_pszSent));
        expected.m_nShowTime = c.m_nPasses;
        expected.m_nFontSize = c.m_bLarge ? CBulletinMsg::kLargeFont : CBulletinMsg::kSmallFont;
        expected.m_crColor = c.m_crSent;
        CKwString encoded;
        ASSERT_TRUE(expected.Encode(encoded));
        EXPECT_EQ(m_Manage.m_strBulletinID.size(), 38u) << "a GUID's registry text";
        ASSERT_EQ(m_Conference.m_Data.size(), 1u);
        EXPECT_EQ(m_Conference.m_Data[0].m_dwTo, kRecordedAllUsers);
        EXPECT_EQ(m_Conference.m_Data[0].m_strBytes, EncodedConfMsg(16, encoded));
        EXPECT_TRUE(m_Manage.m_CurBulletin.IsSame(expected));
        EXPECT_EQ(m_Manage.m_bResendBulletin, 1u);
        EXPECT_EQ(m_Manage.m_dwBulletinSender, kBulletinSelf) << "the strip's end closes it everywhere";
    }
}

TEST_F(BulletinDlgTest, CancelOrNoConferenceSendsNothing)
{
    const struct
    {
        int m_nButton;
        bool m_bConference;
    } kCases[] = {{IDCANCEL, true}, {IDOK, false}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_nButton);
        Clear();
        m_Manage.SetConference(c.m_bConference ? &m_Conference : nullptr);
        KwPlatformDialogSteps press;
        press.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
        press.m_Typed[CBulletinDlg::kTextId] = u"Hi";
        press.m_Typed[CBulletinDlg::kShowTimeId] = u"2";
        press.m_Button = c.m_nButton;
        KwPlatformDialogPushSteps(press);
        CBulletinDlg dialog(&m_Manage);
        EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), c.m_nButton);
        EXPECT_TRUE(m_Conference.m_Data.empty());
        EXPECT_TRUE(m_Manage.m_strBulletinID.empty());
    }
}

TEST_F(BulletinDlgTest, TextLongerThanItsLimitIsCutAndTold)
{
    const std::u16string longText(120, u'x');
    std::u16string left;
    KwPlatformMessageBoxPushAnswer(IDOK);
    KwPlatformDialogSteps type;
    type.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr) {
            return false;
        }
        SetDlgItemTextW(dialog, CBulletinDlg::kTextId, reinterpret_cast<LPCWSTR>(longText.c_str()));
        left = BulletinText(dialog, CBulletinDlg::kTextId);
        return true;
    };
    type.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(type);
    CBulletinDlg dialog(&m_Manage);
    EXPECT_EQ(dialog.DoModal(m_Frame.m_hWnd), IDCANCEL);
    EXPECT_EQ(left, std::u16string(CBulletinDlg::kMaxText, u'x'));
    const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, CConfManage::LoadResString(40251));
}
