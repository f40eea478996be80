// The self recorder's window and dialogs, on the manual clock, over the fake capture library and the test sound
// devices.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "CAsfSelfRecordMainDlg.h"
#include "CRecorderOptionsDlg.h"
#include "CSelfRecordDeviceDlg.h"
#include "CSelfRecordHotKeyDlg.h"
#include "CSelfRecordTargetDlg.h"
#include "CSelfRecordVolume.h"
#include "SelfRecordTestKit.h"
#include "KwControlsHotKey.h"
#include "KwControlsListView.h"
#include "KwControlsStandard.h"
#include "KwControlsTrackBar.h"
#include "KwPlatformClock.h"
#include "KwSoundBackend.h"
#include "KwSoundTestDevices.h"
#include "KwSoundTestMixer.h"
#include "KwTestClockHeld.h"
#include "KwTestFfprobe.h"
#include "KwTestLogProbe.h"
#include "KwTestSettle.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestWindowGolden.h"
#include "KwUserDialogs.h"
#include "KwUserHotKeys.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "KwUserPickers.h"
#include "KwUserSystem.h"
#include "KwUserTray.h"
#include "KwUserWindows.h"
#include "RecorderResources.h"

extern "C" void VTSelfRecordInstance();

namespace SelfRecordCases {

using namespace SelfRecordTestKit;
using Mode = CAsfSelfRecordMainDlg;

class SelfRecordTest : public CSelfRecordFixture
{
protected:
    // Presses a hot key as the person does: the modifier held, the key taken by its registration.
    static void Press(UINT aModifierKey, UINT aKey)
    {
        KwPlatformInjectKey(aModifierKey, true);
        KwPlatformInjectKey(aKey, true);
        KwPlatformInjectKey(aKey, false);
        KwPlatformInjectKey(aModifierKey, false);
        KwTestSettle();
    }
};

TEST_F(SelfRecordTest, TheIdleWindowShowsItsButtonsIconAndTheDevicesVolume)
{
    Open();
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Wnd(), KwRecorderRes::kRecordButton)));
    for (int id : {KwRecorderRes::kPauseButton, KwRecorderRes::kStopButton, KwRecorderRes::kChooseButton})
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(Wnd(), id))) << id;
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(Wnd(), KwRecorderRes::kHiddenSlider)));
    EXPECT_TRUE(KwTestWindowMatchesGolden(Wnd(), "self-record-idle"));

    std::vector<KwPlatformTrayIcon> icons = KwPlatformTrayIcons();
    ASSERT_EQ(icons.size(), 1u);
    EXPECT_EQ(icons[0].m_Owner, Wnd());
    EXPECT_EQ(icons[0].m_Id, 1000u);
    EXPECT_EQ(icons[0].m_Callback, WM_USER + 2);
    EXPECT_EQ(icons[0].m_Tip, u"Vantorel Recorder");
    EXPECT_NE(icons[0].m_Icon, nullptr);

    // The test device and its mixer of the same name: the slider shows the mixer's level (32768 of 65535).
    ASSERT_GE(m_Window->GetDeviceCount(), 1u);
    EXPECT_EQ(SendDlgItemMessageW(Wnd(), KwRecorderRes::kVolumeSlider, TBM_GETPOS, 0, 0), 50);

    // Without "HotKey.dat" Alt+1 to Alt+4 are the window's.
    for (UINT key : {'1', '2', '3', '4'}) {
        SetLastError(0);
        EXPECT_FALSE(RegisterHotKey(nullptr, 1, MOD_ALT, key)) << key;
        EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
    }
    Close();
    EXPECT_TRUE(KwPlatformTrayIcons().empty());
    EXPECT_TRUE(RegisterHotKey(nullptr, 1, MOD_ALT, '1'));
    UnregisterHotKey(nullptr, 1);
}

TEST_F(SelfRecordTest, HotKeysStartPauseAndStopARecordingOfTheDesktop)
{
    Open();
    ChooseToRecord(true, u"Desk: top?");
    Press(VK_MENU, '1');
    ASSERT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    EXPECT_TRUE(m_Window->GetTarget().m_bDesktop);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(Wnd(), KwRecorderRes::kChooseButton)));
    KwTestAdvance(2000);
    EXPECT_EQ(m_Window->GetSeconds(), 2);
    WCHAR label[64] = {};
    GetDlgItemTextW(Wnd(), KwRecorderRes::kElapsedLabel, label, 64);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(label)), u"Recorded 00:00:02");

    Press(VK_MENU, '2');
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_PAUSED);
    WCHAR title[64] = {};
    GetWindowTextW(Wnd(), title, 64);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(title)), u"Pause");
    KwTestAdvance(2000);
    EXPECT_EQ(m_Window->GetSeconds(), 2) << "the clock stands while paused";
    Press(VK_MENU, '2');
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    KwTestAdvance(1000);
    Press(VK_MENU, '3');
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_IDLE);
    GetWindowTextW(Wnd(), title, 64);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(title)), u"Vantorel Recorder");
    // The name without the characters no file name holds, and the time as h-m-s.
    std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].rfind("Desk top(", 0), 0u) << files[0];
}

TEST_F(SelfRecordTest, AStartWithNothingChosenOrCancelledStaysIdle)
{
    Open();
    struct
    {
        const char* what;
        bool desktop;
        int button;
        size_t boxes;
    } cases[] = {{"cancelled", true, IDCANCEL, 0}, {"no program checked", false, IDOK, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KwPlatformMessageBoxClearRecords();
        ChooseToRecord(c.desktop, u"x", c.button);
        m_Window->OnClickedRecord();
        EXPECT_EQ(m_Window->GetMode(), Mode::MODE_IDLE);
        std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        ASSERT_EQ(boxes.size(), c.boxes);
        if (c.boxes != 0)
            EXPECT_EQ(boxes[0].m_text, "Choose the desktop or at least one program to record.");
        KwPlatformPickerClearScript();
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(SelfRecordTest, TwoChannelSoundFromTheCaptureDeviceIsRecorded)
{
    KW_TEST_REQUIRE_TOOL("ffprobe");
    Open();
    ChooseToRecord(true, u"stereo");
    m_Window->OnClickedRecord();
    ASSERT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    KwTestAdvance(3000);
    m_Window->OnClickedStop();
    std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 1u);
    auto info = KwTestFfprobe({"-show_streams", "-show_format", m_Dir + "/" + files[0]});
    EXPECT_EQ(info["streams.stream.0.codec_name"], m_Window->GetCodec() == CODEC_WMV2 ? "wmv2" : "mss2");
    EXPECT_EQ(info["streams.stream.0.width"], std::to_string(SelfRecordTestKit::kScreenWidth));
    EXPECT_EQ(info["streams.stream.1.codec_name"], "wmav2");
    EXPECT_EQ(info["streams.stream.1.channels"], "2");
    EXPECT_EQ(info["streams.stream.1.sample_rate"], "16000");
    const double seconds = std::atof(info["format.duration"].c_str());
    EXPECT_NEAR(seconds, 3.0, 1.0);
}

TEST_F(SelfRecordTest, TheSelectionListFollowsTheWindowsAndChecksAProgramsWindowsTogether)
{
    Open();
    const char* cls = "SelfRecordOther";
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    auto make = [cls](const char* aTitle, DWORD aProcess, DWORD aExStyle = 0, HWND aOwner = nullptr) {
        HWND w = CreateWindowExA(aExStyle, cls, aTitle, WS_POPUP | WS_VISIBLE, 300, 300, 100, 80, aOwner, nullptr,
                                 nullptr, nullptr);
        KwPlatformSetWindowProcessId(w, aProcess);
        return w;
    };
    HWND editor = make("Editor - notes", 4242);
    HWND editor2 = make("Editor - todo", 4242);
    HWND viewer = make("Viewer", 4343);
    make("tool", 4444, WS_EX_TOOLWINDOW);
    make("owned", 4444, 0, viewer);
    make("", 4444);
    KwTestSettle();

    std::vector<std::vector<std::string>> seen;
    std::vector<std::vector<bool>> checks;
    auto look = [&](HWND aDialog) {
        HWND list = GetDlgItem(aDialog, CSelfRecordTargetDlg::kList);
        std::vector<std::string> rows;
        std::vector<bool> on;
        const int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            WCHAR text[64] = {};
            LVITEMW item{};
            item.iSubItem = 0;
            item.pszText = text;
            item.cchTextMax = 64;
            SendMessageW(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
            std::u16string t(reinterpret_cast<const char16_t*>(text));
            rows.emplace_back(t.begin(), t.end());
            on.push_back(
                ((SendMessageW(list, LVM_GETITEMSTATE, static_cast<WPARAM>(i), LVIS_STATEIMAGEMASK) >> 12) & 0xF) == 2);
        }
        seen.push_back(rows);
        checks.push_back(on);
    };
    auto setCheck = [](HWND aDialog, int aRow, bool aOn) {
        LVITEMW item{};
        item.stateMask = LVIS_STATEIMAGEMASK;
        item.state = INDEXTOSTATEIMAGEMASK(aOn ? 2 : 1);
        SendDlgItemMessageW(aDialog, CSelfRecordTargetDlg::kList, LVM_SETITEMSTATE, static_cast<WPARAM>(aRow),
                            reinterpret_cast<LPARAM>(&item));
    };
    bool goldenOk = false;
    KwPlatformDialogSteps steps;
    steps.m_Ready = [&] {
        HWND dialog = KwPlatformModalDialog();
        look(dialog); // before the first refresh: empty
        KwTestAdvance(400);
        look(dialog);
        goldenOk = KwTestWindowMatchesGolden(dialog, "self-record-select");
        setCheck(dialog, 1, true); // the editor's second window
        KwTestAdvance(400);
        look(dialog);
        setCheck(dialog, 2, false); // either window unchecks both
        DestroyWindow(viewer);
        KwTestAdvance(400);
        look(dialog);
        setCheck(dialog, 2, true);
        KwTestAdvance(400);
        look(dialog);
        SendDlgItemMessageW(dialog, CSelfRecordTargetDlg::kBrowse, BM_CLICK, 0, 0);
        SetDlgItemTextW(dialog, CSelfRecordTargetDlg::kName, reinterpret_cast<LPCWSTR>(u"apps"));
        return true;
    };
    steps.m_Button = IDOK;
    KwPlatformDialogPushSteps(steps);
    KwPlatformPickerAnswer folder;
    folder.m_Kind = KW_PICKER_FOLDER;
    folder.m_Paths = {m_Dir};
    KwPlatformPickerPushAnswer(folder);
    m_Window->OnClickedRecord();

    // Top first, as the windows lie.
    const std::vector<std::string> windows = {"Viewer", "Editor - todo", "Editor - notes", "Vantorel Recorder"};
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(seen[0].empty());
    EXPECT_EQ(seen[1], windows);
    EXPECT_EQ(checks[2], (std::vector<bool>{false, true, true, false})) << "checking one checks the program";
    EXPECT_EQ(seen[3], (std::vector<std::string>{"Editor - todo", "Editor - notes", "Vantorel Recorder"}))
        << "a closed window leaves within 400 ms";
    EXPECT_EQ(checks[3], (std::vector<bool>{false, false, false}));
    EXPECT_EQ(checks[4], (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(goldenOk);
    // The program of the window checked last is the one recorded, listed once.
    EXPECT_EQ(m_Window->GetMode(), Mode::MODE_RECORDING);
    EXPECT_EQ(m_Window->GetTarget().m_ProcessIds, std::vector<DWORD>{GetCurrentProcessId()});
    EXPECT_FALSE(m_Window->GetTarget().m_bDesktop);
    (void)editor;
    (void)editor2;
}

} // namespace SelfRecordCases
