// The settings wizard's camera tabs over the recording video engine: the name tab's stored names and blank names,
// the picture tab's engine values and its cancel, the parameter tab's sizes, rates and bandwidths, and the PTZ tab
// driving ptzbridge against a camera on a pseudo-terminal.
#include <gtest/gtest.h>

#include <algorithm>

#include "KwControlsStandard.h"
#include "KwControlsTrackBar.h"
#include "KwPlatformFiles.h"
#include "KwPlatformClock.h"
#include "KwPlatformSerial.h"
#include "KwTestClockHeld.h"
#include "KwTestFakeCamera.h"
#include "KwUserMessageBox.h"
#include "MeetCoreWindowKit.h"
#include "WizardTestKit.h"
#include "WizardVideoCloud.h"
#include "WizardVideoName.h"
#include "WizardVideoPanel.h"
#include "WizardVideoParam.h"
#include "WizardVideoProperty.h"

using namespace MeetCoreWindowKit;
using namespace WizardTestKit;

namespace {

// A test stores its settings first, then calls Open, as the tabs read the file when the page is
// created. The tab lists are indexed by camera: 0 is Cam A, 1 is Cam B.
class WizardCameraTabsTest : public CWizardFixture
{
protected:
    WizardCameraTabsTest()
    {
        m_pVideo = UseFakeVideo();
        // Scripted answers and recorded boxes are shared by the whole process, so leftovers of an
        // earlier test are dropped.
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }
    ~WizardCameraTabsTest() override
    {
        // There is no page if the test never opened one, and no window if the test destroyed it
        // itself.
        if (m_pPage && m_pPage->m_hWnd != nullptr) {
            m_pPage->DestroyWindow();
        }
    }
    CWizardVideoPanel& Open()
    {
        // Replaces the previous page, so references from an earlier Open are dead from here on. A
        // test that opens twice destroys the first window beforehand.
        m_pPage = std::make_unique<CWizardVideoPanel>();
        EXPECT_TRUE(m_pPage->CreatePage(m_Parent.m_hWnd));
        // Forgets the engine calls made by opening, so that later Takes show only the test's own
        // actions.
        m_pVideo->Take();
        return *m_pPage;
    }
    static void Command(HWND aTab, int aId, int aCode)
    {
        ::SendMessageA(aTab, WM_COMMAND, MAKEWPARAM(aId, aCode), reinterpret_cast<LPARAM>(::GetDlgItem(aTab, aId)));
    }
    static void Choose(HWND aTab, int aList, int aLine)
    {
        ::SendDlgItemMessageA(aTab, aList, CB_SETCURSEL, aLine, 0);
        // CB_SETCURSEL sends no notification of its own; without this the tab would not learn of
        // the choice.
        Command(aTab, aList, CBN_SELCHANGE);
    }

    CMeetCoreResources m_Resources;
    CMeetCoreParent m_Parent{700, 420};
    CWizardFakeVideoState* m_pVideo = nullptr;
    // Declared last and so destroyed first, while the parent window and the resources still exist.
    std::unique_ptr<CWizardVideoPanel> m_pPage;
};

TEST_F(WizardCameraTabsTest, TheNameTabShowsTenCharactersOrItsPlaceholder)
{
    struct
    {
        // Three different outcomes: without a stored name the camera's own is shown, 14 characters
        // are cut to 10, and a stored but empty name shows the placeholder.
        const char* m_pszStored; // null: none
        const char* m_pszShown;
    } const kCases[] = {{nullptr, "Cam A"}, {"ABCDEFGHIJKLMN", "ABCDEFGHIJ"}, {"", "friendName"}};
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszShown);
        ::DeleteFileA(Ini().c_str());
        // For the null case the key is left out altogether, which is not the same as storing an
        // empty name.
        if (c.m_pszStored != nullptr) {
            KwWizardWriteString("Cam A", "friendName", c.m_pszStored);
        }
        CWizardVideoPanel& page = Open();
        CWizardVideoName& tab = *page.NameTabs()[0];
        EXPECT_EQ(tab.Name(), c.m_pszShown);
        char text[64] = "";
        ::GetDlgItemTextA(tab.m_hWnd, CWizardVideoName::kNameEdit, text, sizeof(text));
        EXPECT_STREQ(text, c.m_pszShown);
        // Closed before the next round deletes the file and opens another page.
        page.DestroyWindow();
    }
}

TEST_F(WizardCameraTabsTest, ANameOfBlanksAloneIsRefusedAndOthersAreKeptAsTyped)
{
    struct
    {
        // The check strips plain spaces from the ends before full-width ones. In the second case
        // no plain space is at an end, so only the full-width ones go and one space is left: the
        // name counts as not blank. Stripping in the other order would leave nothing.
        const char* m_pszTyped;
        // A refusal goes back to the camera's own name, not to the last accepted one: the final
        // case follows "  Desk  " and still expects "Cam B".
        const char* m_pszStored;
        bool m_bRefused;
    } const kCases[] = {
        {"  \xA1\xA1\xA1\xA1", "Cam B", true}, // spaces, then full-width spaces: nothing left
        {"\xA1\xA1 \xA1\xA1", "\xA1\xA1 \xA1\xA1", false}, // the four steps leave the middle space
        {"  Desk  ", "  Desk  ", false},
        {"", "Cam B", true},
    };
    CWizardVideoPanel& page = Open();
    CWizardVideoName& tab = *page.NameTabs()[1];
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.m_pszTyped);
        KwPlatformMessageBoxClearRecords();
        if (c.m_bRefused) {
            // The box is modal and needs an answer waiting for it. One is pushed only where a box
            // is expected, so none is left over for a later case.
            KwPlatformMessageBoxPushAnswer(IDOK);
        }
        ::SetDlgItemTextA(tab.m_hWnd, CWizardVideoName::kNameEdit, c.m_pszTyped);
        // Setting the text does not commit it; the name is checked and stored when the field loses
        // the focus.
        Command(tab.m_hWnd, CWizardVideoName::kNameEdit, EN_KILLFOCUS);
        EXPECT_EQ(tab.Name(), c.m_pszStored);
        // The profile reader drops blanks around a value, as Win32's does.
        const std::string stored = c.m_pszStored;
        // For "  Desk  " the tab keeps all the blanks while the file gives back "Desk", so the two
        // are compared separately.
        const size_t first = stored.find_first_not_of(' ');
        const std::string trimmed =
            first == std::string::npos ? "" : stored.substr(first, stored.find_last_not_of(' ') - first + 1);
        EXPECT_EQ(KwWizardReadString("Cam B", "friendName", "?"), trimmed);
        const auto boxes = KwPlatformMessageBoxRecords();
        // Stops the test here if the count is wrong, because boxes[0] is read next.
        ASSERT_EQ(boxes.size(), c.m_bRefused ? 1u : 0u);
        if (c.m_bRefused) {
            EXPECT_EQ(boxes[0].m_text, KwMeetCoreString(3519));
            EXPECT_EQ(boxes[0].m_caption, KwMeetCoreString(3518));
        }
    }
    tab.OptionCancel();
    EXPECT_EQ(Crudini("Cam B", "friendName"), "Cam B");
}

TEST_F(WizardCameraTabsTest, ThePictureTabHandsTheEngineItsValuesAndCancelsInTheFileOnly)
{
    CWizardVideoPanel& page = Open();
    CWizardVideoProperty& tab = *page.PropertyTabs()[0];
    // Moves a slider and sends the tab the message it expects from its track bars, as TBM_SETPOS
    // alone tells the parent nothing. Returns the engine calls that this one move caused.
    auto slide = [&](int aControl, int aPosition) {
        ::SendDlgItemMessageA(tab.m_hWnd, aControl, TBM_SETPOS, TRUE, aPosition);
        ::SendMessageA(tab.m_hWnd, CWizardVideoProperty::kTrackBarMessage, aControl, 0);
        return m_pVideo->Take();
    };
    // The file holds values centred on 0: sharpness is the position less 32, contrast less 16,
    // brightness less 255, so 510 is stored as 255. The engine gets the raw position for sharpness
    // and contrast, but the centred value for brightness.
    struct
    {
        int m_nControl, m_nPosition;
        const char* m_pszKey;
        const char* m_pszStored;
        const char* m_pszEngine;
    } const kCases[] = {
        {3828, 32, "Sharpness", "0", "SetCaptureProperty 0 5 0 1"}, // the middle: sharpness off
        {3828, 33, "Sharpness", "1", "SetCaptureProperty 0 5 33 1"},
        {3828, 31, "Sharpness", "-1", "SetCaptureProperty 0 5 31 1"},
        {3815, 0, "Contrast", "-16", "SetCaptureProperty 0 2 0 1"},
        {3814, 510, "Brightness", "255", "SetCaptureProperty 0 1 255 1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(std::string(c.m_pszKey) + " " + std::to_string(c.m_nPosition));
        EXPECT_EQ(slide(c.m_nControl, c.m_nPosition), std::vector<std::string>{c.m_pszEngine});
        EXPECT_EQ(Crudini("Cam A", c.m_pszKey), c.m_pszStored);
    }
    ::CheckDlgButton(tab.m_hWnd, 3964, BST_UNCHECKED);
    Command(tab.m_hWnd, 3964, BN_CLICKED);
    // Switching off sends the usual strength 16 with a last argument of 0, while the file stores 0
    // as the strength.
    EXPECT_EQ(m_pVideo->Take(), std::vector<std::string>{"SetCaptureProperty 0 0 16 0"});
    EXPECT_EQ(Crudini("Cam A", "NoiseReduction"), "0");
    tab.OptionCancel();
    EXPECT_TRUE(m_pVideo->Take().empty()) << "the cancel does not touch the engine";
    EXPECT_EQ(Crudini("Cam A", "Brightness"), "0");
    EXPECT_EQ(Crudini("Cam A", "NoiseReduction"), "16");
    ::SendMessageA(tab.m_hWnd, CPellamHoldButton::kHoldMessage, 1, reinterpret_cast<LPARAM>(tab.GetDlgItem(3974)));
    const std::vector<std::string> defaults = m_pVideo->Take();
    ASSERT_EQ(defaults.size(), 8u);
    EXPECT_EQ(defaults[0], "SetCaptureProperty 0 0 16 1");
    // Default sharpness is the middle position, so it is sent as 0, the same off value as in the
    // first slider case.
    EXPECT_EQ(defaults[5], "SetCaptureProperty 0 5 0 1");
    // Position 255 is a brightness of 0, which shows that the slider follows the defaults too.
    EXPECT_EQ(::SendDlgItemMessageA(tab.m_hWnd, 3814, TBM_GETPOS, 0, 0), 255);
}

TEST_F(WizardCameraTabsTest, TheParameterTabReadsItsSizeAndSendsEachChoice)
{
    KwWizardWriteInt("Cam A", "resolution", 3);
    KwWizardWriteInt("Cam A", "fps", 12);
    KwWizardWriteInt("Cam B", "resolution", 15); // outside the table: the default size
    KwWizardWriteInt("AVsetting", "VideoQuality", 1);
    CWizardVideoPanel& page = Open();
    CWizardVideoParam& tab = *page.ParamTabs()[0];
    EXPECT_EQ(::SendDlgItemMessageA(tab.m_hWnd, CWizardVideoParam::kSizeList, CB_GETCOUNT, 0, 0), 12);
    EXPECT_EQ(::SendDlgItemMessageA(tab.m_hWnd, CWizardVideoParam::kSizeList, CB_GETCURSEL, 0, 0), 3);
    EXPECT_EQ(tab.Record().width, 640);
    EXPECT_EQ(::SendDlgItemMessageA(tab.m_hWnd, CWizardVideoParam::kRateList, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(page.ParamTabs()[1]->Record().width, 320);
    Choose(tab.m_hWnd, CWizardVideoParam::kRateList, 1); // "10": 12 / 5 is already 2
    EXPECT_TRUE(m_pVideo->Take().empty());
    // Choosing the line already shown changes nothing, so the stored 12 is not rounded to the
    // line's 10.
    EXPECT_EQ(tab.Record().fps, 12);
    struct
    {
        int m_nPosition;
        const char* m_pszIndex;
        // The rate is the position times 131072, except that position 0 gives half a step, 65536:
        // 10 gives 1310720 and 3 gives 393216. The order of the rows matters, since the last rate
        // is still in force when the size changes below.
        const char* m_pszRate;
    } const kBands[] = {{0, "0", "65536"}, {10, "10", "1310720"}, {3, "3", "393216"}};
    for (const auto& b : kBands) {
        Choose(tab.m_hWnd, CWizardVideoParam::kBandList, b.m_nPosition);
        EXPECT_EQ(Crudini("Cam A", "netbandwidth"), b.m_pszIndex);
        EXPECT_EQ(Crudini("Cam A", "bitRate"), b.m_pszRate);
        const std::vector<std::string> calls = m_pVideo->Take();
        ASSERT_EQ(calls.size(), 1u);
        // Compares only the start of the call; what follows the bit rate is left open. A new
        // bandwidth updates the running encoder without stopping the capture.
        EXPECT_EQ(calls[0].rfind("UpdateEncoderParameter 0 0 640 480 12 " + std::string(b.m_pszRate), 0), 0u);
    }
    // A new size, unlike a new bandwidth, needs the capture stopped, given its parameters and
    // started again. It goes out with 12 frames and the 393216 chosen last.
    Choose(tab.m_hWnd, CWizardVideoParam::kSizeList, 1);
    EXPECT_EQ(m_pVideo->Take(),
              (std::vector<std::string>{"Stop 0 1", "SetCaptureParameter 0 0 320 240 12 393216 1", "StartPreview 0"}));
    EXPECT_EQ(Crudini("Cam A", "resolution"), "1");
    EXPECT_EQ(Crudini("Cam A", "width"), "320");
    tab.OptionCancel();
    EXPECT_EQ(m_pVideo->Take(), std::vector<std::string>{"Stop 0 1"}) << "the size changed on the current camera";
    EXPECT_EQ(Crudini("Cam A", "resolution"), "3");
    // No bandwidth was stored before opening, so 2 is the tab's default, written back by the
    // cancel.
    EXPECT_EQ(Crudini("Cam A", "netbandwidth"), "2");
}

TEST_F(WizardCameraTabsTest, CodecOneTakesItsSizeAndBandwidthFromTheMeetingSettings)
{
    KwWizardWriteInt("Cam A", "nCodecType", 1);
    KwWizardWriteString("AVsetting", "Hardwareresolution", "2"); // as the client core writes it
    CWizardVideoPanel& page = Open();
    CWizardVideoParam& tab = *page.ParamTabs()[0];
    Choose(tab.m_hWnd, CWizardVideoParam::kSizeList, 3);
    const std::vector<std::string> calls = m_pVideo->Take();
    ASSERT_EQ(calls.size(), 3u);
    // The second number is the codec. The size 352 x 288 comes from Hardwareresolution, whatever
    // the tab's own list shows.
    EXPECT_EQ(calls[1], "SetCaptureParameter 0 1 352 288 15 131072 0");
    ::CheckDlgButton(tab.m_hWnd, CWizardVideoParam::kVbrBox, BST_CHECKED);
    Command(tab.m_hWnd, CWizardVideoParam::kVbrBox, BN_CLICKED);
    m_pVideo->Take();
}

TEST_F(WizardCameraTabsTest, OnlyTheVariableBitRateChangedLeavesTheCaptureRunningOnCancel)
{
    CWizardVideoPanel& page = Open();
    CWizardVideoParam& tab = *page.ParamTabs()[0];
    ::CheckDlgButton(tab.m_hWnd, CWizardVideoParam::kVbrBox, BST_UNCHECKED);
    Command(tab.m_hWnd, CWizardVideoParam::kVbrBox, BN_CLICKED);
    m_pVideo->Take();
    tab.OptionCancel();
    // The cancel stops the capture only after a size change, as in the parameter test above. Here
    // it just puts the flag back in the file.
    EXPECT_TRUE(m_pVideo->Take().empty());
    EXPECT_EQ(Crudini("Cam A", "bVBRFlag"), "1");
}

class WizardPtzTabTest : public WizardCameraTabsTest
{
protected:
    WizardPtzTabTest()
    {
        KwPlatformSerialSetPortPath(1, m_Camera.Path().c_str());
        KwPlatformSerialSetPortPath(3, m_Camera3.Path().c_str());
    }
    ~WizardPtzTabTest() override
    {
        // Closed here and not left to the base fixture: the cameras are members of this class and
        // are gone before the base destructor runs.
        if (m_pPage && m_pPage->m_hWnd != nullptr) {
            m_pPage->DestroyWindow();
        }
        // The port paths outlast the fixture, and the terminals behind them are about to close.
        KwPlatformSerialSetPortPath(1, nullptr);
        KwPlatformSerialSetPortPath(3, nullptr);
    }
    // Asks the terminal itself for its speed, so the check does not rely on what the tab believes.
    // The output keeps stty's line end.
    std::string Stty(const std::string& aPath) { return KwTestRunCommand({"stty", "-F", aPath, "speed"}).output; }

    CKwTestFakeCamera m_Camera{false};
    CKwTestFakeCamera m_Camera3{false};
};

TEST_F(WizardPtzTabTest, HoldingAButtonSendsTheProtocolsFramesWithTheAddress)
{
    ASSERT_TRUE(m_Camera.Ok());
    KwWizardWriteInt("Cam A", "CloudAddress", 7);
    CWizardVideoPanel& page = Open();
    CWizardVideoCloud& tab = *page.CloudTabs()[0];
    EXPECT_EQ(::SendDlgItemMessageA(tab.m_hWnd, CWizardVideoCloud::kProtocolList, CB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(::SendDlgItemMessageA(tab.m_hWnd, CWizardVideoCloud::kBaudList, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(tab.Address(), 7);
    EXPECT_EQ(Stty(m_Camera.Path()), "9600\n");
    HWND up = tab.GetDlgItem(3850);
    ::SendMessageA(tab.m_hWnd, CPellamHoldButton::kHoldMessage, 1, reinterpret_cast<LPARAM>(up));
    const std::vector<uint8_t> held = m_Camera.WaitBytes(7);
    ASSERT_EQ(held.size(), 7u);
    EXPECT_EQ(held[0], 0xFF);
    EXPECT_EQ(held[1], 7) << "the address";
    EXPECT_EQ(held[3], 0x08) << "Pelco-D up";
    // Drops the movement frame, so that the next seven bytes are those sent on release.
    m_Camera.Clear();
    ::SendMessageA(tab.m_hWnd, CPellamHoldButton::kHoldMessage, 0, reinterpret_cast<LPARAM>(up));
    // Releasing the button sends a stop frame: no command or speed bits, and a last byte that is
    // the sum of the bytes after 0xFF, here just the address 7.
    EXPECT_EQ(m_Camera.WaitBytes(7), (std::vector<uint8_t>{0xFF, 7, 0, 0, 0, 0, 7}));
    ::SetDlgItemTextA(tab.m_hWnd, CWizardVideoCloud::kAddressEdit, "");
    Command(tab.m_hWnd, CWizardVideoCloud::kAddressEdit, EN_CHANGE);
    // An emptied address field is stored as 0, not as an empty value.
    EXPECT_EQ(Crudini("Cam A", "CloudAddress"), "0");
}

TEST_F(WizardPtzTabTest, ANewBaudRateReopensThePortAndCancelGoesBack)
{
    ASSERT_TRUE(m_Camera.Ok() && m_Camera3.Ok());
    CWizardVideoPanel& page = Open();
    CWizardVideoCloud& second = *page.CloudTabs()[1];
    Choose(second.m_hWnd, CWizardVideoCloud::kBaudList, 4); // on camera 1's tab
    EXPECT_EQ(Stty(m_Camera.Path()), "38400\n");
    EXPECT_EQ(Crudini("AVsetting", "BaudRate"), "4");
    Choose(second.m_hWnd, CWizardVideoCloud::kPortList, 2);
    Choose(second.m_hWnd, CWizardVideoCloud::kBaudList, 3);
    EXPECT_EQ(Stty(m_Camera3.Path()), "19200\n");
    EXPECT_EQ(Crudini("AVsetting", "CommIndex"), "2");
    // Both settings return to their values at opening, skipping the choices in between.
    page.Undo();
    EXPECT_EQ(Crudini("AVsetting", "CommIndex"), "0");
    EXPECT_EQ(Crudini("AVsetting", "BaudRate"), "2");
    EXPECT_EQ(Stty(m_Camera.Path()), "9600\n") << "camera 0's tab reopens port 1 as it was";
}

// Opening the page closes and reopens the ports; a baud change does again. Neither waits for the clock to move.
TEST_F(WizardPtzTabTest, ThePageOpensAndReopensItsPortsUnderTheManualClock)
{
    ASSERT_TRUE(m_Camera.Ok());
    // Held before Open, so that a wait on the program's clock while opening or reopening a port
    // would hang the test.
    CKwTestClockHeld clock;
    CWizardVideoPanel& page = Open();
    CWizardVideoCloud& second = *page.CloudTabs()[1];
    Choose(second.m_hWnd, CWizardVideoCloud::kBaudList, 4);
    EXPECT_EQ(Stty(m_Camera.Path()), "38400\n");
    // Destroyed by hand so that the ports close while the clock is still held; the fixture would
    // do it only after the clock has been released.
    page.DestroyWindow();
}

} // namespace
