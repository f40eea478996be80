// The self recorder's recordings from start to file: its hot-key file, choosing again while recording, a capture
// library that is missing, closing the window in the middle of a recording, a file that can no longer be written,
// and a recorder that falls behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "AsfRecorderDouble.h"
#include "CAsfSelfRecordMainDlg.h"
#include "CRecorderHotKeys.h"
#include "CSelfRecordHotKeyDlg.h"
#include "CSelfRecordTargetDlg.h"
#include "SelfRecordTestKit.h"
#include "KwControlsHotKey.h"
#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwPlatformFiles.h"
#include "KwPlatformThreads.h"
#include "KwSoundTestDevices.h"
#include "KwTestClockHeld.h"
#include "KwTestFfprobe.h"
#include "KwTestLogProbe.h"
#include "KwTestSettle.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwUserDialogs.h"
#include "KwUserHotKeys.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "KwUserPickers.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "RecorderResources.h"

namespace SelfRecordSessionCases {

using namespace SelfRecordTestKit;
using Mode = CAsfSelfRecordMainDlg;

class SelfRecordSessionTest : public CSelfRecordFixture
{
protected:
    void StartOnTheDesktop(const char16_t* aName)
    {
        ChooseToRecord(true, aName);
        m_Window->OnClickedRecord();
    }
    // Whether a window of ours holds the combination (another registration is refused).
    static bool Held(UINT aModifiers, UINT aKey)
    {
        if (RegisterHotKey(nullptr, 1, aModifiers, aKey)) {
            UnregisterHotKey(nullptr, 1);
            return false;
        }
        return GetLastError() == ERROR_HOTKEY_ALREADY_REGISTERED;
    }
};

TEST_F(SelfRecordSessionTest, TheHotKeyFileGivesTheKeysAndTheEditorChangesThem)
{
    CRecorderHotKeys::Key ctrl[4];
    for (int i = 0; i < 4; ++i) {
        ctrl[i].m_VirtualKey = static_cast<WORD>(VK_F1 + 4 + i);
        ctrl[i].m_Flags = CRecorderHotKeys::FLAG_CONTROL;
    }
    CRecorderHotKeys file;
    ASSERT_TRUE(file.Save(CRecorderHotKeys::FilePath(), {ctrl, ctrl + 4}));
    Open();
    EXPECT_TRUE(Held(MOD_CONTROL, VK_F1 + 4));
    EXPECT_TRUE(Held(MOD_CONTROL, VK_F1 + 7));
    EXPECT_FALSE(Held(MOD_ALT, '1'));

    std::vector<WORD> shown;
    InDialog(
        [&](HWND aDialog) {
            for (int i = 0; i < 4; ++i)
                shown.push_back(static_cast<WORD>(
                    SendDlgItemMessageW(aDialog, CSelfRecordHotKeyDlg::kFirstField + i, HKM_GETHOTKEY, 0, 0)));
            SendDlgItemMessageW(aDialog, CSelfRecordHotKeyDlg::kFirstField, HKM_SETHOTKEY,
                                MAKEWORD(VK_F1 + 8, HOTKEYF_SHIFT), 0);
        },
        IDOK);
    m_Window->OnHotKeys();
    EXPECT_EQ(shown[0], MAKEWORD(VK_F1 + 4, HOTKEYF_CONTROL));
    // The start key moved: the old one is free, the new one held, the others kept.
    EXPECT_FALSE(Held(MOD_CONTROL, VK_F1 + 4));
    EXPECT_TRUE(Held(MOD_SHIFT, VK_F1 + 8));
    EXPECT_TRUE(Held(MOD_CONTROL, VK_F1 + 5));
}

TEST_F(SelfRecordSessionTest, ChoosingAgainWhileRecordingChangesWhatIsRecordedNotTheFile)
{
    Open();
    StartOnTheDesktop(u"again");
    ASSERT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    const std::u16string file = m_Window->GetFileName();
    KwTestAdvance(1000);
    bool readOnly = false;
    InDialog(
        [&](HWND aDialog) {
            readOnly = !IsWindowEnabled(GetDlgItem(aDialog, CSelfRecordTargetDlg::kName)) &&
                       !IsWindowEnabled(GetDlgItem(aDialog, CSelfRecordTargetDlg::kBrowse));
            SendDlgItemMessageW(aDialog, CSelfRecordTargetDlg::kPrograms, BM_CLICK, 0, 0);
            KwTestAdvance(400);
            // The recorder's own window, the only one listed.
            LVITEMW item{};
            item.stateMask = LVIS_STATEIMAGEMASK;
            item.state = INDEXTOSTATEIMAGEMASK(2);
            SendDlgItemMessageW(aDialog, CSelfRecordTargetDlg::kList, LVM_SETITEMSTATE, 0,
                                reinterpret_cast<LPARAM>(&item));
        },
        IDOK);
    m_Window->OnClickedGetApps();
    EXPECT_TRUE(readOnly) << "the folder and name of a recording stay";
    EXPECT_FALSE(m_Window->GetTarget().m_bDesktop);
    EXPECT_EQ(m_Window->GetTarget().m_ProcessIds, std::vector<DWORD>{GetCurrentProcessId()});
    EXPECT_EQ(m_Window->GetFileName(), file);
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    KwTestAdvance(1000);
    m_Window->OnClickedStop();
    EXPECT_EQ(Files().size(), 1u);
}

TEST_F(SelfRecordSessionTest, WithoutTheCaptureLibraryTheStartSaysSoAndStaysIdle)
{
    Open();
    KwPlatformMessageBoxPushAnswer(IDOK);
    KwPlatformSetModuleLoadFails("kwMirrorDriver.dll", true);
    StartOnTheDesktop(u"none");
    KwPlatformSetModuleLoadFails("kwMirrorDriver.dll", false);
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_IDLE);
    std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "The screen could not be captured, so the recording did not start.");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(m_Window->m_hWnd, KwRecorderRes::kRecordButton)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m_Window->m_hWnd, KwRecorderRes::kStopButton)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(m_Window->m_hWnd, KwRecorderRes::kChooseButton)));
    EXPECT_TRUE(Files().empty());
}

TEST_F(SelfRecordSessionTest, ClosingTheWindowWhileRecordingFinishesTheFile)
{
    KW_TEST_REQUIRE_TOOL("ffprobe");
    Open();
    StartOnTheDesktop(u"closed");
    ASSERT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    KwTestAdvance(2000);
    m_Window->DestroyWindow();
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_IDLE);
    std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u);
    auto info = KwTestFfprobe({"-show_format", m_Dir + "/" + files[0]});
    EXPECT_NEAR(std::atof(info["format.duration"].c_str()), 2.0, 1.0);
}

TEST_F(SelfRecordSessionTest, ANewScreenSizeGoesOnInASecondFile)
{
    KW_TEST_REQUIRE_TOOL("ffprobe");
    Open();
    StartOnTheDesktop(u"sizes");
    ASSERT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    KwTestAdvance(2000);
    const std::u16string first = m_Window->GetFileName();
    Driver().SetScreen(128, 96, 32);
    Driver().ScreenChanged();
    KwTestSettle();
    KwTestAdvance(2000);
    EXPECT_NE(m_Window->GetFileName(), first) << "named with the new time";
    // The window's own menu, opened while recording: record and the device choice greyed, sound checked.
    KwPlatformMenuClearRecords();
    KwPlatformMenuPushCommand(0);
    SendMessageW(m_Window->m_hWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_Window->m_hWnd), MAKELPARAM(20, 20));
    KwTestSettle();
    std::vector<KwPlatformMenuRecord> menus = KwPlatformMenuRecords();
    ASSERT_EQ(menus.size(), 1u);
    std::vector<UINT> greyed;
    bool soundChecked = false;
    for (const KwPlatformMenuItemRecord& item : menus[0].m_Items) {
        if (item.m_Id != 0 && (item.m_State & MF_GRAYED) != 0)
            greyed.push_back(item.m_Id);
        if (item.m_Id == KwRecorderRes::kCmdSound)
            soundChecked = (item.m_State & MF_CHECKED) != 0;
    }
    EXPECT_EQ(greyed, (std::vector<UINT>{KwRecorderRes::kCmdRecord, KwRecorderRes::kCmdDevice}));
    EXPECT_TRUE(soundChecked);
    m_Window->OnClickedStop();
    std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    std::vector<std::string> widths;
    for (const std::string& f : files)
        widths.push_back(KwTestFfprobe({"-show_streams", m_Dir + "/" + f})["streams.stream.0.width"]);
    std::sort(widths.begin(), widths.end());
    EXPECT_EQ(widths, (std::vector<std::string>{"128", "160"}));
}

TEST_F(SelfRecordSessionTest, AFileThatCannotBeWrittenStopsTheRecordingAndSaysSo)
{
    KW_TEST_REQUIRE_TOOL("ffprobe");
    Open();
    StartOnTheDesktop(u"full");
    ASSERT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    KwTestAdvance(1000);
    KwPlatformSetDiskFreeSpace(m_Dir.c_str(), 0);
    KwPlatformMessageBoxPushAnswer(IDOK);
    const bool stopped =
        KwTestAdvanceUntil([&] { return m_Window->GetMode() == Mode::MODE_IDLE; }, "the recording's end", 20000);
    KwPlatformSetDiskFreeSpace(m_Dir.c_str(), -1);
    ASSERT_TRUE(stopped);
    std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "Recording failed and was stopped.");
    EXPECT_EQ(boxes[0].m_caption, "Meeting Recorder");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Wnd(), KwRecorderRes::kRecordButton)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Wnd(), KwRecorderRes::kStopButton)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Wnd(), KwRecorderRes::kPauseButton)));

    // The recorder outlives the failure: the next recording is a whole file.
    StartOnTheDesktop(u"again");
    ASSERT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    KwTestAdvance(2000);
    m_Window->OnClickedStop();
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    ASSERT_EQ(files[0].rfind("again(", 0), 0u) << files[0];
    auto info = KwTestFfprobe({"-show_format", m_Dir + "/" + files[0]});
    EXPECT_NEAR(std::atof(info["format.duration"].c_str()), 2.0, 1.0);
}

TEST_F(SelfRecordSessionTest, AFullVideoQueuePausesTheRecordingUntilASecondLater)
{
    CAsfRecorderDouble::CInstalled recorders;
    Open();
    CKwTestLogProbe log;
    StartOnTheDesktop(u"queued");
    ASSERT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    // Eleven seconds of frames at 5 a second: above the ten the recorder may fall behind.
    CAsfRecorderDouble::SetRemain(4, 55);
    KwTestAdvance(2000);
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_PAUSED);
    EXPECT_EQ(log.CountContaining("CAsfSelfRecordMainDlg::For Good Performace we Must stop Work Now"), 1u);
    CAsfRecorderDouble::SetRemain(0, 50);
    KwTestAdvance(1000);
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    EXPECT_EQ(log.CountContaining("CAsfSelfRecordMainDlg::We ReStart Now"), 1u);
    // Ten seconds behind is not above the limit.
    KwTestAdvance(4000);
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    EXPECT_EQ(CAsfRecorderDouble::TakePauses(), (std::vector<int>{1, 0}));
    // Paused by hand, the recording waits for the hand: the check does not look and nothing restarts it.
    CAsfRecorderDouble::SetRemain(0, 100);
    m_Window->OnClickedPause();
    KwTestAdvance(5000);
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_PAUSED);
    EXPECT_EQ(CAsfRecorderDouble::TakePauses(), (std::vector<int>{1}));
    m_Window->OnClickedStop();
}

} // namespace SelfRecordSessionCases
