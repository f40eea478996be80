/*
 * Drives the logging macros through a file in a fresh temporary directory and compares the bytes
 * that arrive there. A fixed clock makes the time stamp predictable, so expected lines can be
 * built with Prefix and compared exactly. The clock and the log destination are process-wide
 * state: SetUp installs the clock, a test opens the file itself, and TearDown undoes both.
 */
#include "ZrBaseLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

#include "KwPlatformDebug.h"
#include "KwPlatformThreads.h"
#include "KwTestTempDir.h"

namespace {

// SYSTEMTIME holds the day of the week third, before the day of the month, so this is March 9 and
// the 2 never shows in the stamp.
void FixedClock(SYSTEMTIME* aTime)
{
    *aTime = SYSTEMTIME{2026, 3, 2, 9, 7, 5, 4, 21};
}

std::string Prefix(const char* aLevel)
{
    // The ids are read at this call, so Prefix must run on the thread that wrote the line.
    return "[03/09/2026 07:05:04.021 pid=" + std::to_string(GetCurrentProcessId()) +
           " tid=" + std::to_string(GetCurrentThreadId()) + "] " + aLevel + ": ";
}

class ZrBaseLogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strDir = KwTestMakeTempDir("zrbaselog");
        ASSERT_FALSE(m_strDir.empty());
        m_strPath = m_strDir + "/media.log";
        ZrBaseLog_SetClock(FixedClock);
    }
    // GoogleTest runs this after a fatal failure too, so a failed test does not leave its clock or
    // file to the next one.
    void TearDown() override
    {
        ZR_DISABLE_LOG();
        ZrBaseLog_SetClock(nullptr);
        KwTestRemoveTree(m_strDir);
    }

    std::string m_strDir;
    std::string m_strPath;
};

TEST_F(ZrBaseLogTest, LinesOfAnyLengthEndWithLineFeedAlone)
{
    ASSERT_TRUE(ZR_CREATE_FILE_LOG(m_strPath.c_str()));
    std::string longText(5000, 'x');
    ZR_LOG_WRITE_A(2, "%s|%d", longText.c_str(), 7);
    // Wide text is written in the ANSI code page: U+00E9 becomes the byte E9 and, further down,
    // U+20AC becomes 80.
    ZR_LOG_WRITE_W(4, u"wide %s \u00e9", u"text");
    ZR_LOG_WRITE_STRING(3, ZrStringA("narrow string"));
    ZR_LOG_WRITE_STRING(1, ZrStringW(u"wide string \u20ac"));
    ZR_LOG_WRITE_A(9, "odd level");
    // The log is still open here, so a line must be readable as soon as its write returns.
    EXPECT_EQ(KwTestReadFile(m_strPath), Prefix("Warning") + longText + "|7\n" + Prefix("Info") + "wide text \xe9\n" +
                                             Prefix("Status") + "narrow string\n" + Prefix("Error") +
                                             "wide string \x80\n" + Prefix("NA") + "odd level\n");
}

TEST_F(ZrBaseLogTest, DumpsAndFailedCallsHaveTheirOwnLines)
{
    ASSERT_TRUE(ZR_CREATE_FILE_LOG(m_strPath.c_str()));
    unsigned char bytes[40];
    // The cast keeps the low byte: i = 37 gives 259, which is dumped as 03.
    for (int i = 0; i < 40; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    ZR_LOG_WRITE_B(3, bytes, 40);
    ZR_DBGLOG_WRITE_API_ERROR_IMPL("/src/media/ZrFile.cpp", 77, "ZrFile::Open CreateFileA", 2);
    ZR_DBGLOG_WRITE_API_ERROR_IMPL("ZrFile.cpp", 78, "ZrFile::Open", 0x7654321);
    std::string text = KwTestReadFile(m_strPath);
    char address[32];
    std::snprintf(address, sizeof(address), "0x%.8llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(bytes)));
    // A dump has one prefix for its whole block; the rows of 32 bytes and the end line carry none.
    std::string expected = Prefix("Status") + "DUMP BINARY(" + address + "), LEN(40):\n";
    expected += "00 07 0E 15 1C 23 2A 31 38 3F 46 4D 54 5B 62 69 70 77 7E 85 8C 93 9A A1 A8 AF B6 BD C4 CB D2 D9\n";
    expected += "E0 E7 EE F5 FC 03 0A 11\n";
    expected += "*******************************************END BINARY*******************************************\n";
    expected += Prefix("Error") +
                "In file ZrFile.cpp at line 77: 'ZrFile::Open CreateFileA' failed with error 0x00000002 (The system "
                "cannot find the file specified.).\n";
    expected +=
        Prefix("Error") + "In file ZrFile.cpp at line 78: 'ZrFile::Open' failed with error 0x07654321 ((no text)).\n";
    EXPECT_EQ(text, expected);
}

// Past 40 MiB the file is written again from its start and keeps its size.
TEST_F(ZrBaseLogTest, FileWrapsToItsStartOnceItsBoundIsPassed)
{
    ASSERT_TRUE(ZR_CREATE_FILE_LOG(m_strPath.c_str()));
    std::string filler(4000, 'f');
    const uint64_t bound = 41943040;
    uint64_t written = 0;
    const uint64_t lineLength = Prefix("Info").size() + filler.size() + 1;
    // Stops at the first total above the bound, so the last filler line may cross it and the next
    // write is the one that wraps.
    while (written <= bound) {
        ZR_LOG_WRITE_A(4, "%s", filler.c_str());
        written += lineLength;
    }
    struct stat info
    {};
    ASSERT_EQ(stat(m_strPath.c_str(), &info), 0);
    EXPECT_EQ(static_cast<uint64_t>(info.st_size), written);
    ZR_LOG_WRITE_A(1, "after the wrap");
    ASSERT_EQ(stat(m_strPath.c_str(), &info), 0);
    // An unchanged size shows that the old bytes are overwritten in place, not truncated.
    EXPECT_EQ(static_cast<uint64_t>(info.st_size), written);
    std::ifstream in(m_strPath, std::ios::binary);
    // 15 is the 14 characters of the message and its line feed.
    std::string head(Prefix("Error").size() + 15, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    EXPECT_EQ(head, Prefix("Error") + "after the wrap\n");
}

TEST_F(ZrBaseLogTest, WithoutAFileLinesGoToTheDebuggerOutput)
{
    KwPlatformDebugCaptureStart();
    ZR_LOG_WRITE_A(3, "before %d", 1);
    ASSERT_TRUE(ZR_CREATE_FILE_LOG(m_strPath.c_str()));
    ZR_LOG_WRITE_A(3, "in the file");
    EXPECT_TRUE(ZR_CREATE_FILE_LOG(nullptr) == FALSE); // a null path only closes
    ZR_LOG_WRITE_A(3, "after");
    EXPECT_FALSE(ZR_CREATE_FILE_LOG((m_strDir + "/missing/x.log").c_str()));
    ZR_LOG_WRITE_A(3, "still");
    KwPlatformDebugCaptureStop();
    // "in the file" is missing here because a line goes to one destination, not both; a failed
    // open falls back to the debugger as well.
    EXPECT_EQ(KwPlatformDebugCaptureTake(),
              Prefix("Status") + "before 1\n" + Prefix("Status") + "after\n" + Prefix("Status") + "still\n");
    EXPECT_EQ(KwTestReadFile(m_strPath), Prefix("Status") + "in the file\n");
}

} // namespace
