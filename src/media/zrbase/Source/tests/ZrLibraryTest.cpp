/*
 * Checks the debug trace, the assert box and the shutdown of the library. Answers to message boxes
 * are queued before the call that shows them, and debug output is captured as text, so no test
 * waits for a user. The capture has to be stopped before its text is taken.
 */
#include "ZrLibrary.h"

#include <gtest/gtest.h>

#include <string>

#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"
#include "KwPlatformMessageBox.h"
#include "KwUserMessageBox.h"
#include "ZrCharset.h"

namespace {

TEST(ZrLibraryTest, TraceEndsEveryTextWithOneLineFeed)
{
    KwPlatformDebugCaptureStart();
    Zr_DebugTrace("value %d\n", 1);
    Zr_DebugTrace("value %s", "two");
    // An empty text still sends its line feed, hence the two at the end of the expected output.
    Zr_DebugTrace("");
    KwPlatformDebugCaptureStop();
    EXPECT_EQ(KwPlatformDebugCaptureTake(), "value 1\nvalue two\n\n");
}

TEST(ZrLibraryTest, AssertShowsTheProgramsFullPathAndTakesTheAnswer)
{
    char program[MAX_PATH + 1] = {};
    ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
    KwPlatformMessageBoxClearRecords();
    // Answers are used in the order they are pushed: Retry goes to the first assert, which returns
    // true, and Ignore to the second, which returns false.
    KwPlatformMessageBoxPushAnswer(IDRETRY);
    KwPlatformMessageBoxPushAnswer(IDIGNORE);
    KwPlatformDebugCaptureStart();
    EXPECT_TRUE(Zr_DebugAssert("src/x.cpp", 12, "a == b", ""));
    EXPECT_FALSE(Zr_DebugAssert("src/y.cpp", 13, "c", "why it matters"));
    KwPlatformDebugCaptureStop();
    EXPECT_EQ(KwPlatformDebugCaptureTake(), "why it matters\n"); // the empty message sent nothing
    std::vector<KwPlatformMessageBoxRecord> boxes = KwPlatformMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].m_text, std::string("Assert Failure!\n\nProgram: ") + program +
                                   "\nFile: src/x.cpp\nLine: 12\nExpression: a == b\n\nPress Retry to debug the "
                                   "application!");
    EXPECT_EQ(boxes[0].m_caption, "Debug Message");
    EXPECT_EQ(boxes[0].m_type, MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
}

TEST(ZrLibraryTest, AbortEndsTheProcessWithCodeThree)
{
    // The block runs in a child process, so exit code 3 ends only the child, and the answer pushed
    // there does not reach later tests.
    EXPECT_EXIT(
        {
            KwPlatformMessageBoxPushAnswer(IDABORT);
            Zr_DebugAssert("f.cpp", 1, "x", nullptr);
        },
        ::testing::ExitedWithCode(3), "");
}

TEST(ZrLibraryTest, TerminatingTwiceIsHarmlessAndConversionWorksAfterwards)
{
    EXPECT_TRUE(DllMain(nullptr, DLL_PROCESS_ATTACH, nullptr));
    char16_t out[8] = {};
    UINT source = 3;
    UINT room = 8;
    ASSERT_EQ(ZR_MBCHAR_TO_UTF16("abc", &source, out, &room), S_OK);
    Zr_TerminateLibrary();
    Zr_TerminateLibrary();
    // Both counts are set again because the call writes to them: room comes back as the number of
    // units written, 3 here, and is used as the length below.
    source = 3;
    room = 8;
    ASSERT_EQ(ZR_MBCHAR_TO_UTF16("xyz", &source, out, &room), S_OK);
    EXPECT_EQ(std::u16string(out, room), u"xyz");
}

} // namespace
