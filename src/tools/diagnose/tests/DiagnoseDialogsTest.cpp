// The report dialog as a user meets it: how it looks, what an empty text says, and what OK sends.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "Debug.h"
#include "DebugConfInfo.h"
#include "KwPlatformProcess.h"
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
    bool NothingStarted() const { return KwPlatformStartedProcesses().size() == m_started; }

    CKwTestClockHeld m_Clock;
    size_t m_started = 0;
};

} // namespace

TEST_F(DiagnoseDialogsTest, TheReportDialogLooksAsDrawnAndCancelSendsNothing)
{
    std::optional<::testing::AssertionResult> looks;
    KwPlatformDialogSteps look;
    look.m_Ready = [&looks] {
        HWND dialog = KwPlatformModalDialog();
        if (dialog == nullptr)
            return false;
        RedrawWindow(dialog, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
        looks = KwTestWindowMatchesGolden(dialog, "ReportDialog");
        return true;
    };
    look.m_Button = IDCANCEL;
    KwPlatformDialogPushSteps(look);
    CDebug::SendReportToWebService();
    ASSERT_TRUE(looks.has_value());
    EXPECT_TRUE(*looks);
    std::vector<KwPlatformDialogBoxRecord> records = KwPlatformDialogBoxRecords();
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().m_Template, 1100u);
    EXPECT_EQ(records.back().m_Result, 0);
    EXPECT_TRUE(NothingStarted());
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
    std::string serverFolder = KwTestMakeTempDir("kwdiagdlgserver");
    CKwTestRecordingServer server;
    ASSERT_NE(server.Start(serverFolder, R"({"default": {"status": 200, "body": "ok"}})"), 0);
    std::string url = server.Url("");
    ASSERT_EQ(CDebug::SetOption(1, const_cast<char*>(url.c_str())), KW_DEBUG_OK);
    _TConInfo conf = {"88120001", "127.0.0.1:1089", "alice", "alice@example.org", "host", 7, 21, 3, 1, 0};
    ASSERT_EQ(CDebug::SetOption(0, &conf), KW_DEBUG_OK);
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
