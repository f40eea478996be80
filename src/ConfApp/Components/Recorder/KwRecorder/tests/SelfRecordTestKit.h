#pragma once
// The self recorder's tests: the fake capture library of a 160 x 120 screen, the test sound devices with a
// two-channel microphone and its mixer of the same name, a scratch folder that is also the settings folder, the
// window made modeless, and scripted steps of the modal dialogs it opens. Manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "CAsfSelfRecordMainDlg.h"
#include "CSelfRecordTargetDlg.h"
#include "FakeMirrorDriver.h"
#include "KwControlsStandard.h"
#include "KwSoundBackend.h"
#include "KwSoundTestDevices.h"
#include "KwSoundTestMixer.h"
#include "KwTestClockHeld.h"
#include "KwTestSettle.h"
#include "KwTestTempDir.h"
#include "KwUserDialogs.h"
#include "KwUserMenus.h"
#include "KwUserMessageBox.h"
#include "KwUserPickers.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"

namespace SelfRecordTestKit {

constexpr int kScreenWidth = 160;
constexpr int kScreenHeight = 120;
constexpr char kMicrophone[] = "Test Microphone";

// One step of the innermost modal dialog: aAct runs once on it, then aButton is clicked (0: none).
inline void InDialog(std::function<void(HWND)> aAct, int aButton)
{
    KwPlatformDialogSteps step;
    step.m_Ready = [aAct] {
        aAct(KwPlatformModalDialog());
        return true;
    };
    step.m_Button = aButton;
    KwPlatformDialogPushSteps(step);
}

class CSelfRecordFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const RECT monitor = {0, 0, 1024, 768};
        KwPlatformSetMonitors(&monitor, 1);
        RegisterFakeMirrorDriver(kScreenWidth, kScreenHeight);
        m_Dir = KwTestMakeTempDir("kwselfrecord");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Dir));
        setenv("KW_APPDATA_DIR", m_Dir.c_str(), 1);
        KwSoundUseTestDevices();
        KwSoundTestMixerLayout layout;
        layout.m_name = kMicrophone;
        m_Mixer = KwSoundTestMakeMixer(layout);
        KwSoundTestDevice mic;
        mic.m_name = kMicrophone;
        mic.m_source = KwSoundTestDevice::Source::Tone;
        mic.m_channels = 2;
        mic.m_mixer = m_Mixer.m_model;
        ASSERT_TRUE(KwSoundTestPlug(mic));
    }
    void TearDown() override
    {
        Close();
        KwSoundClearFailures();
        KwTestSettle();
        UnregisterFakeMirrorDriver();
        KwPlatformMessageBoxClearScript();
        KwPlatformPickerClearScript();
        KwPlatformDialogClearSteps();
        KwPlatformMenuClearScript();
        KwTestRemoveTree(m_Dir);
    }
    void Open()
    {
        m_Window = new CAsfSelfRecordMainDlg;
        ASSERT_NE(m_Window->Create(nullptr), nullptr);
        m_Window->ShowWindow(SW_SHOW);
        KwTestSettle();
    }
    void Close()
    {
        if (m_Window == nullptr)
            return;
        if (m_Window->IsWindow())
            m_Window->DestroyWindow();
        delete m_Window;
        m_Window = nullptr;
    }
    HWND Wnd() const { return m_Window->m_hWnd; }
    // The selection dialog's answer: the desktop or the programs' windows, the scratch folder picked with the
    // browser, the name typed.
    void ChooseToRecord(bool aDesktop, const std::u16string& aName, int aButton = IDOK)
    {
        KwPlatformPickerAnswer folder;
        folder.m_Kind = KW_PICKER_FOLDER;
        folder.m_Paths = {m_Dir};
        KwPlatformPickerPushAnswer(folder);
        InDialog(
            [aDesktop, aName](HWND aDialog) {
                SendDlgItemMessageW(aDialog,
                                    aDesktop ? CSelfRecordTargetDlg::kDesktop : CSelfRecordTargetDlg::kPrograms,
                                    BM_CLICK, 0, 0);
                SendDlgItemMessageW(aDialog, CSelfRecordTargetDlg::kBrowse, BM_CLICK, 0, 0);
                SetDlgItemTextW(aDialog, CSelfRecordTargetDlg::kName, reinterpret_cast<LPCWSTR>(aName.c_str()));
            },
            aButton);
    }
    // The recordings in the scratch folder, by name.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_Dir)) {
            if (e.path().extension() == ".asf")
                names.push_back(e.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    CKwTestClockHeld m_Clock;
    std::string m_Dir;
    KwSoundTestMixer m_Mixer;
    CAsfSelfRecordMainDlg* m_Window = nullptr;
};

} // namespace SelfRecordTestKit
