// A dialog object from a template of a resource module: the real controls of its items, its map's
// WM_INITDIALOG and commands, and the modal run under the test's script.
#include <gtest/gtest.h>

#include <string>

#include "KwAtlWindow.h"
#include "KwControlsListView.h"
#include "KwPlatformModules.h"
#include "KwPlatformTestPump.h"

namespace {

constexpr int kNameId = 1001;
constexpr int kListId = 1002;

// Both tests drive this one dialog: WM_INITDIALOG fills the edit and the list, and OK or Cancel
// reads the edit back into m_Name. The results sit in members, so they can be checked after the
// window is gone.
class CKwAttendeeDialog : public CDialogImpl<CKwAttendeeDialog>
{
public:
    enum
    {
        IDD = 300
    };

    BEGIN_MSG_MAP(CKwAttendeeDialog)
    MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
    COMMAND_ID_HANDLER(IDOK, OnClose)
    COMMAND_ID_HANDLER(IDCANCEL, OnClose)
    END_MSG_MAP()

    LRESULT OnInitDialog(UINT, WPARAM, LPARAM aInit, BOOL&)
    {
        // This is the value the caller handed to Create (42) or DoModal (7), passed on as the
        // LPARAM of WM_INITDIALOG.
        m_Init = aInit;
        ::SetDlgItemTextW(m_hWnd, kNameId, reinterpret_cast<LPCWSTR>(u"Alice"));
        HWND list = GetDlgItem(kListId);
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"Name"));
        column.cx = 100;
        ::SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
        LVITEMW item{};
        item.mask = LVIF_TEXT;
        item.pszText = reinterpret_cast<LPWSTR>(const_cast<char16_t*>(u"Bob"));
        ::SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
        // TRUE leaves the choice of the first focus to the dialog manager; FALSE would mean the
        // handler had set it.
        return TRUE;
    }
    LRESULT OnClose(WORD, WORD aId, HWND, BOOL&)
    {
        // The 64 counts the terminator, so at most 63 characters come back.
        WCHAR buffer[64] = {};
        ::GetDlgItemTextW(m_hWnd, kNameId, buffer, 64);
        // The text is copied while the edit still exists, because the modal test reads m_Name
        // after DoModal has returned.
        m_Name = reinterpret_cast<const char16_t*>(buffer);
        // The button's id becomes DoModal's result, so OK gives IDOK and Cancel gives IDCANCEL.
        EndDialog(aId);
        return 0;
    }

    LPARAM m_Init = 0;
    std::u16string m_Name;
};

// The test resource module as the module object's resource instance.
class CKwAtlDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Resources = LoadLibraryA("KwAtlTestRes.dll");
        // A failure here skips the test body but not TearDown, which is why TearDown checks the
        // handle for null.
        ASSERT_NE(m_Resources, nullptr);
        m_Module.Init(nullptr, nullptr);
        m_Module.SetResourceInstance(m_Resources);
        KwPlatformDialogClearSteps();
    }
    void TearDown() override
    {
        KwPlatformDialogClearSteps();
        // The module object holds the library's handle as its resource instance, so it is ended
        // before the library is freed.
        m_Module.Term();
        if (m_Resources != nullptr) {
            FreeLibrary(m_Resources);
        }
    }
    HMODULE m_Resources = nullptr;
    CAppModule m_Module;
};

} // namespace

TEST_F(CKwAtlDialogTest, AModelessDialogGetsTheTemplatesControlsAndItsMapAnswers)
{
    CKwAttendeeDialog dialog;
    HWND window = dialog.Create(nullptr, 42);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(dialog.m_hWnd, window);
    EXPECT_EQ(dialog.m_Init, 42);
    char name[32] = {};
    GetClassNameA(dialog.GetDlgItem(kListId), name, 32);
    EXPECT_STREQ(name, "SysListView32");
    EXPECT_EQ(SendMessageW(dialog.GetDlgItem(kListId), LVM_GETITEMCOUNT, 0, 0), 1) << "filled in WM_INITDIALOG";
    GetClassNameA(dialog.GetDlgItem(kNameId), name, 32);
    EXPECT_STREQ(name, "Edit");
    // The command is sent, not posted, so OnClose has filled m_Name when this returns.
    SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(dialog.GetDlgItem(IDOK)));
    EXPECT_EQ(dialog.m_Name, u"Alice");
    DestroyWindow(window);
    KwPlatformSettle({}, 2000);
    EXPECT_EQ(dialog.m_hWnd, nullptr) << "the object lets go of its window";
}

TEST_F(CKwAtlDialogTest, AModalDialogRunsTheScriptAndGivesTheButtonsId)
{
    KwPlatformDialogSteps steps;
    steps.m_Typed[kNameId] = u"Carol";
    steps.m_Button = IDOK;
    // The script has to be queued first: DoModal does not return until the dialog has ended.
    KwPlatformDialogPushSteps(steps);
    CKwAttendeeDialog dialog;
    EXPECT_EQ(dialog.DoModal(nullptr, 7), IDOK);
    EXPECT_EQ(dialog.m_Init, 7);
    EXPECT_NE(dialog.m_Name.find(u"Carol"), std::u16string::npos);
    std::vector<KwPlatformDialogBoxRecord> records = KwPlatformDialogBoxRecords();
    // Calling back() on an empty vector is undefined, so an empty list must stop the test here.
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().m_Template, 300u);
    EXPECT_EQ(records.back().m_Caption, "Attendee");
    EXPECT_EQ(records.back().m_Texts[kNameId], "Alice") << "the texts after WM_INITDIALOG";
    EXPECT_EQ(records.back().m_Result, IDOK);
}
