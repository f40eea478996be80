// The report and feedback dialogs as a user meets them: how they look, what a missing text says, and what OK sends.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Debug.h"
#include "DebugConfInfo.h"
#include "KwPlatformFiles.h"
#include "KwPlatformProcess.h"
#include "KwPlatformProfile.h"
#include "KwPlatformShell.h"
#include "KwPlatformThreads.h"
#include "KwTestClockHeld.h"
#include "KwTestRecordingServer.h"
#include "KwTestTempDir.h"
#include "KwTestWindowGolden.h"
#include "KwUserDialogs.h"
#include "KwUserMessageBox.h"
#include "KwUserWindows.h"
#include "internal/DebugText.h"

namespace {

class DiagnoseDialogsTest : public ::testing::Test
{
protected:
    DiagnoseDialogsTest()
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
        m_started = KwPlatformStartedProcesses().size();
        KwDebugLoadTexts();
    }
    ~DiagnoseDialogsTest() override
    {
        KwPlatformDialogClearSteps();
        KwPlatformMessageBoxClearScript();
        CDebug::SetOption(1, const_cast<char*>(""));
    }
    // A step that waits for the dialog to be open.
    static KwPlatformDialogSteps Step(std::map<int, std::u16string> aTyped, int aButton)
    {
        KwPlatformDialogSteps step;
        step.m_Ready = [] { return KwPlatformModalDialog() != nullptr; };
        step.m_Typed = std::move(aTyped);
        step.m_Button = aButton;
        return step;
    }
    // The service at a recording server, and a meeting's record for the requests.
    static void Serve(CKwTestRecordingServer& aServer, const char* aFolder)
    {
        ASSERT_NE(aServer.Start(KwTestMakeTempDir(aFolder), R"({"default": {"status": 200, "body": "ok"}})"), 0);
        std::string url = aServer.Url("");
        ASSERT_EQ(CDebug::SetOption(1, const_cast<char*>(url.c_str())), KW_DEBUG_OK);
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
        std::optional<::testing::AssertionResult> looks;
        KwPlatformDialogSteps look;
        look.m_Ready = [&looks, &c] {
            HWND dialog = KwPlatformModalDialog();
            if (dialog == nullptr)
                return false;
            RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
            looks = KwTestWindowMatchesGolden(dialog, c.m_golden);
            return true;
        };
        look.m_Button = IDCANCEL;
        KwPlatformDialogPushSteps(look);
        c.m_run();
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
    CDebug::GetOption(2, &none);
    EXPECT_EQ(none, 0);
    CDebug::SetOption(2, nullptr);
    CloseHandle(mutex);
}

TEST_F(DiagnoseDialogsTest, AnEmptyTextIsNamedAndTheDialogStaysOpen)
{
    struct Case
    {
        const char16_t* m_title;
        const char16_t* m_text;
        unsigned m_complaint;
    } cases[] = {{u"", u"no sound", 1116}, {u"Audio", u"", 1117}, {u"", u"", 1116}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_complaint);
        KwPlatformMessageBoxClearRecords();
        KwPlatformMessageBoxPushAnswer(IDOK);
        KwPlatformDialogPushSteps(Step({{1105, c.m_title}, {1106, c.m_text}}, IDOK));
        KwPlatformDialogPushSteps(Step({}, IDCANCEL)); // still open after the complaint
        CDebug::SendReportToWebService();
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
    std::u16string text = u"no sound" + std::u16string(192, u'x');
    KwPlatformDialogPushSteps(Step({{1105, title}, {1106, text}}, IDOK));
    CDebug::SendReportToWebService();
    EXPECT_EQ(KwPlatformDialogBoxRecords().back().m_Result, IDOK);
    ASSERT_TRUE(server.WaitForRequests(1));
    std::vector<CKwTestRecordingServer::Request> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target.rfind("/KWInterface/report?title=" + std::string(39, 't') +
                                           "&confType=1&content=no+sound" + std::string(191, 'x') +
                                           "&siteId=3&confId=88120001&nodeId=21&userId=7&userName=alice",
                                       0),
              0u)
        << requests[0].target;
    EXPECT_EQ(requests[0].body.compare(0, 4, "PK\x03\x04"), 0);
}

TEST_F(DiagnoseDialogsTest, FeedbackAboveThreeNeedsACommentAndSendsTheLogs)
{
    CKwTestRecordingServer server;
    ASSERT_NO_FATAL_FAILURE(Serve(server, "kwdiagfbdlgserver"));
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
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_sent);
        HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
        CDebug::SetOption(2, mutex);
        KwPlatformMessageBoxClearRecords();
        if (c.m_radio != 0) {
            // A click on the rating's own button, as the mouse gives it.
            KwPlatformDialogSteps rate;
            rate.m_Ready = [&c] {
                HWND dialog = KwPlatformModalDialog();
                if (dialog == nullptr)
                    return false;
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
        const std::string sent = request.target + " " + request.body;
        EXPECT_NE(sent.find(c.m_sent), std::string::npos) << sent;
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
        DeleteFileA(ini.c_str());
        if (c.m_pszClickUrl != nullptr) {
            CreateDirectoryA(folder.c_str(), nullptr);
            ASSERT_TRUE(WritePrivateProfileStringA("Custom_Define", "click_url", c.m_pszClickUrl, ini.c_str()));
        }
        KwPlatformShellRecord(true);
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
    DeleteFileA(ini.c_str());
    RemoveDirectoryA(folder.c_str());
}
