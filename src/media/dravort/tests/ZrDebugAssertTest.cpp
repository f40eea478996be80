#include "ZrDebugAssert.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <string>
#include <thread>

#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMessageBox.h"
#include "KwUserMessageBox.h"
#include "ZrLog.h"

namespace {

std::string ProgramName()
{
    char path[300] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string full = path;
    return full.substr(full.find_last_of("\\/") + 1);
}

class ZrDebugAssertTest : public testing::Test
{
protected:
    void SetUp() override
    {
        testing::FLAGS_gtest_death_test_style = "threadsafe";
        KwPlatformMessageBoxClearScript();
        KwPlatformMessageBoxClearRecords();
    }
    void TearDown() override { KwPlatformMessageBoxSetObserver({}); }
};

TEST_F(ZrDebugAssertTest, AnswersOfTheBox)
{
    const std::string program = ProgramName();
    struct Case
    {
        const char* m_message;
        int m_answer;
        BOOL m_result;
        std::string m_text;
    } cases[] = {
        {nullptr, IDIGNORE, FALSE,
         "Assert Failure!\n\nProgram: " + program +
             "\nFile: C:\\src\\media\\ZrPixmap.cpp\nLine: 12\nExpression: width > 0\n\nPress Retry to debug!"},
        {"bad width", IDRETRY, TRUE,
         "Assert Failure!\n\nProgram: " + program +
             "\nFile: C:\\src\\media\\ZrPixmap.cpp\nLine: 12\nExpression: width > 0\nMsg: bad width\n\n"
             "Press Retry to debug!"},
        {"", IDIGNORE, FALSE,
         "Assert Failure!\n\nProgram: " + program +
             "\nFile: C:\\src\\media\\ZrPixmap.cpp\nLine: 12\nExpression: width > 0\nMsg: \n\nPress Retry to debug!"},
    };
    for (const Case& c : cases) {
        KwPlatformMessageBoxClearRecords();
        KwPlatformMessageBoxPushAnswer(c.m_answer);
        EXPECT_EQ(Zr_DebugAssert("C:\\src\\media\\ZrPixmap.cpp", 12, "width > 0", c.m_message), c.m_result);
        auto boxes = KwPlatformMessageBoxRecords();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].m_text, c.m_text);
        EXPECT_EQ(boxes[0].m_caption, "Debug Message");
        EXPECT_EQ(boxes[0].m_owner, nullptr);
        EXPECT_EQ(boxes[0].m_type, MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    }
}

TEST_F(ZrDebugAssertTest, AbortEndsTheProcessWithExitCode3)
{
    EXPECT_EXIT(
        {
            KwPlatformMessageBoxPushAnswer(IDABORT);
            Zr_DebugAssert("a.cpp", 1, "false", nullptr);
        },
        testing::ExitedWithCode(3), "");
}

TEST_F(ZrDebugAssertTest, OtherThreadsLogWhileTheBoxWaits)
{
    KwPlatformDebugCaptureStart();
    bool logged = false;
    KwPlatformMessageBoxSetObserver([&](const KwPlatformMessageBoxRecord&) {
        // Another thread writes a line while the box is up; it would wait for the answer if the box held the lock.
        auto other = std::async(std::launch::async, [] { ZR_LOG_WRITE_A(ZrLogLevelInfo, "meanwhile"); });
        logged = other.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        if (!logged)
            std::_Exit(99);
    });
    KwPlatformMessageBoxPushAnswer(IDIGNORE);
    EXPECT_FALSE(Zr_DebugAssert("a.cpp", 1, "x", "y"));
    EXPECT_TRUE(logged);
    KwPlatformDebugCaptureStop();
    EXPECT_NE(KwPlatformDebugCaptureTake().find("Info: meanwhile\r\n"), std::string::npos);
}

TEST_F(ZrDebugAssertTest, LongTextsAreCutAt2047)
{
    std::string message(5000, 'q');
    KwPlatformMessageBoxPushAnswer(IDIGNORE);
    Zr_DebugAssert("a.cpp", 1, "x", message.c_str());
    auto boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_text.size(), 2047u);
    EXPECT_EQ(boxes[0].m_text.back(), 'q');
}

TEST_F(ZrDebugAssertTest, TraceWritesAStatusLine)
{
    KwPlatformDebugCaptureStart();
    Zr_DebugTrace("frame %d of %s", 7, "camera");
    KwPlatformDebugCaptureStop();
    std::string line = KwPlatformDebugCaptureTake();
    EXPECT_NE(line.find("] Status: frame 7 of camera\r\n"), std::string::npos) << line;
    EXPECT_EQ(line.rfind("[", 0), 0u);
}

TEST_F(ZrDebugAssertTest, FatalErrorReportsAndEndsTheProcess)
{
    EXPECT_EXIT(
        {
            KwPlatformMessageBoxSetObserver([](const KwPlatformMessageBoxRecord& aBox) {
                std::string note = "box[" + aBox.m_caption + "|" + std::to_string(aBox.m_type) + "]\n";
                fputs(note.c_str(), stderr);
            });
            KwPlatformMessageBoxPushAnswer(IDOK);
            Zr_FatalError("src/ZrString.h", 77, "ZrString, Out of memory");
        },
        testing::KilledBySignal(SIGABRT),
        "FatalError in src/ZrString.h, line 77:\nZrString, Out of memory\n(.|\n)*box\\[FatalError\\|69648\\]");
}

} // namespace
