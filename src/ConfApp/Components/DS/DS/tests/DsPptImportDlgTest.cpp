// The import question: option 3079 by the presentation program's version, the choice by the checked option, the
// picture buttons at 55 x 20, and its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "CDsPptImportDlg.h"
#include "DsControlsTestKit.h"
#include "DsPresentationVersion.h"
#include "KwControlsStandard.h"
#include "KwPlatformRegistry.h"
#include "KwUserDialogs.h"

using namespace DsControlsTestKit;

namespace {

// The registry in the test's own folder, with the program's current version as given (null: none).
class CRegistry
{
public:
    // A null version writes no key, while "" writes the key with an empty value. The two cases
    // look different to a reader of the registry even though both expect version -1.
    explicit CRegistry(const char* aCurVer)
    {
        // The running test's name is part of the folder name, so two tests of one run never share
        // a registry file. current_test_info() is null outside a running test, so this object can
        // be built only inside a test body.
        m_Folder = std::filesystem::temp_directory_path() /
                   ("ds-ppt-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_Folder);
        KwPlatformRegistryUseFile((m_Folder / "registry.txt").string());
        KwPlatformRegistryClear();
        if (aCurVer != nullptr) {
            HKEY key = nullptr;
            RegCreateKeyExA(HKEY_CLASSES_ROOT, "PowerPoint.Application\\CurVer", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr);
            // The size of a REG_SZ value counts the terminating null, hence the + 1: "" is written
            // as 1 byte.
            RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(aCurVer),
                           static_cast<DWORD>(std::strlen(aCurVer) + 1));
            RegCloseKey(key);
        }
    }
    ~CRegistry()
    {
        KwPlatformRegistryClear();
        // The overload with an error code keeps a failing removal from throwing out of the
        // destructor.
        std::error_code ignored;
        std::filesystem::remove_all(m_Folder, ignored);
    }

private:
    std::filesystem::path m_Folder;
};

} // namespace

TEST(DsPptImportDlgTest, TheProgramOptionNeedsVersionElevenOrLater)
{
    struct CCase
    {
        const char* m_CurVer;
        int m_Version;
        bool m_Offered;
    };
    // The number after the last dot decides: 10 is read but too low, 11 is the first to be
    // offered. A name without a number reads as -1, just like a missing or empty value.
    const CCase cases[] = {
        {nullptr, -1, false},
        {"", -1, false},
        {"PowerPoint.Application.10", 10, false},
        {"PowerPoint.Application.11", 11, true},
        {"PowerPoint.Application.16", 16, true},
        {"PowerPoint.Application", -1, false},
    };
    CDsTestParent parent(400, 300);
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_CurVer != nullptr ? c.m_CurVer : "(none)");
        // Built anew in each round, so the key of the previous case is gone before this one's is
        // written.
        CRegistry registry(c.m_CurVer);
        EXPECT_EQ(DsPresentationVersion(), c.m_Version);
        bool offered = false;
        KwPlatformDialogSteps steps;
        // DoModal does not return until the dialog ends, so the check has to be queued beforehand
        // and runs while the dialog is up. It returns false as long as there is no modal dialog to
        // look at.
        steps.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            // The state is copied out here because the button's window no longer exists once
            // DoModal has returned.
            offered = IsWindowEnabled(GetDlgItem(dialog, CDsPptImportDlg::kProgram)) != FALSE;
            return true;
        };
        steps.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(steps);
        CDsPptImportDlg dialog;
        EXPECT_EQ(dialog.DoModal(parent.m_hWnd), IDCANCEL);
        EXPECT_EQ(offered, c.m_Offered);
    }
}

TEST(DsPptImportDlgTest, OkAnswersTheCheckedOption)
{
    // Version 12 is above the limit of 11, so the program option is enabled and can be chosen.
    CRegistry registry("PowerPoint.Application.12");
    CDsTestParent parent(400, 300);
    // Choice 0 leaves the dialog as it opens, which also proves that the pictures option is the
    // preset; choice 1 moves the mark first.
    for (int choice : {0, 1}) {
        SCOPED_TRACE(choice);
        SIZE ok{};
        KwPlatformDialogSteps steps;
        steps.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            EXPECT_EQ(IsDlgButtonChecked(dialog, CDsPptImportDlg::kPictures), static_cast<UINT>(BST_CHECKED));
            RECT rect{};
            GetWindowRect(GetDlgItem(dialog, IDOK), &rect);
            ok = SIZE{rect.right - rect.left, rect.bottom - rect.top};
            if (choice == 1) {
                // CheckRadioButton clears every button in the identifier range and then checks the
                // last argument, so the range must span both options.
                CheckRadioButton(dialog, CDsPptImportDlg::kPictures, CDsPptImportDlg::kProgram,
                                 CDsPptImportDlg::kProgram);
            }
            return true;
        };
        steps.m_Button = IDOK;
        KwPlatformDialogPushSteps(steps);
        CDsPptImportDlg dialog;
        EXPECT_EQ(dialog.DoModal(parent.m_hWnd), IDOK);
        EXPECT_EQ(dialog.GetChoice(), choice);
        EXPECT_EQ(ok.cx, CDsPptImportDlg::kButtonWidth);
        EXPECT_EQ(ok.cy, CDsPptImportDlg::kButtonHeight);
    }
}

TEST(DsPptImportDlgTest, TheDialogLooksAsDesigned)
{
    // Without a version the program option is disabled, and the stored picture shows it in that
    // state.
    CRegistry registry(nullptr);
    CDsTestParent parent(400, 300);
    ::testing::AssertionResult same = ::testing::AssertionFailure() << "not shown";
    KwPlatformDialogSteps steps;
    steps.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr) {
            return false;
        }
        // RDW_UPDATENOW paints before the call returns, so the pixel and the picture below are
        // read from a finished window.
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        EXPECT_EQ(KwTestWindowPixel(dialog, 8, 110), CDsPptImportDlg::kBack);
        // The result starts as a failure, "not shown", and is replaced only here. A dialog that
        // never came up therefore fails the test instead of passing unseen.
        same = MatchesGolden(dialog, "ds-ppt-import");
        return true;
    };
    steps.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(steps);
    CDsPptImportDlg dialog;
    dialog.DoModal(parent.m_hWnd);
    EXPECT_TRUE(same);
}
