/*
 * Tests the ZrLog macros by comparing what they write with text built here. The fixture gives each
 * test a temporary folder, fixes the clock so that the time in the prefix is constant, and starts
 * capturing debugger output. A test then writes lines and fetches them from one of two places: the
 * debugger capture while no file is open, or the log file after ZR_CREATE_FILE_LOG. Prefix
 * rebuilds the expected start of a line, and SplitLines separates the output where single lines
 * matter. The log is shared by the whole process, so TearDown turns it off before the folder is
 * deleted.
 */
#include "ZrLog.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformDebug.h"
#include "KwPlatformFiles.h"
#include "KwPlatformThreads.h"
#include "KwTestTempDir.h"

namespace {

// 07 March 2026, 09:05:04.007
void FixedClock(SYSTEMTIME* aTime)
{
    *aTime = SYSTEMTIME{2026, 3, 6, 7, 9, 5, 4, 7};
}

// Rebuilds the start of a log line for FixedClock's time. The process and thread ids are those of
// the caller, so it matches lines logged by the thread that calls it and no others.
std::string Prefix(const char* aLevel)
{
    char text[128];
    std::snprintf(text, sizeof(text), "[03/07/2026 09:05:04.007 pid=%u tid=%u] %s: ", GetCurrentProcessId(),
                  GetCurrentThreadId(), aLevel);
    return text;
}

// Cuts the text at each CR LF and leaves the break out. For two lines of one character each, start
// moves from 0 to 3 to 6, which is the text size. A last piece without CR LF fails the check below
// and is not returned.
std::vector<std::string> SplitLines(const std::string& aText)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t at; (at = aText.find("\r\n", start)) != std::string::npos; start = at + 2)
        lines.push_back(aText.substr(start, at - start));
    EXPECT_EQ(start, aText.size()) << "every line ends with CR LF";
    return lines;
}

class ZrLogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("zrlogtest");
        ASSERT_FALSE(m_folder.empty());
        // The default dump folder is expected below this path, which keeps the test's files inside
        // the tree that TearDown removes.
        setenv("KW_LOCAL_APPDATA_DIR", (m_folder + "/appdata").c_str(), 1);
        ZrLog_SetClock(FixedClock);
        KwPlatformDebugCaptureStart();
    }
    void TearDown() override
    {
        KwPlatformDebugCaptureStop();
        ZR_DISABLE_LOG();
        EXPECT_TRUE(KwTestRemoveTree(m_folder));
    }
    std::string m_folder;
};

TEST_F(ZrLogTest, LinesBeforeAnyFileGoToTheDebugger)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "hello %d %s", 5, "there");
    EXPECT_EQ(KwPlatformDebugCaptureTake(), Prefix("Info") + "hello 5 there\r\n");
}

TEST_F(ZrLogTest, EveryLevelCarriesItsText)
{
    // Levels 0 to 4 have names. The neighbours of that range, -1 and 5, and the 7 beyond it must
    // all give NA.
    struct Case
    {
        int m_level;
        const char* m_text;
    } cases[] = {{0, "FatalError"}, {1, "Error"}, {2, "Warning"}, {3, "Status"},
                 {4, "Info"},       {7, "NA"},    {-1, "NA"},     {5, "NA"}};
    for (const Case& c : cases) {
        ZR_LOG_WRITE_A(c.m_level, "x");
        EXPECT_EQ(KwPlatformDebugCaptureTake(), Prefix(c.m_text) + "x\r\n") << c.m_level;
    }
}

TEST_F(ZrLogTest, FileLogHoldsTheExactBytes)
{
    struct Case
    {
        std::string m_path; // as the client names it
    } cases[] = {{m_folder + "/media.log"}, {KwPlatformFromNativePath(m_folder.c_str()) + "\\media2.log"}};
    for (const Case& c : cases) {
        ASSERT_TRUE(ZR_CREATE_FILE_LOG(c.m_path.c_str())) << c.m_path;
        ZR_LOG_WRITE_A(ZrLogLevelError, "first %s", "line");
        // In the wide call %s takes UTF-16 text and %hs takes 8-bit text. The euro sign is written
        // as the single byte 0x80, its Windows-1252 code, not as UTF-8.
        ZR_LOG_WRITE_W(ZrLogLevelWarning, u"wide %s %hs %d \u20ac", u"text", "narrow", 3);
        // The count of 12 ends after "counted text", so the comma and the rest are dropped.
        ZR_LOG_WRITE_STRING_A(ZrLogLevelStatus, "counted text, cut", 12);
        // -1 stands for text up to its terminator, while the 4 in the next call keeps just "coun".
        ZR_LOG_WRITE_STRING_W(ZrLogLevelInfo, u"terminated \u00e9", -1);
        ZR_LOG_WRITE_STRING_W(ZrLogLevelInfo, u"counted", 4);
        ZR_DISABLE_LOG();
        std::string native = KwPlatformToNativePath(c.m_path.c_str());
        EXPECT_EQ(KwTestReadFile(native), Prefix("Error") + "first line\r\n" + Prefix("Warning") +
                                              "wide text narrow 3 \x80\r\n" + Prefix("Status") + "counted text\r\n" +
                                              Prefix("Info") + "terminated \xe9\r\n" + Prefix("Info") + "coun\r\n");
        EXPECT_EQ(KwPlatformDebugCaptureTake(), "") << "nothing reaches the debugger while a file is open";
    }
}

TEST_F(ZrLogTest, OpeningAgainTruncatesAndTheFolderFollowsTheFile)
{
    std::string path = m_folder + "/media.log";
    ASSERT_TRUE(ZR_CREATE_FILE_LOG(path.c_str()));
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "old");
    char folder[300];
    ZrLog_GetDumpFolder(folder, sizeof(folder));
    EXPECT_EQ(std::string(folder), m_folder + "/");
    // Opened again with no ZR_DISABLE_LOG in between: the second open must replace the first and
    // empty the file, so "old" is gone.
    ASSERT_TRUE(ZR_CREATE_FILE_LOG(path.c_str()));
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "new");
    EXPECT_EQ(KwTestReadFile(path), Prefix("Info") + "new\r\n");
    struct stat st
    {};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(ZrLogTest, LogFileIsNotInheritedByChildPrograms)
{
    std::string path = m_folder + "/media.log";
    ASSERT_TRUE(ZR_CREATE_FILE_LOG(path.c_str()));
    int found = 0;
    // The test has no descriptor from the log, so it finds it by looking up where each number
    // below 1024 points in /proc.
    for (int fd = 0; fd < 1024; ++fd) {
        char link[64];
        char target[512] = {};
        std::snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
        // readlink adds no terminator; the zeroed array and the one byte held back provide it.
        // Numbers that are not open return -1 and are skipped.
        if (readlink(link, target, sizeof(target) - 1) <= 0 || path != target)
            continue;
        ++found;
        EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    }
    // Zero would mean that the loop checked nothing, so the count has to be tested too.
    EXPECT_EQ(found, 1);
}

TEST_F(ZrLogTest, UnwritablePathKeepsLoggingToTheDebugger)
{
    ASSERT_TRUE(ZR_CREATE_FILE_LOG((m_folder + "/media.log").c_str()));
    // The folder "missing" does not exist, so the open fails. The file opened just before is not
    // used any more: the next line goes to the debugger.
    EXPECT_FALSE(ZR_CREATE_FILE_LOG((m_folder + "/missing/media.log").c_str()));
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "still here");
    EXPECT_EQ(KwPlatformDebugCaptureTake(), Prefix("Info") + "still here\r\n");
    // The dump folder is then the per-user one, not the folder of the path that failed.
    char folder[300];
    ZrLog_GetDumpFolder(folder, sizeof(folder));
    EXPECT_EQ(std::string(folder), KwPlatformFromNativePath((m_folder + "/appdata").c_str()) + "\\dravort\\dumps\\");
    EXPECT_FALSE(ZR_CREATE_FILE_LOG(nullptr));
    EXPECT_FALSE(ZR_CREATE_FILE_LOG(""));
}

TEST_F(ZrLogTest, DisabledLogDropsTextButKeepsDumps)
{
    ZR_DISABLE_LOG();
    ZR_LOG_WRITE_A(ZrLogLevelError, "dropped");
    ZR_LOG_WRITE_W(ZrLogLevelError, u"dropped");
    ZR_LOG_WRITE_STRING_A(ZrLogLevelError, "dropped", 7);
    ZR_LOG_WRITE_STRING_W(ZrLogLevelError, u"dropped", -1);
    EXPECT_EQ(KwPlatformDebugCaptureTake(), "");
    const unsigned char bytes[2] = {0xAB, 0x01};
    // Binary dumps go out even with the log turned off: a header line, then the bytes.
    ZR_LOG_WRITE_B(ZrLogLevelInfo, bytes, 2);
    std::vector<std::string> lines = SplitLines(KwPlatformDebugCaptureTake());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "AB 01");
    // Opening a file turns text lines on again.
    ASSERT_TRUE(ZR_CREATE_FILE_LOG((m_folder + "/media.log").c_str()));
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "back");
    EXPECT_EQ(KwTestReadFile(m_folder + "/media.log"), Prefix("Info") + "back\r\n");
}

TEST_F(ZrLogTest, BinaryDumpsInLinesOf32Bytes)
{
    unsigned char bytes[70];
    // The values wrap past 255: index 13 gives 0xFB and index 14 gives 0x02, so high bytes and
    // leading zeros both occur.
    for (int i = 0; i < 70; ++i)
        bytes[i] = static_cast<unsigned char>(i * 7 + 0xA0);
    struct Case
    {
        int m_count;
        // Expected byte count of each line after the header. Zero and negative counts give the
        // header alone.
        std::vector<size_t> m_lineBytes;
    } cases[] = {{0, {}}, {1, {1}}, {32, {32}}, {33, {32, 1}}, {64, {32, 32}}, {70, {32, 32, 6}}, {-5, {}}};
    for (const Case& c : cases) {
        ZR_LOG_WRITE_B(ZrLogLevelWarning, bytes, c.m_count);
        std::vector<std::string> lines = SplitLines(KwPlatformDebugCaptureTake());
        ASSERT_EQ(lines.size(), c.m_lineBytes.size() + 1) << c.m_count;
        char header[128];
        std::snprintf(header, sizeof(header), "DUMP BINARY(0x%.8llx), LEN(%d):",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(bytes)), c.m_count);
        EXPECT_EQ(lines[0], Prefix("Warning") + header);
        size_t offset = 0;
        for (size_t i = 0; i < c.m_lineBytes.size(); ++i) {
            std::string expected;
            for (size_t b = 0; b < c.m_lineBytes[i]; ++b) {
                char pair[4];
                std::snprintf(pair, sizeof(pair), "%02X", bytes[offset + b]);
                expected += (b ? " " : "") + std::string(pair);
            }
            EXPECT_EQ(lines[i + 1], expected) << c.m_count << " line " << i;
            if (c.m_lineBytes[i] == 32) {
                // 32 pairs of digits and 31 spaces between them: 64 + 31 = 95.
                EXPECT_EQ(lines[i + 1].size(), 95u);
            }
            offset += c.m_lineBytes[i];
        }
    }
}

TEST_F(ZrLogTest, UnreadableDumpDataEndsWithAnExceptionLine)
{
    const long page = sysconf(_SC_PAGESIZE);
    // Both pages come from one mapping, so they are adjacent. Once the second loses its access, a
    // read across the border faults at a known address.
    char* region =
        static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    std::memset(region, 0x5A, page);
    ASSERT_EQ(mprotect(region + page, page, PROT_NONE), 0);
    // 40 bytes lie before the border. The first 32 make a full line. The next 8 are readable, but
    // their line would run into the second page, so the exception line takes its place. With the
    // header that makes three lines.
    ZR_LOG_WRITE_B(ZrLogLevelInfo, region + page - 40, 80);
    std::vector<std::string> lines = SplitLines(KwPlatformDebugCaptureTake());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1].size(), 95u);
    char tail[64];
    std::snprintf(tail, sizeof(tail), ", attempt to READ data at 0x%.8llx",
                  static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(region + page)));
    EXPECT_EQ(lines[2].rfind("dump binary catch the exception, code = EXCEPTION_ACCESS_VIOLATION, address = 0x", 0), 0u)
        << lines[2];
    EXPECT_NE(lines[2].find(tail), std::string::npos) << lines[2];
    // The log goes on afterwards.
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "after");
    EXPECT_EQ(KwPlatformDebugCaptureTake(), Prefix("Info") + "after\r\n");
    munmap(region, 2 * page);
}

TEST_F(ZrLogTest, LongMessagesAreCutAt2047)
{
    std::string big(5000, 'm');
    std::u16string wideBig(5000, u'w');
    const std::string prefix = Prefix("Info");
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "%s", big.c_str());
    // The limit of 2047 counts the prefix but not CR LF, which is still added after the cut.
    EXPECT_EQ(KwPlatformDebugCaptureTake(), prefix + std::string(2047 - prefix.size(), 'm') + "\r\n");
    // Converted wide text fills the 2048 bytes left after the prefix.
    ZR_LOG_WRITE_W(ZrLogLevelInfo, u"%s", wideBig.c_str());
    EXPECT_EQ(KwPlatformDebugCaptureTake(), prefix + std::string(2048 - prefix.size(), 'w') + "\r\n");
    ZR_LOG_WRITE_STRING_W(ZrLogLevelInfo, wideBig.c_str(), -1);
    EXPECT_EQ(KwPlatformDebugCaptureTake(), prefix + std::string(2048 - prefix.size(), 'w') + "\r\n");
    // Counted 8-bit text fills the whole 2048.
    ZR_LOG_WRITE_STRING_A(ZrLogLevelInfo, big.c_str(), 5000);
    EXPECT_EQ(KwPlatformDebugCaptureTake(), prefix + std::string(2048 - prefix.size(), 'm') + "\r\n");
    // Null text and a negative count give an empty message, not a dropped line. For the wide call
    // -1 means terminated text, so there the null pointer is what is tested.
    ZR_LOG_WRITE_STRING_A(ZrLogLevelInfo, nullptr, 5);
    ZR_LOG_WRITE_STRING_A(ZrLogLevelInfo, "abc", -3);
    ZR_LOG_WRITE_STRING_W(ZrLogLevelInfo, nullptr, -1);
    EXPECT_EQ(KwPlatformDebugCaptureTake(), prefix + "\r\n" + prefix + "\r\n" + prefix + "\r\n");
}

TEST_F(ZrLogTest, ApiErrorLinesNameTheFileOnly)
{
    struct Case
    {
        // The path may use backslashes, slashes or no folder at all; the log must keep the part
        // after the last separator.
        const char* m_path;
        const char* m_file;
    } cases[] = {
        {"C:\\src\\media\\zrbase\\Source\\ZrThread.cpp", "ZrThread.cpp"},
        {"/work/main/src/media/ZrSyncObject.cpp", "ZrSyncObject.cpp"},
        {"ZrFileStream.cpp", "ZrFileStream.cpp"},
    };
    for (const Case& c : cases) {
        ZR_DBGLOG_WRITE_API_ERROR_IMPL(c.m_path, 42, "ZrThread::Start", 5);
        std::string line = KwPlatformDebugCaptureTake();
        std::string head =
            Prefix("Error") + "In file " + c.m_file + " at line 42: \"ZrThread::Start\" failed with error 0x00000005 (";
        ASSERT_EQ(line.rfind(head, 0), 0u) << line;
        // The 4 is the length of the closing parenthesis, the full stop and CR LF. Without this
        // check the subtraction below could wrap around, as the sizes are unsigned.
        ASSERT_GE(line.size(), head.size() + 4);
        std::string text = line.substr(head.size(), line.size() - head.size() - 4);
        EXPECT_EQ(line.substr(line.size() - 4), ").\r\n");
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << "the system text ends without its line break";
        EXPECT_NE(text.back(), ' ');
    }
    // A code without a system text is still reported.
    ZR_DBGLOG_WRITE_API_ERROR_IMPL("a\\b.cpp", 1, "Call", 0x1234567);
    EXPECT_EQ(KwPlatformDebugCaptureTake(),
              Prefix("Error") + "In file b.cpp at line 1: \"Call\" failed with error 0x01234567 ((no text)).\r\n");
}

TEST_F(ZrLogTest, LinesOfManyThreadsNeverInterleave)
{
    std::string path = m_folder + "/threads.log";
    ASSERT_TRUE(ZR_CREATE_FILE_LOG(path.c_str()));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            unsigned char bytes[40];
            // A thread's dump holds one byte value throughout, so its two data lines can be
            // matched by their first pair.
            std::memset(bytes, t, sizeof(bytes));
            for (int i = 0; i < 100; ++i) {
                ZR_LOG_WRITE_A(ZrLogLevelInfo, "thread %d line %d %s", t, i, std::string(100, 'a' + t).c_str());
                if (i % 10 == 0)
                    ZR_LOG_WRITE_B(ZrLogLevelInfo, bytes, sizeof(bytes));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    ZR_DISABLE_LOG();
    std::vector<std::string> lines = SplitLines(KwTestReadFile(path));
    // 400 text lines, plus 40 dumps of three lines each, written at i = 0, 10 and so on up to 90:
    // 520 in all.
    ASSERT_EQ(lines.size(), 4u * 100 + 4u * 10 * 3);
    std::set<std::string> texts;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find("DUMP BINARY") != std::string::npos) {
            // A dump's lines stay together.
            ASSERT_LT(i + 2, lines.size());
            // 40 bytes split into 32 and 8: 95 characters, then 8 pairs and 7 spaces, which is 23.
            EXPECT_EQ(lines[i + 1].size(), 95u);
            EXPECT_EQ(lines[i + 2].size(), 23u);
            EXPECT_EQ(lines[i + 1].substr(0, 2), lines[i + 2].substr(0, 2));
            i += 2;
            continue;
        }
        size_t at = line.find("] Info: thread ");
        ASSERT_NE(at, std::string::npos) << line;
        char fill = line.back();
        EXPECT_EQ(line.substr(line.size() - 100), std::string(100, fill));
        // The text is kept without its time and ids. Thread and line number make it unique, so a
        // set of 400 shows that none is lost or doubled.
        texts.insert(line.substr(at));
    }
    EXPECT_EQ(texts.size(), 400u);
}

} // namespace
