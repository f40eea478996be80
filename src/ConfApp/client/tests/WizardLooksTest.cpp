// The settings wizard as the user sees it: the audio page and the video page in the frame, against their goldens.
#include <gtest/gtest.h>

#include "KwControlsStandard.h"
#include "KwSoundTestDevices.h"
#include "KwTestGolden.h"
#include "KwTestWindowGolden.h"
#include "KwUserSystem.h"
#include "MeetCoreWindowKit.h"
#include "WizardAV.h"
#include "WizardMainDlg.h"
#include "WizardTestKit.h"

using namespace MeetCoreWindowKit;
using namespace WizardTestKit;

namespace {

class WizardLooksTest : public CWizardFixture
{
protected:
    // The sound devices are plugged before a wizard is opened, under fixed names, so the pictures
    // do not depend on the machine's own hardware.
    WizardLooksTest()
    {
        m_pVideo = UseFakeVideo();
        KwSoundUseTestDevices();
        KwSoundTestDevice mic;
        mic.m_name = "Desk Mic";
        KwSoundTestPlug(mic);
        KwSoundTestDevice speakers;
        speakers.m_name = "Speakers";
        // The microphone leaves m_capture at its default; clearing it here makes this one a
        // playback device.
        speakers.m_capture = false;
        KwSoundTestPlug(speakers);
    }
    ~WizardLooksTest() override { AVWizardClose(); }

    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{900, 640};
    CWizardFakeVideoState* m_pVideo = nullptr;
};

TEST_F(WizardLooksTest, BothPagesInTheFrame)
{
    // Set after both comparisons. Without it a run in which the lambda never got past its first
    // check would pass without a picture having been compared.
    bool looked = false;
    KwPlatformDialogSteps steps;
    steps.m_Ready = [&] {
        CWizardMainDlg* wizard = AVWizardCurrent();
        if (KwPlatformModalDialog() == nullptr || wizard == nullptr || wizard->m_hWnd == nullptr) {
            return false;
        }
        // Queued messages are handled before each picture, so that the window has settled by the
        // time it is compared.
        Pump();
        EXPECT_TRUE(KwTestWindowMatchesGolden(wizard->m_hWnd, "meetcore-wizard-audio"));
        HWND list = wizard->GetDlgItem(CWizardMainDlg::kPageListId);
        ::SendMessageA(list, LB_SETCURSEL, 1, 0);
        ::SendMessageA(wizard->m_hWnd, WM_COMMAND, MAKEWPARAM(CWizardMainDlg::kPageListId, LBN_SELCHANGE),
                       reinterpret_cast<LPARAM>(list));
        // Pumped again because the change of page brings new painting with it.
        Pump();
        EXPECT_TRUE(KwTestWindowMatchesGolden(wizard->m_hWnd, "meetcore-wizard-video"));
        looked = true;
        return true;
    };
    steps.m_Button = CWizardMainDlg::kCancelId;
    KwPlatformDialogPushSteps(steps);
    EXPECT_EQ(AVWizardRun(m_Parent.m_hWnd, nullptr, 3), 1);
    EXPECT_TRUE(looked);
}

} // namespace
