/*
 * Drives the meeting recorder's window through the library's exported functions and its button
 * handlers, then checks the controls, message boxes, logs and recorded files. A fake mirror driver
 * supplies the screen and a generated tone the meeting's sound. Time is moved by the tests
 * themselves, so seconds of recording and timeouts follow the test clock. Answers to pickers,
 * dialogs and message boxes are queued before the action that opens them, because these are modal
 * and the call would otherwise wait. The media tests decode the finished files with ffprobe and
 * ffmpeg.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "AsfRecorderDouble.h"
#include "CRecorderMainDlg.h"
#include "FakeMirrorDriver.h"
#include "KwPlatformFiles.h"
#include "KwPlatformThreads.h"
#include "KwTestClockHeld.h"
#include "KwTestFfprobe.h"
#include "KwTestLogProbe.h"
#include "KwTestSettle.h"
#include "KwTestTempDir.h"
#include "KwTestTool.h"
#include "KwTestWindowGolden.h"
#include "CRecorderOptionsDlg.h"
#include "KwControlsStandard.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "KwUserPickers.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "RecorderResources.h"

extern "C" {
// Declared here by hand with C linkage, so the linker does not notice a changed parameter list;
// keep these in step with the definitions.
DWORD_PTR VTNewInstance(HWND aParent, int aReserved);
void VTShowInstance(DWORD_PTR aRecorder, int aShow);
void VTDeleteInstance(DWORD_PTR aRecorder);
void VTPutConfInfo(DWORD_PTR aRecorder, const CRecorderConfInfo* aInfo);
}

using namespace VidRecorderTestKit;

namespace {

// Kept small so that recording and decoding whole frames stays quick. This is the fake driver's
// screen; the monitor size set in SetUp is separate.
constexpr int kScreenWidth = 160;
constexpr int kScreenHeight = 120;

// Each test gets a new dialog and a new scratch folder. The dialog is made through VTNewInstance
// and must be freed through VTDeleteInstance, while m_Dialog is only a second view of the same
// object.
class RecorderMainDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // At 1024 x 768 the recorder starts without its large-screen question, so the tests need
        // no answer for it.
        const RECT monitor = {0, 0, 1024, 768};
        KwPlatformSetMonitors(&monitor, 1);
        RegisterFakeMirrorDriver(kScreenWidth, kScreenHeight);
        m_Dir = KwTestMakeTempDir("kwrecorder");
        ASSERT_TRUE(KwTestIsScratchFolder(m_Dir));
        m_Handle = VTNewInstance(nullptr, 0);
        ASSERT_NE(m_Handle, 0u);
        // The handle is the interface's address, so the cast must go through IComponentRecorder,
        // as the library's own does.
        m_Dialog = static_cast<CRecorderMainDlg*>(reinterpret_cast<IComponentRecorder*>(m_Handle));
        CRecorderConfInfo info;
        info.confName = "Weekly: plan?";
        VTPutConfInfo(m_Handle, &info);
    }
    // The dialog goes first and pending work is settled while the fake driver still exists. The
    // scripts are cleared so that an unused answer cannot reach the next test, and the folder is
    // removed once nothing records into it.
    void TearDown() override
    {
        if (m_Handle != 0)
            VTDeleteInstance(m_Handle);
        KwTestSettle();
        UnregisterFakeMirrorDriver();
        KwPlatformMessageBoxClearScript();
        KwPlatformPickerClearScript();
        KwPlatformDialogClearSteps();
        KwTestRemoveTree(m_Dir);
    }

    // Records into the scratch folder under the name typed into the save dialog.
    void Record(const std::string& aTypedName)
    {
        // The answer must be waiting before the click, since the save picker opens inside
        // OnClickedRecord.
        KwPlatformPickerAnswer answer;
        answer.m_Kind = KW_PICKER_SAVE;
        answer.m_Paths = {m_Dir + "\\" + aTypedName};
        KwPlatformPickerPushAnswer(answer);
        m_Dialog->OnClickedRecord();
        KwTestSettle();
    }
    // Hands over 10 ms of a 440 Hz tone per 320-byte block, as the client core does, for aMs of the clock.
    void Run(int aMs)
    {
        // Each pass hands over ten blocks of 160 samples, 100 ms at 16000 a second, and then moves
        // the clock by the same 100 ms, so sound and time stay in step. A duration that is not a
        // multiple of 100 is rounded up: 250 runs 300 ms.
        for (int t = 0; t < aMs; t += 100) {
            for (int b = 0; b < 10; ++b) {
                short block[160];
                // m_Samples runs on across blocks and calls, so the tone has no jump in phase
                // where two blocks meet.
                for (short& s : block)
                    s = static_cast<short>(8000 * std::sin(2 * M_PI * 440 * (m_Samples++) / 16000.0));
                m_Dialog->PutAudioData(reinterpret_cast<const BYTE*>(block));
            }
            KwTestAdvance(100);
        }
    }
    // Sorted because a directory is listed in no set order. Files of one typed name differ only in
    // their time stamp, so they come out oldest first.
    std::vector<std::string> Files()
    {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(m_Dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The limit of 40 s lies above the 30 s a finish may wait for its queues. A failed ASSERT here
    // leaves only this helper, not the test that called it.
    void StopAndFinish()
    {
        m_Dialog->OnClickedStop();
        ASSERT_TRUE(KwTestAdvanceUntil([&] { return m_Dialog->IsRunning() == 0; }, "the recording's end", 40000));
    }

    CKwTestClockHeld m_Clock;
    std::string m_Dir;
    DWORD_PTR m_Handle = 0;
    CRecorderMainDlg* m_Dialog = nullptr;
    long m_Samples = 0;
};

TEST_F(RecorderMainDlgTest, TheIdleWindowOffersRecordAndOptions)
{
    VTShowInstance(m_Handle, 1);
    KwTestSettle();
    HWND wnd = m_Dialog->m_hWnd;
    EXPECT_TRUE(IsWindowVisible(wnd));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(wnd, KwRecorderRes::kRecordButton)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(wnd, KwRecorderRes::kStopButton)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(wnd, KwRecorderRes::kPauseButton)));
    EXPECT_TRUE(KwTestWindowMatchesGolden(wnd, "recorder-idle"));
    // The expected codec depends on the machine: the screen codec where it is available, otherwise
    // the general video codec.
    EXPECT_EQ(m_Dialog->GetCodec(), IsCodecAvailable(CODEC_MSS2) ? CODEC_MSS2 : CODEC_WMV2)
        << "without the screen codec, the one that works";
    VTShowInstance(m_Handle, 0);
    EXPECT_FALSE(IsWindowVisible(wnd));
}

// BuildFileName takes no time argument, so the stamp is read here first, and the names match only
// if both readings fall in the same second. The last case shows that an ending is removed only at
// the very end: notes.asf.txt keeps its inner .asf.
TEST_F(RecorderMainDlgTest, FileNamesLoseTheirSpacesAndEndingBeforeTheTimeIsAdded)
{
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char stamp[64];
    snprintf(stamp, sizeof(stamp), "(%04u-%02u-%02u %02u.%02u.%02u).asf", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
             t.wSecond);
    const std::u16string tail(stamp, stamp + strlen(stamp));
    struct Case
    {
        std::u16string m_Typed;
        std::u16string m_Want;
    };
    const Case cases[] = {{u"Weekly.asf", u"D:\\rec\\Weekly"},
                          {u"  Weekly  ", u"D:\\rec\\Weekly"},
                          {u" Weekly.ASF ", u"D:\\rec\\Weekly"},
                          {u"notes.asf.txt", u"D:\\rec\\notes.asf.txt"}};
    for (const Case& c : cases)
        EXPECT_EQ(CRecorderMainDlg::BuildFileName(u"D:\\rec\\", c.m_Typed), c.m_Want + tail);
}

TEST_F(RecorderMainDlgTest, OptionsOfferTheCodecsThatWorkAndFifteenRatesDownToOne)
{
    struct Case
    {
        const char* m_What;
        int m_Position; // -1 leaves the selection as it opened
        int m_Button;
        int m_Rate;
        int m_OpenedAt;
    };
    // The cases build on each other. A rate is 15 minus its position: the dialog first opens at
    // 10, which is 5 a second, and position 5 gives 10 a second. The cancelled choice of position
    // 0 would have been 15, yet the third case still opens at 5. Position 14 gives 1.
    const Case cases[] = {{"ten a second, video codec", 5, CRecorderOptionsDlg::kOk, 10, 10},
                          {"cancelled", 0, CRecorderOptionsDlg::kCancel, 10, 5},
                          {"one a second", 14, CRecorderOptionsDlg::kOk, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_What);
        // -2 is not a value LB_GETCURSEL returns, as its error is -1, so a dialog that never got
        // ready cannot pass for one without a selection.
        int openedAt = -2;
        int entries = 0;
        KwPlatformDialogSteps steps;
        // Runs while the dialog is open inside OnClickedOptions. It reads the selection before
        // changing it, and then the scripted button closes the dialog.
        steps.m_Ready = [&] {
            HWND dialog = KwPlatformModalDialog();
            openedAt = static_cast<int>(SendDlgItemMessageA(dialog, CRecorderOptionsDlg::kRates, LB_GETCURSEL, 0, 0));
            entries = static_cast<int>(SendDlgItemMessageA(dialog, CRecorderOptionsDlg::kRates, LB_GETCOUNT, 0, 0));
            EXPECT_EQ(IsWindowEnabled(GetDlgItem(dialog, CRecorderOptionsDlg::kScreenCodec)),
                      IsCodecAvailable(CODEC_MSS2) != 0);
            SendDlgItemMessageA(dialog, CRecorderOptionsDlg::kRates, LB_SETCURSEL, c.m_Position, 0);
            CheckRadioButton(dialog, CRecorderOptionsDlg::kScreenCodec, CRecorderOptionsDlg::kVideoCodec,
                             CRecorderOptionsDlg::kVideoCodec);
            return true;
        };
        steps.m_Button = c.m_Button;
        KwPlatformDialogPushSteps(steps);
        m_Dialog->OnClickedOptions();
        EXPECT_EQ(entries, 15);
        EXPECT_EQ(openedAt, c.m_OpenedAt);
        EXPECT_EQ(m_Dialog->GetFrameRate(), c.m_Rate);
    }
    EXPECT_EQ(m_Dialog->GetCodec(), CODEC_WMV2);
}

// What the window makes of the screen size and of a self recorder holding the module.
TEST_F(RecorderMainDlgTest, ALargeScreenAsksFirstAndTheSelfRecorderKeepsTheModule)
{
    const RECT large = {0, 0, 1280, 1024};
    KwPlatformSetMonitors(&large, 1);
    KwPlatformDialogSteps cancel;
    cancel.m_Button = KwRecorderRes::kLargeScreenCancel;
    KwPlatformDialogPushSteps(cancel);
    // Cancelling the question has to leave the recorder idle, with no save picker answered and
    // nothing started.
    m_Dialog->OnClickedRecord();
    ASSERT_EQ(KwPlatformDialogBoxRecords().size(), 1u);
    EXPECT_EQ(KwPlatformDialogBoxRecords()[0].m_Template, KwRecorderRes::kLargeScreenDialog);
    EXPECT_EQ(m_Dialog->IsRunning(), 0);

    const RECT quiet = {0, 0, 1024, 768};
    KwPlatformSetMonitors(&quiet, 1);
    // The test holds the mutex itself to play the self recorder, which keeps the same name while
    // it runs.
    HANDLE other = CreateMutexA(nullptr, TRUE, "Asf_Record_Module_InUse");
    ASSERT_NE(other, nullptr);
    KwPlatformMessageBoxPushAnswer(IDOK);
    m_Dialog->OnClickedRecord();
    // The count is still the one from the first attempt, so the second click asked no size
    // question and went on to the module check.
    EXPECT_EQ(KwPlatformDialogBoxRecords().size(), 1u) << "1024 x 768 asks nothing";
    const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "The self recorder is using the recording module. Close it first.");
    EXPECT_EQ(boxes[0].m_caption, "Meeting Recorder");
    EXPECT_EQ(m_Dialog->IsRunning(), 0);
    ReleaseMutex(other);
    CloseHandle(other);
}

TEST_F(RecorderMainDlgTest, ARecordingOfTheScreenAndTheMeetingsSoundIsAnAsfFile)
{
    KW_TEST_REQUIRE_TOOL("ffprobe");
    // A window of the meeting client: recorded; the rest of the screen is another's and shows the grid.
    WNDCLASSA cls{};
    cls.lpfnWndProc = DefWindowProcA;
    cls.lpszClassName = "KwRecorderTestClient";
    RegisterClassA(&cls);
    const RECT client = {20, 20, 100, 80};
    HWND own =
        CreateWindowExA(0, cls.lpszClassName, "client", WS_POPUP | WS_VISIBLE, client.left, client.top,
                        client.right - client.left, client.bottom - client.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(own, nullptr);
    Record("Weekly plan.asf");
    ASSERT_EQ(m_Dialog->IsRunning(), 1);
    // Used here only to learn when the picture has been worked out: the test waits until a point
    // outside the client window counts as not visible.
    IRecorderVideoSource* source = IRecorderVideoSource::Create(0, 1);
    // Reports the whole screen as changed, so the first pass covers every pixel and not just a
    // part.
    Driver().Report({0, 0, kScreenWidth, kScreenHeight});
    const POINT outside = {150, 110};
    ASSERT_TRUE(KwTestAdvanceUntil([&] { return source->IsPointVisible(&outside) == 0; }, "the first pass"));
    HWND wnd = m_Dialog->m_hWnd;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(wnd, KwRecorderRes::kRecordButton)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(wnd, KwRecorderRes::kStopButton)));
    const std::vector<KwPlatformPickerRecord> pickers = KwPlatformPickerRecords();
    ASSERT_EQ(pickers.size(), 1u);
    EXPECT_EQ(pickers[0].m_InitialFile, "Weekly plan.asf") << "the meeting's name without what a file name cannot hold";
    Run(3000);
    EXPECT_EQ(m_Dialog->GetSeconds(), 3);

    // A new screen size closes the file and goes on in another, named with the new time.
    Driver().SetScreen(128, 96, 32);
    // The recording goes on through the change without a new click: 3 s at the old size, then 2 s
    // at the new one, which must end up in two files.
    Driver().ScreenChanged();
    KwTestSettle();
    Run(2000);
    StopAndFinish();
    const std::vector<std::string> files = Files();
    ASSERT_EQ(files.size(), 2u);
    for (const std::string& f : files) {
        EXPECT_EQ(f.rfind("Weekly plan(", 0), 0u) << f;
        EXPECT_NE(f.find(").asf"), std::string::npos) << f;
    }
    // The first file in name order is the earlier one, so it must have the old screen size; the
    // sound is one channel at 16000 a second.
    auto info = KwTestFfprobe({"-show_streams", "-show_format", m_Dir + "/" + files[0]});
    EXPECT_EQ(info["streams.stream.0.codec_name"], m_Dialog->GetCodec() == CODEC_WMV2 ? "wmv2" : "mss2");
    EXPECT_EQ(info["streams.stream.0.width"], std::to_string(kScreenWidth));
    EXPECT_EQ(info["streams.stream.0.height"], std::to_string(kScreenHeight));
    EXPECT_EQ(info["streams.stream.1.codec_name"], "wmav2");
    EXPECT_EQ(info["streams.stream.1.sample_rate"], "16000");
    EXPECT_EQ(info["streams.stream.1.channels"], "1");
    // The duration may differ a little from 3 s, because the file holds whole frames and sound
    // blocks. The upper limit also shows that the 2 s after the size change did not go into this
    // file.
    const double seconds = std::atof(info["format.duration"].c_str());
    EXPECT_GT(seconds, 2.5) << "3 s recorded";
    EXPECT_LT(seconds, 3.6) << "3 s recorded";
    auto second = KwTestFfprobe({"-show_streams", m_Dir + "/" + files[1]});
    EXPECT_EQ(second["streams.stream.0.width"], "128");
    EXPECT_EQ(second["streams.stream.0.height"], "96");
    EXPECT_EQ(KwPlatformMessageBoxRecords().size(), 0u);
    KW_TEST_REQUIRE_TOOL("ffmpeg");
    // The first file's last picture: the client's window as the screen showed it, the grid around it.
    const KwTestCommandResult raw = KwTestRunCommand(
        {"ffmpeg", "-v", "error", "-i", m_Dir + "/" + files[0], "-f", "rawvideo", "-pix_fmt", "bgra", "-"});
    // Four bytes a pixel make 160 x 120 x 4 = 76800 bytes a frame. The raw output is frames end to
    // end, so the last picture starts that far before its end.
    const size_t frame = static_cast<size_t>(kScreenWidth) * kScreenHeight * 4;
    ASSERT_GE(raw.output.size(), frame);
    const unsigned char* last = reinterpret_cast<const unsigned char*>(raw.output.data()) + raw.output.size() - frame;
    double error = 0;
    for (int y = 0; y < kScreenHeight; ++y)
        for (int x = 0; x < kScreenWidth; ++x) {
            // Inside the client window the driver's own pattern is expected. Elsewhere it is the
            // grid, lighter on every tenth row and column: (30, 5) is a grid pixel, (5, 5) is not.
            uint32_t want;
            if (x >= client.left && x < client.right && y >= client.top && y < client.bottom)
                want = CFakeMirrorDriver::Pixel32(x, y, 0);
            else
                want = y % 10 == 0 || x % 10 == 0 ? 0x646496u : 0x323264u;
            // In bgra the first byte is blue, which is the lowest byte of the expected value, so
            // byte c matches a shift of 8 * c. The fourth byte, alpha, is left out.
            for (int c = 0; c < 3; ++c) {
                const double d = double(last[(y * kScreenWidth + x) * 4 + c]) - double((want >> (8 * c)) & 0xFF);
                error += d * d;
            }
        }
    // The codec is lossy, so the pictures are compared by average error. 30 dB allows a mean
    // squared error of about 65, or roughly 8 steps of 255 per colour value.
    const double psnr = 10 * std::log10(255.0 * 255.0 / (error / (kScreenWidth * kScreenHeight * 3)));
    EXPECT_GT(psnr, 30.0) << "dB";
    DestroyWindow(own);
    // Decodes each file to its end and throws the output away; -xerror turns a decoding error into
    // a failing exit status.
    for (const std::string& f : files)
        EXPECT_EQ(
            KwTestRunCommand({"ffmpeg", "-v", "error", "-xerror", "-i", m_Dir + "/" + f, "-f", "null", "-"}).status, 0)
            << f;
}

// The disk fills up only after a second of recording, so it is the running recording that fails
// and not its start. Nobody presses Stop: the window has to notice by itself, say so once and
// offer Record again.
TEST_F(RecorderMainDlgTest, AFileThatCannotBeWrittenEndsTheRecordingAndSaysSo)
{
    Record("Full disk");
    ASSERT_EQ(m_Dialog->IsRunning(), 1);
    Run(1000);
    KwPlatformSetDiskFreeSpace(m_Dir.c_str(), 0);
    KwPlatformMessageBoxPushAnswer(IDOK);
    ASSERT_TRUE(KwTestAdvanceUntil([&] { return m_Dialog->IsRunning() == 0; }, "the recording's end", 20000));
    KwPlatformSetDiskFreeSpace(m_Dir.c_str(), -1);
    const std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text, "Recording failed and was stopped.");
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(m_Dialog->m_hWnd, KwRecorderRes::kRecordButton)));
}

TEST_F(RecorderMainDlgTest, AFullVideoQueuePausesTheRecordingUntilASecondLater)
{
    // Installed before Record, so that the recorder made for this recording is the double and its
    // queue can be set. The log probe likewise starts before the messages it counts.
    CAsfRecorderDouble::CInstalled recorders;
    CKwTestLogProbe log;
    Record("Queued");
    ASSERT_EQ(m_Dialog->IsRunning(), 1);
    // Eleven seconds of frames at 5 a second: above the ten the recorder may fall behind.
    CAsfRecorderDouble::SetRemain(4, 55);
    Run(2000);
    EXPECT_TRUE(m_Dialog->IsPaused());
    EXPECT_EQ(log.CountContaining("CRecorderMainDlg::For Good Performace we Must stop Work Now"), 1u);
    // 50 frames at 5 a second are exactly ten seconds, which is no longer above the limit, so the
    // recording resumes.
    CAsfRecorderDouble::SetRemain(0, 50);
    Run(1000);
    EXPECT_FALSE(m_Dialog->IsPaused());
    EXPECT_EQ(log.CountContaining("CRecorderMainDlg::We ReStart Now!"), 1u);
    // Ten seconds behind is not above the limit.
    Run(4000);
    EXPECT_FALSE(m_Dialog->IsPaused());
    // The automatic pause and restart each reached the recorder once. Taking the list also empties
    // it, so the next check sees only the pause made by hand.
    EXPECT_EQ(CAsfRecorderDouble::TakePauses(), (std::vector<int>{1, 0}));
    // Paused by hand, the recording waits for the hand: the check does not look and nothing restarts it.
    CAsfRecorderDouble::SetRemain(0, 100);
    m_Dialog->OnClickedPause();
    Run(5000);
    EXPECT_TRUE(m_Dialog->IsPaused());
    EXPECT_EQ(CAsfRecorderDouble::TakePauses(), (std::vector<int>{1}));
    // The queues are emptied first so that the finish has nothing to wait for.
    CAsfRecorderDouble::SetRemain(0, 0);
    StopAndFinish();
}

// The wait goes on only while both amounts are above zero. With 3 and 4 that never changes, so the
// 30 s limit ends it; with either at 0 the first check, after one second, already finishes.
TEST_F(RecorderMainDlgTest, TheFinishWaitsWhileBothQueuesHoldSomethingForThirtySecondsAtMost)
{
    CAsfRecorderDouble::CInstalled recorders;
    const struct
    {
        DWORD audio;
        DWORD video;
        int seconds; // from the stop to the end
    } cases[] = {{3, 4, 30}, {0, 4, 1}, {3, 0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "audio " << c.audio << ", video " << c.video);
        // A new probe for each case, so the counts below do not include the messages of earlier
        // ones.
        CKwTestLogProbe log;
        Record("Draining");
        ASSERT_EQ(m_Dialog->IsRunning(), 1);
        Run(1000);
        CAsfRecorderDouble::SetRemain(c.audio, c.video);
        m_Dialog->OnClickedStop();
        int seconds = 0;
        // Moves a second at a time to count them. The bound of 40 keeps a finish that never comes
        // from looping forever and still shows up as a wrong count.
        while (m_Dialog->IsRunning() != 0 && seconds < 40) {
            KwTestAdvance(1000);
            ++seconds;
        }
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(log.CountContaining(", TimeLimit = 30, TimeNeed = " + std::to_string(c.seconds)), 1u);
        // One progress message for each second that did not end the wait: 29 for the full 30 s,
        // none when the first check finishes.
        EXPECT_EQ(log.CountContaining(", Time Spend = "), static_cast<size_t>(c.seconds - 1));
        // The amounts are shared by all doubles, so they are cleared before the next case starts
        // its own recording.
        CAsfRecorderDouble::SetRemain(0, 0);
    }
}

} // namespace
