// The report and feedback dialogs as a user meets them: how they look, what a missing text says, and what OK sends.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "Debug.h"
#include "DebugConfInfo.h"
#include "KwPlatformFiles.h"
#include "KwPlatformProcess.h"
#include "KwPlatformProfile.h"
#include "KwPlatformShell.h"
#include "KwPlatformTestPump.h"
#include "KwPlatformThreads.h"
#include "KwTestClockHeld.h"
#include "KwTestRecordingServer.h"
#include "KwTestTempDir.h"
#include "KwTestWindowGolden.h"
#include "KwGdiDc.h"
#include "KwGdiObjects.h"
#include "KwGdiRegions.h"
#include "KwControlsStandard.h"
#include "KwUserDialogs.h"
#include "KwUserInput.h"
#include "KwUserPaint.h"
#include "KwUserImages.h"
#include "KwUserMessageBox.h"
#include "KwUserSystem.h"
#include "KwUserWindows.h"
#include "internal/DebugText.h"

namespace {

// Holds what the tests share: empty step and answer queues at both ends, loaded texts, a held
// clock and a count of the processes started so far. The queues live outside the fixture, so a
// step left over would be taken by the next dialog.
class DiagnoseDialogsTest : public ::testing::Test
{
protected:
    DiagnoseDialogsTest()
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
        // Processes started by earlier tests may still be listed, so NothingStarted compares with
        // this count and not with zero.
        m_started = KwPlatformStartedProcesses().size();
        KwDebugLoadTexts();
    }
    ~DiagnoseDialogsTest() override
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        // Option 1, the service address, is set through a static call and outlives the fixture. It
        // is overwritten here so that a later test does not inherit the address of a server that
        // is gone.
        CDebug::SetOption(1, const_cast<char*>(""));
    }
    // A step that waits for the dialog to be open.
    static KwPlatformDialogSteps Step(std::map<int, std::u16string> aTyped, int aButton)
    {
        KwPlatformDialogSteps step;
        // Steps are queued before the call that opens the dialog, so this must stay false until a
        // modal dialog exists.
        step.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
        // Control ids mapped to the text typed into them: 1105 is the report's title box, 1106 the
        // text or comment box.
        step.m_Typed = std::move(aTyped);
        step.m_Button = aButton;
        return step;
    }
    // The service at a recording server, and a meeting's record for the requests.
    static void Serve(CKwTestRecordingServer& aServer, const char* aFolder)
    {
        // A failed ASSERT leaves only this function, so callers wrap Serve in
        // ASSERT_NO_FATAL_FAILURE to stop as well.
        ASSERT_NE(aServer.Start(KwTestMakeTempDir(aFolder), R"({"default": {"status": 200, "body": "ok"}})"), 0);
        std::string url = aServer.Url("");
        ASSERT_EQ(CDebug::SetOption(1, const_cast<char*>(url.c_str())), KW_DEBUG_OK);
        // The 7, 21 and 3 come back in the requests as userId=7, nodeId=21 and siteId=3; changing
        // them here means changing the expected strings of the tests that send.
        _TConInfo conf = {"88120001", "127.0.0.1:1089", "alice", "alice@example.org", "host", 7, 21, 3, 1, 0};
        ASSERT_EQ(CDebug::SetOption(0, &conf), KW_DEBUG_OK);
    }
    bool NothingStarted() const { return KwPlatformStartedProcesses().size() == m_started; }

    CKwTestClockHeld m_Clock;
    size_t m_started = 0;
};

} // namespace

TEST_F(DiagnoseDialogsTest, EachDialogLooksAsDrawnAndCancelSendsNothing)
{
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    CDebug::SetOption(2, mutex);
    const struct
    {
        const char* m_golden;
        unsigned m_template;
        void (*m_run)();
    } cases[] = {{"ReportDialog", 1100, &CDebug::SendReportToWebService},
                 {"FeedbackDialog", 1101, &CDebug::SendFeedBack}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_golden);
        // Stays empty when the step never saw a dialog, which keeps "not looked at" apart from
        // "looked at and different".
        std::optional<::testing::AssertionResult> looks;
        KwPlatformDialogSteps look;
        // Runs while m_run is still inside the modal dialog, so the result can leave only through
        // the captured reference. Both captures outlive the call, which ends within this
        // iteration.
        look.m_Ready = [&looks, &c] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr)
                return false;
            // RDW_UPDATENOW paints the dialog and its children before the call returns; otherwise
            // the comparison could meet a half-painted window.
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            looks = KwTestWindowMatchesGolden(dialog, c.m_golden);
            return true;
        };
        look.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(look);
        c.m_run();
        // Has to come before the dereference below, which is undefined for an empty optional.
        ASSERT_TRUE(looks.has_value());
        EXPECT_TRUE(*looks);
        std::vector<KwPlatformDialogBoxRecord> records = KwPlatformDialogBoxRecords();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().m_Template, c.m_template);
        EXPECT_EQ(records.back().m_Result, 0);
        EXPECT_TRUE(NothingStarted());
    }
    // A cancelled feedback leaves the client's one-instance mutex to it.
    int none = -1;
    // Starting from -1 shows that GetOption really wrote an answer: 0 while the mutex is still the
    // client's, 1 after feedback was sent.
    CDebug::GetOption(2, &none);
    EXPECT_EQ(none, 0);
    // Option 2 lets go of the handle before it is closed, so no later call works on a dead handle.
    CDebug::SetOption(2, nullptr);
    CloseHandle(mutex);
}

TEST_F(DiagnoseDialogsTest, AnEmptyTextIsNamedAndTheDialogStaysOpen)
{
    struct Case
    {
        const char16_t* m_title;
        const char16_t* m_text;
        // With both texts empty the title's complaint, 1116, is the one expected, so the title is
        // checked before the text and only one box appears.
        unsigned m_complaint;
    } cases[] = {{u"", u"no sound", 1116}, {u"Audio", u"", 1117}, {u"", u"", 1116}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_complaint);
        KwPlatformMessageBoxClearRecords();
        // The complaint is a modal box too; its answer must be queued beforehand, as nobody is
        // there to press OK.
        KwPlatformMessageBoxPushAnswer(IDOK);
        KwPlatformDialogPushSteps(Step({{1105, c.m_title}, {1106, c.m_text}}, IDOK));
        KwPlatformDialogPushSteps(Step({}, IDCANCEL)); // still open after the complaint
        CDebug::SendReportToWebService();
        // No step left over proves that the dialog was still there to take the Cancel after the
        // complaint.
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].m_text, KwDebugText(c.m_complaint));
        EXPECT_EQ(boxes[0].m_caption, KwDebugText(1113));
        EXPECT_EQ(KwPlatformDialogBoxRecords().back().m_Result, 0);
        EXPECT_TRUE(NothingStarted());
    }
}

TEST_F(DiagnoseDialogsTest, OkSendsBothTextsCutToTheirLimitsWithTheLogs)
{
    CKwTestRecordingServer server;
    ASSERT_NO_FATAL_FAILURE(Serve(server, "kwdiagdlgserver"));
    // One more character than each box holds.
    std::u16string title(40, u't');
    // 8 + 192 makes 200 characters. The request below holds "no+sound" and 191 x, so 199 are kept,
    // just as 39 of the title's 40 are.
    std::u16string text = u"no sound" + std::u16string(192, u'x');
    KwPlatformDialogPushSteps(Step({{1105, title}, {1106, text}}, IDOK));
    CDebug::SendReportToWebService();
    EXPECT_EQ(KwPlatformDialogBoxRecords().back().m_Result, IDOK);
    // Waits for the request to reach the server, so that the list read next is not empty merely
    // because it was read too early.
    ASSERT_TRUE(server.WaitForRequests(1));
    std::vector<CKwTestRecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    // Searching backwards from position 0 can match only at position 0, so this is a test of the
    // beginning. Whatever follows userName=alice is left open, and the target is printed on a
    // mismatch.
    EXPECT_EQ(requests[0].target.rfind("/KWInterface/report?title=" + std::string(39, 't') +
                                           "&confType=1&content=no+sound" + std::string(191, 'x') +
                                           "&siteId=3&confId=88120001&nodeId=21&userId=7&userName=alice",
                                       0),
              0u)
        << requests[0].target;
    // These four bytes are the signature of a ZIP archive's first local file header, so the body
    // is the packed logs.
    EXPECT_EQ(requests[0].body.compare(0, 4, "PK\x03\x04"), 0);
}

TEST_F(DiagnoseDialogsTest, FeedbackAboveThreeNeedsACommentAndSendsTheLogs)
{
    CKwTestRecordingServer server;
    ASSERT_NO_FATAL_FAILURE(Serve(server, "kwdiagfbdlgserver"));
    // Button 1107 gives rating 1 and 1112 gives rating 5. The ids do not run in step with the
    // ratings, since 1109 is the web page button, so a rating cannot be worked out from an id by
    // subtraction.
    struct Case
    {
        int m_radio; // 0: the rating the dialog starts with
        const char16_t* m_comment;
        bool m_complaint;
        const char* m_sent; // the start of the request's values
        bool m_logs;
    } cases[] = {
        {0, u"", false, "confType=1&rating=3&comment=&nodeId=21&ratingText=%E4%B8%80%E8%88%AC&", false},
        {1107, u"fine", false, "confType=1&rating=1&comment=fine&nodeId=21&ratingText=%E5%BE%88%E5%A5%BD&", false},
        {1112, u"no sound", true, "confType=1&rating=5&comment=no+sound&nodeId=21&ratingText=%E5%BE%88%E5%B7%AE&",
         true},
    };
    // One server takes the requests of all three cases, so the wait asks for the running total: 1,
    // 2, then 3.
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_sent);
        HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
        CDebug::SetOption(2, mutex);
        KwPlatformMessageBoxClearRecords();
        // The queue order is the order of the user's acts: rate, then OK without a comment, then
        // OK with one. For rating 5 that makes three steps, for the untouched rating just the
        // last.
        if (c.m_radio != 0) {
            // A click on the rating's own button, as the mouse gives it.
            KwPlatformDialogSteps rate;
            rate.m_Ready = [&c] {
                HWND dialog = KwPlatformModalDialog();
                if (dialog == nullptr)
                    return false;
                // BM_CLICK goes through the button's own click handling, so the other ratings are
                // cleared and the dialog is notified as with a real click.
                SendMessageA(GetDlgItem(dialog, c.m_radio), BM_CLICK, 0, 0);
                return true;
            };
            KwPlatformDialogPushSteps(rate);
        }
        if (c.m_complaint) {
            // Asked for a comment first: the dialog stays for it.
            KwPlatformMessageBoxPushAnswer(IDOK);
            KwPlatformDialogPushSteps(Step({}, IDOK));
        }
        KwPlatformDialogPushSteps(Step({{1106, c.m_comment}}, IDOK));
        CDebug::SendFeedBack();
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        EXPECT_EQ(KwPlatformDialogBoxRecords().back().m_Result, IDOK);
        std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
        // Rating 5 must complain exactly once, and ratings 3 and 1 not at all, even though rating
        // 3 goes out with an empty comment.
        ASSERT_EQ(boxes.size(), c.m_complaint ? 1u : 0u);
        if (c.m_complaint) {
            EXPECT_EQ(boxes[0].m_text, KwDebugText(1114));
        }
        // Sent: the client may start again at once.
        int none = -1;
        CDebug::GetOption(2, &none);
        EXPECT_EQ(none, 1);
        ASSERT_TRUE(server.WaitForRequests(++seen));
        const CKwTestRecordingServer::Request request = server.Requests().back();
        // Target and body are searched together, so the check holds whichever of them carries the
        // values.
        const std::string sent = request.target + " " + request.body;
        EXPECT_NE(sent.find(c.m_sent), std::string::npos) << sent;
        // Compares two truth values, so an archive sent with a low rating fails just as one
        // lacking from a high rating does.
        EXPECT_EQ(request.body.compare(0, 4, "PK\x03\x04") == 0, c.m_logs);
    }
}

TEST_F(DiagnoseDialogsTest, TheWebPageButtonOpensTheBrandedPageOrElseTheService)
{
    const std::string url = "http://127.0.0.1:9/service";
    ASSERT_EQ(CDebug::SetOption(1, const_cast<char*>(url.c_str())), KW_DEBUG_OK);
    // The branding folder beside the library, inside the build folder.
    const std::string folder = KwDebugFolderOf(KwDebugResourceModulePath()) + "Custom";
    const std::string ini = folder + "\\custom.ini";
    struct CCase
    {
        const char* m_pszName;
        const char* m_pszClickUrl; // null: no branding file
        std::string m_Opened;
    } const cases[] = {
        {"no branding file", nullptr, url},
        {"a branded page", "https://brand.example/welcome", "https://brand.example/welcome"},
        {"an empty click_url", "", url},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.m_pszName);
        // Each case begins without the file, whether the case before or an interrupted run left
        // one; the first case depends on that.
        DeleteFileA(ini.c_str());
        if (c.m_pszClickUrl != nullptr) {
            // Fails harmlessly when the folder already exists, as in the third case. A folder that
            // could not be made shows in the ASSERT on the next line.
            CreateDirectoryA(folder.c_str(), nullptr);
            ASSERT_TRUE(WritePrivateProfileStringA("Custom_Define", "click_url", c.m_pszClickUrl, ini.c_str()));
        }
        // While recording, the shell's calls are listed for the checks below, where one "open" is
        // expected with no process started.
        KwPlatformShellRecord(true);
        // The web page button leaves the dialog open, so a second step has to cancel it or
        // SendFeedBack would not return.
        KwPlatformDialogPushSteps(Step({}, 1109));
        KwPlatformDialogPushSteps(Step({}, IDCANCEL));
        CDebug::SendFeedBack();
        std::vector<CKwShellCall> calls = KwPlatformShellCalls();
        KwPlatformShellRecord(false);
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].m_Operation, "open");
        EXPECT_EQ(calls[0].m_File, c.m_Opened);
        EXPECT_TRUE(NothingStarted());
    }
    // RemoveDirectoryA takes only an empty folder, so the file goes first.
    DeleteFileA(ini.c_str());
    RemoveDirectoryA(folder.c_str());
}

namespace {

// A square icon file of aSize pixels, one 32-bit image.
void WriteDiagnoseIcon(const std::string& aPath, int aSize)
{
    // Four bytes a pixel: 48 * 48 * 4 = 9216 for a 48-pixel icon.
    const uint32_t pixels = static_cast<uint32_t>(aSize * aSize * 4);
    // One bit a pixel, each row padded to 32 bits: for 48 pixels (48 + 31) / 32 = 2 words, 8 bytes
    // a row, 384 bytes in all.
    const uint32_t mask = static_cast<uint32_t>((aSize + 31) / 32 * 4 * aSize);
    std::string bytes;
    // Writes the lowest aCount bytes of the value, least significant first, as the icon format
    // wants on every host.
    auto put = [&bytes](uint32_t aValue, int aCount) {
        for (int i = 0; i < aCount; ++i) {
            bytes.push_back(static_cast<char>((aValue >> (8 * i)) & 0xFF));
        }
    };
    // The icon directory: reserved 0, type 1 for an icon, one image.
    put(0, 2), put(1, 2), put(1, 2);
    put(static_cast<uint32_t>(aSize), 1), put(static_cast<uint32_t>(aSize), 1), put(0, 2), put(1, 2), put(32, 2);
    // The image's length and its offset. For 48 pixels the length is 40 + 9216 + 384 = 9640; the
    // offset 22 is the 6-byte directory plus one 16-byte entry.
    put(40 + pixels + mask, 4), put(22, 4);
    // The bitmap header gives twice the height, since it counts the colour rows and the mask rows
    // together: 96 for 48 pixels.
    put(40, 4), put(static_cast<uint32_t>(aSize), 4), put(static_cast<uint32_t>(aSize * 2), 4), put(1, 2);
    put(32, 2), put(0, 4), put(pixels + mask, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    for (uint32_t i = 0; i < pixels / 4; ++i) {
        // Lands in the file as C0 60 20 FF: blue, green, red, then full alpha.
        put(0xFF2060C0u, 4);
    }
    bytes.append(mask, '\0');
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // dialog loads it.
    std::ofstream(KwPlatformToNativePath(aPath.c_str()), std::ios::binary) << bytes;
}

} // namespace

TEST_F(DiagnoseDialogsTest, TheFeedbackDialogWearsTheBrandingIconOrElseItsOwn)
{
    const std::string folder = KwDebugFolderOf(KwDebugResourceModulePath()) + "Custom";
    const std::string file = folder + "\\MeetCore.ico";
    // The width read back tells which icon was used: 48 from the branding file, the system's size
    // without one.
    for (const int branded : {0, 48}) {
        SCOPED_TRACE(branded);
        DeleteFileA(file.c_str());
        if (branded != 0) {
            CreateDirectoryA(folder.c_str(), nullptr);
            WriteDiagnoseIcon(file, branded);
        }
        // Indexed by ICON_SMALL (0) and ICON_BIG (1); -1 stays where the dialog has no icon or it
        // cannot be read.
        int width[2] = {-1, -1};
        KwPlatformDialogSteps look;
        look.m_Ready = [&width] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr) {
                return false;
            }
            for (int which : {ICON_SMALL, ICON_BIG}) {
                auto icon = reinterpret_cast<HICON>(SendMessageA(dialog, WM_GETICON, which, 0));
                ICONINFO info{};
                if (icon != nullptr && GetIconInfo(icon, &info)) {
                    BITMAP bitmap{};
                    GetObjectA(info.hbmColor, sizeof(bitmap), &bitmap);
                    width[which] = bitmap.bmWidth;
                    // GetIconInfo makes new bitmaps that the caller must delete. The icon itself
                    // remains the dialog's and is left alone.
                    DeleteObject(info.hbmColor);
                    DeleteObject(info.hbmMask);
                }
            }
            return true;
        };
        look.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(look);
        CDebug::SendFeedBack();
        EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
        // The library's own icon comes at the system's icon size.
        const int expected = branded != 0 ? branded : GetSystemMetrics(SM_CXICON);
        EXPECT_EQ(width[ICON_BIG], expected);
        EXPECT_EQ(width[ICON_SMALL], expected);
    }
    DeleteFileA(file.c_str());
    RemoveDirectoryA(folder.c_str());
}

namespace {

// The top of a button's face, a point of no letter, as the button paints it now.
COLORREF FaceOf(HWND aButton)
{
    // Painted at once, since GetPixel would otherwise read the face from before the state changed.
    RedrawWindow(aButton, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    HDC dc = GetDC(aButton);
    COLORREF colour = GetPixel(dc, 4, 4);
    ReleaseDC(aButton, dc);
    return colour;
}

void MoveMouseTo(HWND aWindow, int aX, int aY)
{
    POINT p{aX, aY};
    // Injected mouse input takes screen coordinates, while callers think in those of the window.
    ClientToScreen(aWindow, &p);
    KwPlatformInjectMouse(KW_MOUSE_MOVE, p.x, p.y);
    // Lets the queued move be handled before the caller looks at the face or moves the clock.
    KwPlatformSettle({}, 2000);
}

} // namespace

TEST_F(DiagnoseDialogsTest, ImageButtonsTakeTheirBitmapsShapeAndStates)
{
    constexpr COLORREF kNormal = RGB(0xF9, 0xFB, 0xFF);
    constexpr COLORREF kActive = RGB(0xFF, 0xF8, 0xE5);
    constexpr COLORREF kDisabled = RGB(0xF1, 0xF1, 0xF1);
    const struct
    {
        int m_item;
        int m_width; // the normal bitmap's
    } buttons[] = {{IDOK, 68}, {IDCANCEL, 68}, {1109, 92}};
    bool looked = false;
    KwPlatformDialogSteps look;
    look.m_Ready = [&]() -> bool {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr)
            return false;
        looked = true;
        for (const auto& b : buttons) {
            SCOPED_TRACE(b.m_item);
            HWND button = GetDlgItem(dialog, b.m_item);
            RECT r{};
            GetWindowRect(button, &r);
            EXPECT_EQ(r.right - r.left, b.m_width);
            EXPECT_EQ(r.bottom - r.top, 24);
            // Shaped like the bitmap: its magenta corners are not the window's.
            HRGN shape = KwPlatformWindowRegion(button);
            // An ASSERT cannot stand here, because it returns nothing and this lambda returns
            // bool; hence EXPECT and the continue below.
            EXPECT_NE(shape, nullptr);
            if (shape == nullptr)
                continue;
            EXPECT_FALSE(PtInRegion(shape, 0, 0));
            // The last pixel of the bottom right corner: (67, 23) for the 68 by 24 buttons.
            EXPECT_FALSE(PtInRegion(shape, b.m_width - 1, 23));
            EXPECT_TRUE(PtInRegion(shape, 1, 1));
            EXPECT_TRUE(PtInRegion(shape, b.m_width / 2, 12));

            EXPECT_EQ(FaceOf(button), kNormal);
            // Hovering counts after 50 ms of rest; leaving gives the normal face back.
            MoveMouseTo(button, 10, 10);
            MoveMouseTo(button, 11, 10);
            KwPlatformClockAdvance(40);
            KwPlatformSettle({}, 2000);
            EXPECT_EQ(FaceOf(button), kNormal);
            // 40 + 20 = 60 ms of rest, past the 50; at 40 the face was still the normal one.
            KwPlatformClockAdvance(20);
            KwPlatformSettle({}, 2000);
            EXPECT_EQ(FaceOf(button), kActive);
            MoveMouseTo(dialog, 5, 5);
            EXPECT_EQ(FaceOf(button), kNormal);
            // The focus and a press show the active face too.
            SetFocus(button);
            EXPECT_EQ(FaceOf(button), kActive);
            // Takes the focus away again, so that the active face checked next can come only from
            // the press.
            SetFocus(GetDlgItem(dialog, 1106));
            // Shows the button as pressed without a click, so no command is sent and the dialog
            // stays open.
            SendMessageA(button, BM_SETSTATE, TRUE, 0);
            EXPECT_EQ(FaceOf(button), kActive);
            SendMessageA(button, BM_SETSTATE, FALSE, 0);
            EnableWindow(button, FALSE);
            EXPECT_EQ(FaceOf(button), kDisabled);
            // Enabled again, because the step ends by pressing IDCANCEL, one of the buttons tried
            // here.
            EnableWindow(button, TRUE);
        }
        return true;
    };
    look.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(look);
    CDebug::SendFeedBack();
    // The checks above run only inside the step; without this a dialog that never opened would
    // pass.
    EXPECT_TRUE(looked);
    EXPECT_EQ(KwPlatformDialogPendingSteps(), 0u);
}

TEST_F(DiagnoseDialogsTest, EnterOnAFocusedImageButtonIsThatButtonsCommand)
{
    const std::string url = "http://127.0.0.1:9/service";
    ASSERT_EQ(CDebug::SetOption(1, const_cast<char*>(url.c_str())), KW_DEBUG_OK);
    // A step that puts the focus on aItem and presses Enter there.
    auto enterOn = [](int aItem) {
        KwPlatformDialogSteps step;
        step.m_Ready = [aItem] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr)
                return false;
            SetFocus(GetDlgItem(dialog, aItem));
            return true;
        };
        // The step names keys and no button, so whatever closes the dialog or opens the page comes
        // from Enter.
        step.m_Keys = {VK_RETURN};
        return step;
    };
    struct
    {
        void (*m_run)();
        int m_item;
        size_t m_opened; // pages the shell was asked to open
    } const cases[] = {{&CDebug::SendFeedBack, 1109, 1},
                       {&CDebug::SendFeedBack, IDCANCEL, 0},
                       {&CDebug::SendReportToWebService, IDCANCEL, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.m_item);
        KwPlatformShellRecord(true);
        KwPlatformDialogPushSteps(enterOn(c.m_item));
        // The web page leaves the dialog open; Cancel's Enter closes it before this step.
        KwPlatformDialogPushSteps(Step({}, IDCANCEL));
        c.m_run();
        std::vector<CKwShellCall> calls = KwPlatformShellCalls();
        KwPlatformShellRecord(false);
        EXPECT_EQ(calls.size(), c.m_opened);
        EXPECT_EQ(KwPlatformDialogBoxRecords().back().m_Result, 0);
        // Closed by Cancel's own Enter, the dialog never took the second step, which stays for the next dialog.
        EXPECT_EQ(KwPlatformDialogPendingSteps(), c.m_item == IDCANCEL ? 1u : 0u);
        // Otherwise the Cancel left over would be first in the queue and close the next case's
        // dialog before its Enter.
        KwPlatformDialogClearSteps();
    }
}
