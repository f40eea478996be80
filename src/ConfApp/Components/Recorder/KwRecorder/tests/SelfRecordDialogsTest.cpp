// The self recorder's smaller dialogs, its notification-area icon, the mixer walk of the input volume and its
// entry point.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CAsfSelfRecordMainDlg.h"
#include "CRecorderHotKeys.h"
#include "CRecorderOptionsDlg.h"
#include "CSelfRecordDeviceDlg.h"
#include "CSelfRecordHotKeyDlg.h"
#include "CSelfRecordVolume.h"
#include "SelfRecordTestKit.h"
#include "KwControlsHotKey.h"
#include "KwControlsStandard.h"
#include "KwPlatformThreads.h"
#include "KwSoundBackend.h"
#include "KwSoundTestDevices.h"
#include "KwSoundTestMixer.h"
#include "KwTestClockHeld.h"
#include "KwTestLogProbe.h"
#include "KwTestSettle.h"
#include "KwTestTempDir.h"
#include "KwTestWindowGolden.h"
#include "KwUserDialogs.h"
#include "KwUserHotKeys.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "KwUserTray.h"
#include "KwUserWindows.h"
#include "RecorderResources.h"

extern "C" void VTSelfRecordInstance();

namespace SelfRecordDialogsCases {

using namespace SelfRecordTestKit;

class SelfRecordDialogsTest : public CSelfRecordFixture
{
protected:
    static std::u16string Device() { return u"Test Microphone"; }
};

TEST_F(SelfRecordDialogsTest, TheMixerWalkLogsEachFailureAndAnswersOnlyForTheDevicesName)
{
    int percent = -1;
    ASSERT_TRUE(CSelfRecordVolume::Get(Device(), percent));
    EXPECT_EQ(percent, 50); // 32768 of 65535
    ASSERT_TRUE(CSelfRecordVolume::Set(Device(), 0.25));
    ASSERT_TRUE(CSelfRecordVolume::Get(Device(), percent));
    EXPECT_EQ(percent, 24); // 16383 of 65535, truncated twice
    // A mixer whose product name is not the device's description cannot be read or set.
    EXPECT_FALSE(CSelfRecordVolume::Get(u"Another Microphone", percent));
    EXPECT_FALSE(CSelfRecordVolume::Set(u"Another Microphone", 0.5));

    struct
    {
        const char* call;
        const char* get; // the line the failed read logs
        const char* set;
    } cases[] = {
        {"mixerOpen", "Get Volume::mixerOpen() Failed!", "Set Volume::mixerOpen() Failed!"},
        {"mixerGetDevCapsA", "Get Volume::mixerGetDevCaps() Failed!", "Set Volume::mixerGetDevCaps() Failed!"},
        {"mixerGetLineInfoA", "Get Volume::mixerGetLineInfo() Failed!", "Set Volume::mixerGetLineInfo() Failed!"},
        {"mixerGetLineControlsA", "Get Volume::mixerGetLineControls() Failed!",
         "Set Volume::mixerGetLineControls() Failed!"},
        {"mixerGetControlDetailsA", "Get Volume Failed!", "Set Volume::mixerGetControlDetails() Failed!"},
        {"mixerSetControlDetails", nullptr, "Set Volume Failed!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.call);
        KwSoundInjectFailure(c.call, MMSYSERR_ERROR, 100);
        CKwTestLogProbe log;
        if (c.get != nullptr) {
            EXPECT_FALSE(CSelfRecordVolume::Get(Device(), percent));
            EXPECT_GE(log.CountContaining(std::string("CAsfSelfRecordMainDlg::Asf Self Record ") + c.get), 1u);
        }
        EXPECT_FALSE(CSelfRecordVolume::Set(Device(), 0.5));
        EXPECT_GE(log.CountContaining(std::string("CAsfSelfRecordMainDlg::Asf Self Record ") + c.set), 1u);
        KwSoundClearFailures();
    }
    CKwTestLogProbe log;
    ASSERT_TRUE(CSelfRecordVolume::Get(Device(), percent));
    EXPECT_EQ(log.CountContaining("Get Volume::Get The Correct Audio Device, Name:Test Microphone Destinations:"), 1u);
    EXPECT_EQ(log.CountContaining("Get Volume Success Pencent:24"), 1u);
}

TEST_F(SelfRecordDialogsTest, TheDeviceDialogSelectsTheFirstRateForOneNotInItsList)
{
    AudioDeviceEntry devices[2] = {};
    std::u16string names[2] = {u"Test Microphone", u"Line In"};
    for (int i = 0; i < 2; ++i)
        std::copy(names[i].begin(), names[i].end(), devices[i].szDescription);
    struct
    {
        int rate;
        int openedAt;
        int pick; // the rate position chosen (-1: none)
        int button;
        int rateAfter;
    } cases[] = {{7, 0, -1, IDOK, 5}, {15, 2, 4, IDOK, 25}, {20, 3, 0, IDCANCEL, 20}};
    bool golden = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        CSelfRecordDeviceDlg dialog({devices, devices + 2}, 0, c.rate, CODEC_WMV2);
        int openedAt = -2;
        int count = 0;
        InDialog(
            [&](HWND aDialog) {
                openedAt =
                    static_cast<int>(SendDlgItemMessageW(aDialog, CSelfRecordDeviceDlg::kRates, LB_GETCURSEL, 0, 0));
                count =
                    static_cast<int>(SendDlgItemMessageW(aDialog, CSelfRecordDeviceDlg::kDevices, LB_GETCOUNT, 0, 0));
                if (!golden)
                    golden = KwTestWindowMatchesGolden(aDialog, "self-record-device");
                EXPECT_EQ(IsWindowEnabled(GetDlgItem(aDialog, CSelfRecordDeviceDlg::kScreenCodec)) != FALSE,
                          IsCodecAvailable(CODEC_MSS2) != 0);
                if (c.pick >= 0)
                    SendDlgItemMessageW(aDialog, CSelfRecordDeviceDlg::kRates, LB_SETCURSEL, c.pick, 0);
                SendDlgItemMessageW(aDialog, CSelfRecordDeviceDlg::kDevices, LB_SETCURSEL, 1, 0);
            },
            c.button);
        dialog.DoModal(nullptr);
        EXPECT_EQ(openedAt, c.openedAt);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(dialog.GetRate(), c.rateAfter);
        EXPECT_EQ(dialog.GetDevice(), c.button == IDOK ? 1u : 0u);
        EXPECT_EQ(dialog.GetCodec(), CODEC_WMV2);
    }
    EXPECT_TRUE(golden);
}

TEST_F(SelfRecordDialogsTest, TheHotKeyEditorRefusesAKeyGivenTwiceAndWritesTheFile)
{
    const std::string path = CRecorderHotKeys::FilePath();
    CRecorderHotKeys keys;
    bool golden = false;
    std::vector<WORD> shown;
    // Alt+1 twice: refused with a message, nothing written, the dialog stays.
    KwPlatformMessageBoxPushAnswer(IDOK);
    InDialog(
        [&](HWND aDialog) {
            for (int i = 0; i < 4; ++i)
                shown.push_back(static_cast<WORD>(
                    SendDlgItemMessageW(aDialog, CSelfRecordHotKeyDlg::kFirstField + i, HKM_GETHOTKEY, 0, 0)));
            golden = KwTestWindowMatchesGolden(aDialog, "self-record-hotkeys");
            SendDlgItemMessageW(aDialog, CSelfRecordHotKeyDlg::kFirstField + 1, HKM_SETHOTKEY,
                                MAKEWORD('1', HOTKEYF_ALT), 0);
        },
        IDOK);
    InDialog(
        [&](HWND aDialog) {
            EXPECT_FALSE(std::filesystem::exists(path));
            SendDlgItemMessageW(aDialog, CSelfRecordHotKeyDlg::kFirstField + 1, HKM_SETHOTKEY,
                                MAKEWORD(VK_F4, HOTKEYF_CONTROL | HOTKEYF_SHIFT), 0);
        },
        IDOK);
    CSelfRecordHotKeyDlg dialog(keys, path);
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_TRUE(golden);
    EXPECT_EQ(shown, (std::vector<WORD>{MAKEWORD('1', HOTKEYF_ALT), MAKEWORD('2', HOTKEYF_ALT),
                                        MAKEWORD('3', HOTKEYF_ALT), MAKEWORD('4', HOTKEYF_ALT)}));
    std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "Each hot key must be different.");
    CRecorderHotKeys read;
    ASSERT_TRUE(read.Load(path));
    ASSERT_EQ(read.GetKept().size(), 4u);
    EXPECT_EQ(read.GetKept()[1].m_VirtualKey, VK_F4);
    EXPECT_EQ(read.GetKept()[1].m_Flags, CRecorderHotKeys::FLAG_CONTROL | CRecorderHotKeys::FLAG_SHIFT);
}

TEST_F(SelfRecordDialogsTest, TheIconRestoresTheWindowAndItsMenuIsGreyedByMode)
{
    CAsfSelfRecordMainDlg window;
    ASSERT_NE(window.Create(nullptr), nullptr);
    window.ShowWindow(SW_SHOW);
    KwTestSettle();
    // Minimised, only the icon stays; a double click on it brings the window back.
    window.ShowWindow(SW_MINIMIZE);
    KwTestSettle();
    EXPECT_FALSE(window.IsWindowVisible());
    RECT icon{};
    ASSERT_TRUE(KwPlatformTrayIconRect(window.m_hWnd, 1000, icon));
    const LONG x = (icon.left + icon.right) / 2;
    const LONG y = (icon.top + icon.bottom) / 2;
    for (UINT action : {KW_MOUSE_LEFT_DOWN, KW_MOUSE_LEFT_UP, KW_MOUSE_LEFT_DOWN, KW_MOUSE_LEFT_UP})
        KwPlatformInjectMouse(action, x, y);
    KwTestSettle();
    EXPECT_TRUE(window.IsWindowVisible());
    EXPECT_FALSE(IsIconic(window.m_hWnd));

    // The right button's release shows the menu at the cursor, idle: pause and stop greyed.
    KwPlatformMenuClearRecords();
    KwPlatformMenuPushCommand(0);
    KwPlatformInjectMouse(KW_MOUSE_RIGHT_DOWN, x, y);
    KwPlatformInjectMouse(KW_MOUSE_RIGHT_UP, x, y);
    KwTestSettle();
    std::vector<KwPlatformMenuRecord> menus = KwPlatformMenuRecords();
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].m_Point.x, x);
    std::vector<UINT> greyed;
    for (const KwPlatformMenuItemRecord& item : menus[0].m_Items) {
        if (item.m_Id != 0 && (item.m_State & MF_GRAYED) != 0)
            greyed.push_back(item.m_Id);
    }
    EXPECT_EQ(greyed, (std::vector<UINT>{KwRecorderRes::kCmdPause, KwRecorderRes::kCmdStop}));
    window.DestroyWindow();
}

TEST_F(SelfRecordDialogsTest, TheEntryRunsTheWindowUntilItsExitKey)
{
    CKwTestLogProbe log;
    bool shown = false;
    KwPlatformDialogSteps exit;
    exit.m_Ready = [&] {
        HWND window = KwPlatformModalDialog();
        shown = window != nullptr && IsWindowVisible(window);
        // Alt+4, the default exit key.
        KwPlatformInjectKey(VK_MENU, true);
        KwPlatformInjectKey('4', true);
        KwPlatformInjectKey('4', false);
        KwPlatformInjectKey(VK_MENU, false);
        return true;
    };
    KwPlatformDialogPushSteps(exit);
    VTSelfRecordInstance();
    EXPECT_TRUE(shown);
    EXPECT_EQ(log.CountContaining("Self Record Begin"), 1u);
    EXPECT_EQ(log.CountContaining("Self Record End"), 1u);
    EXPECT_TRUE(KwPlatformTrayIcons().empty());
    // The module stays held: a second call returns at once, without a window.
    VTSelfRecordInstance();
    EXPECT_EQ(log.CountContaining("Self Record End"), 1u);
    EXPECT_EQ(KwPlatformDialogBoxRecords().size(), 1u);
}

TEST_F(SelfRecordDialogsTest, AMeetingRecordingKeepsTheSelfRecorderOut)
{
    SetLastError(0);
    HANDLE meeting = CreateMutexA(nullptr, TRUE, "Asf_Record_Module_InUse");
    ASSERT_NE(meeting, nullptr);
    CKwTestLogProbe log;
    KwPlatformMessageBoxPushAnswer(IDOK);
    VTSelfRecordInstance();
    std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "A meeting is recording. Stop that recording first.");
    EXPECT_EQ(boxes[0].m_owner, nullptr);
    EXPECT_EQ(log.CountContaining("Self Record Exit Because Conference Use the Module"), 1u);
    EXPECT_TRUE(KwPlatformDialogBoxRecords().empty());
    CloseHandle(meeting);
}

TEST_F(SelfRecordDialogsTest, TheMeetingRecordersOptionsDialogShowsItsChoices)
{
    CRecorderOptionsDlg options(CODEC_WMV2, 7);
    bool golden = false;
    InDialog([&](HWND aDialog) { golden = KwTestWindowMatchesGolden(aDialog, "recorder-options"); }, IDCANCEL);
    options.DoModal(nullptr);
    EXPECT_TRUE(golden);
}

} // namespace SelfRecordDialogsCases
