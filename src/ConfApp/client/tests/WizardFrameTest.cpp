// The settings wizard's frame run modally by script: its page list with and without video, the video page made
// on first choice, OK, Apply, Cancel and Esc with their pages' work, a Cancel while one runs, a null open flag.
#include "WizardMainDlg.h"

#include <gtest/gtest.h>

#include "KwControlsStandard.h"
#include "KwPlatformFiles.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "MeetCoreWindowKit.h"
#include "WizardAV.h"
#include "WizardTestKit.h"

using namespace MeetCoreWindowKit;
using namespace WizardTestKit;

namespace {

// The base fixture is complete before UseFakeVideo runs, so the scratch folder and the voice
// double are in place by then. The destructor closes the wizard while m_Parent and the voice
// double still exist, since members and base go after its body.
class WizardFrameTest : public CWizardFixture
{
protected:
    WizardFrameTest() { m_pVideo = UseFakeVideo(); }
    ~WizardFrameTest() override { AVWizardClose(); }

    // Runs the wizard: aWhile inside the open dialog, then the keys or the button.
    int Run(DWORD* aFlag, DWORD aMask, std::function<void(CWizardMainDlg&)> aWhile, int aButton,
            std::vector<UINT> aKeys = {})
    {
        // The steps are queued before AVWizardRun because that call does not come back until the
        // modal dialog has ended.
        KwPlatformDialogSteps steps;
        // Answers false until the modal dialog, the wizard object and its window all exist, so
        // aWhile never meets a half-made wizard. aWhile is captured by copy, as the steps are
        // handed on to the platform.
        steps.m_Ready = [aWhile] {
            CWizardMainDlg* wizard = AVWizardCurrent();
            if (KwPlatformModalDialog() == nullptr || wizard == nullptr || wizard->m_hWnd == nullptr) {
                return false;
            }
            if (aWhile) {
                aWhile(*wizard);
            }
            return true;
        };
        steps.m_Button = aButton;
        steps.m_Keys = std::move(aKeys);
        KwPlatformDialogPushSteps(steps);
        const int result = AVWizardRun(m_Parent.m_hWnd, aFlag, aMask);
        // A step still pending means the script was not used up, and it could act on a later
        // dialog.
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        return result;
    }
    // LB_SETCURSEL does not notify the parent, so the LBN_SELCHANGE that a user's click would
    // bring is sent by hand. Without it the frame would not learn of the new line.
    static void ChooseLine(CWizardMainDlg& aWizard, int aLine)
    {
        HWND list = aWizard.GetDlgItem(CWizardMainDlg::kPageListId);
        ::SendMessageA(list, LB_SETCURSEL, aLine, 0);
        ::SendMessageA(aWizard.m_hWnd, WM_COMMAND, MAKEWPARAM(CWizardMainDlg::kPageListId, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list));
    }
    // SendMessage returns after the frame has handled the command, so a test can check the
    // settings file on its next line.
    static void ClickButton(CWizardMainDlg& aWizard, int aId)
    {
        HWND button = aWizard.GetDlgItem(aId);
        ::SendMessageA(aWizard.m_hWnd, WM_COMMAND, MAKEWPARAM(aId, BN_CLICKED), reinterpret_cast<LPARAM>(button));
    }

    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{800, 600};
    CWizardFakeVideoState* m_pVideo = nullptr;
};

TEST_F(WizardFrameTest, ThePageListHasTheVideoLineOnlyWithAVideoComponentAndMakesItsPageOnce)
{
    // The bit worth 2 decides about video: mask 1 gives one line in the list, mask 3 gives two.
    for (DWORD mask : {1u, 3u}) {
        SCOPED_TRACE(mask);
        HWND first = nullptr;
        // Set as the last step of the lambda. A failing ASSERT_NE returns from the lambda alone,
        // not from the test, so this flag also shows that the checks ran to their end.
        bool checked = false;
        Run(
            nullptr, mask,
            [&](CWizardMainDlg& aWizard) {
                HWND list = aWizard.GetDlgItem(CWizardMainDlg::kPageListId);
                EXPECT_EQ(::SendMessageA(list, LB_GETCOUNT, 0, 0), mask == 3 ? 2 : 1);
                EXPECT_EQ(::SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
                EXPECT_TRUE(::IsWindowVisible(aWizard.AudioPanel().m_hWnd));
                EXPECT_EQ(aWizard.VideoPanel().m_hWnd, nullptr);
                EXPECT_FALSE(::IsWindowVisible(aWizard.GetDlgItem(CWizardMainDlg::kApplyId)));
                if (mask == 3) {
                    ChooseLine(aWizard, 1);
                    first = aWizard.VideoPanel().m_hWnd;
                    ASSERT_NE(first, nullptr);
                    EXPECT_TRUE(::IsWindowVisible(first));
                    EXPECT_FALSE(::IsWindowVisible(aWizard.AudioPanel().m_hWnd));
                    ChooseLine(aWizard, 0);
                    EXPECT_FALSE(::IsWindowVisible(first));
                    ChooseLine(aWizard, 1);
                    EXPECT_EQ(aWizard.VideoPanel().m_hWnd, first) << "made once, then reused";
                }
                checked = true;
            },
            CWizardMainDlg::kOkId);
        EXPECT_TRUE(checked);
        // Closed inside the loop, so that the next mask does not meet this round's wizard.
        EXPECT_EQ(AVWizardClose(), 1);
        EXPECT_EQ(AVWizardCurrent(), nullptr);
    }
}

TEST_F(WizardFrameTest, OkCancelAndEscClearTheFlagAndDoTheirPagesWork)
{
    // OK stores the newly chosen quality, 2, and marks the settings as changed with 1. Cancel and
    // Esc leave quality 1, which is also what the voice double reports, and write 0 as the mark.
    // Esc has button 0 because its key ends the dialog.
    struct
    {
        const char* m_pszName;
        int m_nButton;
        std::vector<UINT> m_Keys;
        bool m_bFlag;
        const char* m_pszQuality; // in the file afterwards
        const char* m_pszChanged;
    } const kCases[] = {
        {"OK", CWizardMainDlg::kOkId, {}, true, "2", "1"},
        {"OK without a flag", CWizardMainDlg::kOkId, {}, false, "2", "1"},
        {"Cancel", CWizardMainDlg::kCancelId, {}, true, "1", "0"},
        {"Esc", 0, {VK_ESCAPE}, true, "1", "0"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszName);
        DWORD flag = 1;
        EXPECT_EQ(Run(
                      c.m_bFlag ? &flag : nullptr, 3,
                      [](CWizardMainDlg& aWizard) {
                          // Index 2 is chosen in the audio page's combo box. CB_SETCURSEL sends no
                          // notification either, so CBN_SELCHANGE follows by hand.
                          HWND page = aWizard.AudioPanel().m_hWnd;
                          ::SendDlgItemMessageA(page, 3831, CB_SETCURSEL, 2, 0);
                          ::SendMessageA(page, WM_COMMAND, MAKEWPARAM(3831, CBN_SELCHANGE), 0);
                          // The video page has no window until its line is chosen, and the
                          // CurrentDrvieIndex check below counts on that page having been made.
                          ChooseLine(aWizard, 1); // the video page visited once
                      },
                      c.m_nButton, c.m_Keys),
                  1);
        // Each way of ending takes the flag from 1 to 0. In the case without a flag the wizard got
        // a null pointer, so the local keeps its 1.
        EXPECT_EQ(flag, c.m_bFlag ? 0u : 1u);
        EXPECT_EQ(Crudini("AVsetting", "audioquality"), c.m_pszQuality);
        EXPECT_EQ(Crudini("AVsetting", "AudioSettingChanged"), c.m_pszChanged);
        EXPECT_EQ(Crudini("AVsetting", "CurrentDrvieIndex"), "0") << "the video page's work too";
        // One fixture serves all four cases, so the wizard and the settings file are cleared here.
        // Otherwise the quality 2 written by OK would still be in the file for Cancel.
        AVWizardClose();
        ::DeleteFileA(Ini().c_str());
    }
}

TEST_F(WizardFrameTest, ApplyWorksOnTheShownPageOnlyAndTheDialogStays)
{
    Run(
        nullptr, 3,
        [&](CWizardMainDlg& aWizard) {
            // Visiting video and going back leaves both pages made with audio shown, so Apply
            // really has a hidden page to pass over.
            ChooseLine(aWizard, 1);
            ChooseLine(aWizard, 0);
            ClickButton(aWizard, CWizardMainDlg::kApplyId);
            EXPECT_EQ(Crudini("AVsetting", "AudioSettingChanged"), "0");
            EXPECT_EQ(Crudini("AVsetting", "CurrentDrvieIndex"), "") << "the video page is left alone";
            EXPECT_TRUE(::IsWindow(aWizard.m_hWnd));
            ChooseLine(aWizard, 1);
            ClickButton(aWizard, CWizardMainDlg::kApplyId);
            EXPECT_EQ(Crudini("AVsetting", "CurrentDrvieIndex"), "0");
            EXPECT_EQ(Crudini("AVsetting", "UseGDIDisplay"), "0");
            EXPECT_EQ(Crudini("AVsetting", "BaudRate"), "2");
        },
        CWizardMainDlg::kCancelId);
}

TEST_F(WizardFrameTest, ACancelWhileTheFirstOneRunsOnlyLogs)
{
    CKwTestLogProbe log;
    // Armed once the dialog is up, so volume calls made while it opens do not count.
    bool armed = false;
    m_Voice.m_OnCall = [&](const std::string& aCall) {
        if (armed && aCall.rfind("IVESetVolume", 0) == 0) {
            // Cleared before the message goes out, so a further IVESetVolume cannot start a third
            // Cancel. The send is synchronous and lands in the middle of the first Cancel's engine
            // call.
            armed = false;
            ::SendMessageA(AVWizardCurrent()->m_hWnd, WM_COMMAND, IDCANCEL, 0);
        }
    };
    Run(
        nullptr, 1, [&](CWizardMainDlg&) { armed = true; }, CWizardMainDlg::kCancelId);
    EXPECT_EQ(log.Count("info: CWizardMainDlg::BtCancel no end yet."), 1u);
    // Both Cancels log this text. The "no end yet" line has a space instead of the full stop after
    // BtCancel, so it is not counted here.
    EXPECT_EQ(log.CountContaining("CWizardMainDlg::BtCancel."), 2u);
    EXPECT_EQ(Crudini("AVsetting", "AudioSettingChanged"), "0") << "the first Cancel's work went to its end";
}

} // namespace
