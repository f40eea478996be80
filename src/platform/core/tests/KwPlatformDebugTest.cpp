/*
 * Checks debug text output and the guarded memory read. Text from the narrow and wide calls goes
 * to one sink: between capture start and stop it is kept in memory as UTF-8, and an environment
 * variable can name a file that receives it. The capture is shared by the whole process, so a test
 * has to stop it and take the text to leave nothing for the next. The guarded read is tried
 * against a page without access rights, along both of its copying routes.
 */
#include "KwPlatformDebug.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

TEST(KwPlatformDebugTest, CaptureKeepsTextInCallOrder)
{
    KwPlatformDebugCaptureStart();
    OutputDebugStringA("narrow\r\n");
    OutputDebugStringA(nullptr);
    OutputDebugStringW(u"wide \u00e9\u20ac \U0001F600|");
    // A high surrogate with no low one after it can't be encoded, so U+FFFD, the bytes EF BF BD,
    // is expected in its place. The array needs its own terminating 0 because it is not a string
    // literal.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0};
    OutputDebugStringW(lone);
    OutputDebugString("!");
    KwPlatformDebugCaptureStop();
    OutputDebugStringA(""); // after the capture: not kept
    // The null text adds nothing to the result. The literal is split before "b!" because a hex
    // escape takes in every hex digit that follows, so "\xbdb" would be read as one character.
    // Taking the text also empties the capture, as the next check shows.
    EXPECT_EQ(KwPlatformDebugCaptureTake(), "narrow\r\nwide \xc3\xa9\xe2\x82\xac \xf0\x9f\x98\x80|a\xef\xbf\xbd"
                                            "b!");
    EXPECT_EQ(KwPlatformDebugCaptured(), "");
}

TEST(KwPlatformDebugTest, EnvironmentNamesAFileForTheOutput)
{
    // Read at the first text of the process; this test runs in a process of its own.
    char path[] = "/tmp/kwdebugoutXXXXXX";
    // mkstemp writes the chosen name into path, which is why path is an array and not a pointer to
    // a literal.
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    // The earlier content shows that the output is appended: a truncating open would lose "old".
    ASSERT_EQ(write(fd, "old\n", 4), 4);
    close(fd);
    setenv("KW_DEBUG_OUTPUT", path, 1);
    OutputDebugStringA("first\r\n");
    OutputDebugStringW(u"second\r\n");
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "old\nfirst\r\nsecond\r\n");
    unlink(path);
}

TEST(KwPlatformDebugTest, ConcurrentWritersNeverInterleaveWithinAText)
{
    KwPlatformDebugCaptureStart();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i) {
                // The tail is 50 copies of a letter tied to the thread, so thread 2 writes
                // "thread2-line0-" followed by 50 times 'c'. Text from another thread inside the
                // line would break that run or the prefix.
                std::string line = "thread" + std::to_string(t) + "-line" + std::to_string(i) + "-" +
                                   std::string(50, static_cast<char>('a' + t)) + "\n";
                OutputDebugStringA(line.c_str());
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    KwPlatformDebugCaptureStop();
    std::istringstream lines(KwPlatformDebugCaptureTake());
    std::set<std::string> seen;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_GE(line.size(), 50u);
        char fill = line.back();
        EXPECT_EQ(line.substr(line.size() - 50), std::string(50, fill)) << line;
        // Works the thread number back from the last letter: 'c' - 'a' is 2, so the line has to
        // start with "thread2".
        EXPECT_EQ(line.substr(0, 6) + line[6], "thread" + std::string(1, static_cast<char>('0' + (fill - 'a'))));
        seen.insert(line);
    }
    // 4 threads times 200 lines. As the lines are all different, a lost or damaged one makes the
    // set smaller or fails the checks above.
    EXPECT_EQ(seen.size(), 800u);
}

TEST(KwPlatformDebugTest, GuardedReadStopsAtTheFirstUnreadableByte)
{
    const long page = sysconf(_SC_PAGESIZE);
    char* region =
        static_cast<char*>(mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(region, MAP_FAILED);
    // The pattern changes from byte to byte, so a copy taken from a shifted position is noticed.
    for (long i = 0; i < page; ++i)
        region[i] = static_cast<char>(i);
    // The second page loses all access, which makes region + page the first unreadable byte for
    // each read that reaches it.
    ASSERT_EQ(mprotect(region + page, page, PROT_NONE), 0);

    struct Case
    {
        long m_offset;
        SIZE_T m_count;
        SIZE_T m_expected;
        // The third row starts 10 bytes before the boundary and asks for 40, so 10 arrive and the
        // read reports a fault. A count of 0 is no fault.
        bool m_bFault;
    } cases[] = {
        {0, 100, 100, false}, {page - 10, 10, 10, false}, {page - 10, 40, 10, true},
        {page, 5, 0, true},   {0, 0, 0, false},
    };
    // Both routes have to give the same count, bytes and fault record for each row.
    for (bool pipe : {false, true})
        for (const Case& c : cases) {
            KwPlatformReadGuardedUsePipe(pipe);
            // One byte more than the count, so the row that reads nothing still passes a real
            // buffer.
            std::vector<char> copy(c.m_count + 1, '#');
            EXCEPTION_RECORD fault{};
            // A marker value, which shows later whether the call wrote to the record.
            fault.ExceptionCode = 1;
            SIZE_T copied = KwPlatformReadGuarded(copy.data(), region + c.m_offset, c.m_count, &fault);
            EXPECT_EQ(copied, c.m_expected) << c.m_offset << "+" << c.m_count << (pipe ? " through a pipe" : "");
            for (SIZE_T i = 0; i < copied; ++i)
                ASSERT_EQ(copy[i], region[c.m_offset + i]);
            if (c.m_bFault) {
                EXPECT_EQ(fault.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
                EXPECT_EQ(fault.NumberParameters, 2u);
                EXPECT_EQ(fault.ExceptionInformation[0], 0u); // a read
                // The address reported is the byte that could not be read, not the start of the
                // request: both page - 10 and page lead to region + page.
                EXPECT_EQ(fault.ExceptionInformation[1], reinterpret_cast<ULONG_PTR>(region + page));
            } else {
                EXPECT_EQ(fault.ExceptionCode, 1u) << "a clean read leaves the record alone";
            }
        }
    // The route is a setting outside this test, so it is put back before the remaining reads.
    KwPlatformReadGuardedUsePipe(false);
    EXCEPTION_RECORD fault{};
    char byte = 0;
    EXPECT_EQ(KwPlatformReadGuarded(&byte, nullptr, 1, &fault), 0u);
    EXPECT_EQ(fault.ExceptionInformation[1], 0u);
    // The caller may leave out the record and learn of the fault from the count alone.
    EXPECT_EQ(KwPlatformReadGuarded(&byte, nullptr, 1, nullptr), 0u);
    munmap(region, 2 * page);
}

} // namespace
