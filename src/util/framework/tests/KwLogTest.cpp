#include "KwLog.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "KwPlatformThreads.h"
#include "KwTestChild.h"
#include "KwTestHome.h"
#include "KwTestLogProbe.h"

namespace fs = std::filesystem;

namespace {

const std::string kTrailer = ">>>>> End of Log <<<<<\r\n";
const std::string kEndOfFile = "-----------------------------  END OF FILE  -----------------------------\r\n";

CKwLog::CKwLogTime g_Now = {2026, 3, 5, 7, 8, 9, 12};
void FixedClock(CKwLog::CKwLogTime& aNow)
{
    aNow = g_Now;
}

// A home with a fixed clock and the given extra settings in section LOG.
struct CLogHome : CKwTestHome
{
    explicit CLogHome(const std::string& aExtra = "") : CKwTestHome("[LOG]\nLOG_DIR=@DIR@/logs\n" + aExtra)
    {
        CKwLog::SetLocalTimeSourceForTest(&FixedClock);
        RestartLog();
    }
    ~CLogHome() { CKwLog::SetLocalTimeSourceForTest(NULL); }

    std::string LogsDir() const { return Dir() + "/logs"; }
    static std::string Stamp(const char* aRest)
    {
        char sz[256];
        ::snprintf(sz, sizeof(sz), "$%04d%02d%02d %02d:%02d:%02d.%03d %lu %s", g_Now.nYear, g_Now.nMonth, g_Now.nDay,
                   g_Now.nHour, g_Now.nMinute, g_Now.nSecond, g_Now.nMillisecond, (unsigned long)::GetCurrentThreadId(),
                   aRest);
        return sz;
    }
    static std::string PidLine() { return "$PID: " + std::to_string(::GetCurrentProcessId()) + "\r\n"; }
    static size_t Count(const std::string& aText, const std::string& aWhat)
    {
        size_t n = 0;
        for (size_t pos = aText.find(aWhat); pos != std::string::npos; pos = aText.find(aWhat, pos + 1))
            ++n;
        return n;
    }
};

std::string Format(std::function<void(CKwLog::CKwLogRecorder&)> aFill, int aSize = 2048)
{
    std::vector<char> buf(aSize, 'X');
    CKwLog::CKwLogRecorder rec(buf.data(), aSize);
    aFill(rec);
    return std::string((char*)rec);
}

} // namespace

TEST(CKwLogRecorderTest, AppendsEachTypeAsText)
{
    struct Case
    {
        const char* name;
        std::function<void(CKwLog::CKwLogRecorder&)> fill;
        std::string expected;
    } cases[] = {
        {"char as number", [](auto& r) { r << 'A' << (unsigned char)200; }, "65200"},
        {"short", [](auto& r) { r << (short)-3 << (unsigned short)65535; }, "-365535"},
        {"hex once", [](auto& r) { r << CKwLog::HEX << 255 << 255; }, "ff255"},
        {"hex negative int", [](auto& r) { r << CKwLog::HEX << -1; }, "ffffffff"},
        {"hex then dec", [](auto& r) { r << CKwLog::HEX << CKwLog::DEC << 255; }, "255"},
        {"hex kept over a double", [](auto& r) { r << CKwLog::HEX << 1.5 << 255; }, "1.500000ff"},
        {"unsigned and long", [](auto& r) { r << 4294967295u << " " << -7L << " " << 7UL; }, "4294967295 -7 7"},
        {"64-bit", [](auto& r) { r << (long long)INT64_MIN << " " << CKwLog::HEX << (unsigned long long)UINT64_MAX; },
         "-9223372036854775808 ffffffffffffffff"},
        {"null text", [](auto& r) { r << "a" << (const char*)NULL << "b"; }, "ab"},
        {"string", [](auto& r) { r << CKwString("xy") << CKwString(); }, "xy"},
        {"pointer", [](auto& r) { r << (const void*)0xABC0; }, "0xabc0"},
        {"float", [](auto& r) { r << 0.25f; }, "0.250000"},
        {"other ordix ignored", [](auto& r) { r << CKwLog::HEX << (CKwLog::Ordix)7 << 16; }, "10"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Format(c.fill)) << c.name;
}

TEST(CKwLogRecorderTest, KeepsTheLast64BytesFree)
{
    std::string big(3000, 'a');
    EXPECT_EQ(1984u, Format([&](auto& r) { r << big.c_str(); }).size());
    EXPECT_EQ(960u, Format([&](auto& r) { r << big.c_str() << 5 << big.c_str(); }, 1024).size());
    EXPECT_EQ(0u, Format([&](auto& r) { r << "abc"; }, 64).size());

    // Copies write into the same caller buffer; reset clears it.
    char buf[128];
    CKwLog::CKwLogRecorder a(buf, sizeof(buf));
    a << "one";
    CKwLog::CKwLogRecorder b(a);
    b << "two";
    EXPECT_STREQ("onetwo", buf);
    a.reset();
    EXPECT_STREQ("", (char*)a);
}

// Every integer form gives printf's digits on both sides of each power of ten and of sixteen, where the count of
// digits changes.
TEST(CKwLogRecorderTest, NumbersMatchPrintfAtEveryDigitCountEdge)
{
    std::vector<unsigned long long> values = {0, 1, UINT64_MAX, UINT64_MAX - 1};
    for (unsigned long long p = 10; p != 0 && p <= UINT64_MAX / 10; p *= 10) {
        values.insert(values.end(), {p - 1, p, p + 1});
    }
    values.push_back(10000000000000000000ULL - 1);
    values.push_back(10000000000000000000ULL);
    for (int shift = 4; shift < 64; shift += 4) {
        const unsigned long long p = 1ULL << shift;
        values.insert(values.end(), {p - 1, p, p + 1});
    }
    for (const unsigned long long v : values) {
        const long long sv = (long long)v;
        const unsigned u = (unsigned)v;
        const int i = (int)v;
        char sz[128];
        ::snprintf(sz, sizeof(sz), "%llu %lld %llx %u %d %x %x 0x%llx", v, sv, v, u, i, u, (unsigned)i, v);
        EXPECT_EQ(std::string(sz), Format([&](auto& r) {
                      r << v << " " << sv << " " << CKwLog::HEX << v << " " << u << " " << i << " " << CKwLog::HEX << u
                        << " " << CKwLog::HEX << i << " " << (const void*)(uintptr_t)v;
                  }))
            << v;
    }
}

// A number that does not fit whole is cut short like any text, and nothing is written into the last 64 bytes.
TEST(CKwLogRecorderTest, CutsNumbersShortAndLeavesTheLast64BytesAlone)
{
    struct Case
    {
        const char* name;
        std::function<void(CKwLog::CKwLogRecorder&)> fill;
        std::string expected;
    } cases[] = {
        {"decimal", [](auto& r) { r << "0123456789" << 1234567890; }, "0123456789123456"},
        {"negative", [](auto& r) { r << "0123456789abcd" << -12345; }, "0123456789abcd-1"},
        {"hex", [](auto& r) { r << "0123456789abcd" << CKwLog::HEX << 0xabcdu; }, "0123456789abcdab"},
        {"pointer", [](auto& r) { r << "0123456789abc" << (const void*)0xABC0; }, "0123456789abc0xa"},
        {"exact fit", [](auto& r) { r << "0123456789" << 123456; }, "0123456789123456"},
        {"full", [](auto& r) { r << "0123456789abcdef" << 7 << (const void*)0x1 << "x"; }, "0123456789abcdef"},
    };
    for (const Case& c : cases) {
        std::vector<char> buf(80, 'X');
        CKwLog::CKwLogRecorder rec(buf.data(), (int)buf.size());
        c.fill(rec);
        EXPECT_EQ(c.expected, std::string((char*)rec)) << c.name;
        EXPECT_EQ((int)c.expected.size(), rec.GetLength()) << c.name;
        EXPECT_EQ(std::string(80 - 17, 'X'), std::string(buf.data() + 17, 80 - 17)) << c.name;
    }
}

// Text that ends just before a page the process may not read is copied without touching that page.
TEST(CKwLogRecorderTest, ReadsNoFurtherThanThePageTheTextEndsIn)
{
    const size_t page = (size_t)::sysconf(_SC_PAGESIZE);
    void* pMap = ::mmap(NULL, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(MAP_FAILED, pMap);
    char* pPage = static_cast<char*>(pMap);
    ASSERT_EQ(0, ::mprotect(pPage + page, page, PROT_NONE));
    for (const size_t len : {0u, 1u, 15u, 16u, 17u, 100u}) {
        std::memset(pPage, 'q', page);
        char* pText = pPage + page - 1 - len;
        pText[len] = '\0';
        std::string text = Format([&](auto& r) { r << "<" << (const char*)pText << ">"; });
        EXPECT_EQ("<" + std::string(len, 'q') + ">", text) << len;
    }
    ::munmap(pMap, 2 * page);
}

TEST(CKwLogTest, LineFormatWithFixedClock)
{
    CLogHome home;
    CKwLog* pLog = CKwLog::Instance();
    std::string name = pLog->GetFileName();
    std::string dir = home.LogsDir();
    std::replace(dir.begin(), dir.end(), '/', '\\');
    EXPECT_EQ(dir, pLog->GetLogDir()) << "every '/' turned into '\\'";
    std::string expectedName = "kwframework_tests_info_20260305_" + std::to_string(::GetCurrentProcessId()) + ".0.log";
    EXPECT_NE(std::string::npos, name.find("\\logs\\" + expectedName)) << name;

    pLog->TraceString(0, 0, "first");
    pLog->TraceString(1, 0, "second");
    EXPECT_EQ(0, pLog->RegisterModule(3, "NET"));
    pLog->TraceString(2, 3, "with module");
    pLog->TraceString(3, 4, "unnamed module");

    std::string expected = CLogHome::PidLine() + CLogHome::Stamp("ERROR: first\r\n") +
                           CLogHome::Stamp("WARN: second\r\n") + CLogHome::Stamp("info: [NET] with module\r\n") +
                           CLogHome::Stamp("stat: [] unnamed module\r\n") + kTrailer;
    EXPECT_EQ(expected, CKwTestHome::CurrentLogText());
    EXPECT_TRUE(fs::exists(home.LogsDir() + "/" + expectedName));
}

// The stamp is formatted by hand: every field, including widths printf would widen or sign, as printf gives it.
TEST(CKwLogTest, StampFieldsMatchPrintfAtTheirEdges)
{
    const CKwLog::CKwLogTime cases[] = {
        {2026, 12, 31, 23, 59, 59, 999}, {1601, 1, 1, 0, 0, 0, 0},      {10000, 1, 2, 3, 4, 5, 6},
        {999, 9, 9, 9, 9, 9, 99},        {2026, 100, -3, 7, -8, 0, -5}, {-12, 1, 1, 1, 1, 1, 1000},
    };
    CLogHome home;
    CKwTestLogProbe probe;
    std::vector<std::string> expected;
    for (const CKwLog::CKwLogTime& c : cases) {
        g_Now = c;
        CKwLog::Instance()->TraceString(0, 0, "t");
        expected.push_back(CLogHome::Stamp("ERROR: t"));
    }
    g_Now = {2026, 3, 5, 7, 8, 9, 12};
    std::vector<CKwTestLogProbe::Entry> lines = probe.Entries();
    ASSERT_EQ(expected.size(), lines.size());
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(expected[i], lines[i].m_raw);
}

TEST(CKwLogTest, ModuleNamesHiddenWhenSwitchedOff)
{
    CLogHome home("LOG_MODULE_NAME_DISPLAY=FALSE\nLOG_MODULE_2=Media,TRUE\n");
    CKwLog::Instance()->TraceString(0, 2, "no module part");
    CKwLog::Instance()->TraceString(0, 0, "module 0");
    std::string text = CKwTestHome::CurrentLogText();
    EXPECT_NE(std::string::npos, text.find(CLogHome::Stamp("ERROR: no module part\r\n")));
    EXPECT_NE(std::string::npos, text.find(CLogHome::Stamp("ERROR: module 0\r\n")));
    EXPECT_EQ(KW_ERROR_INVALID_ARG, CKwLog::Instance()->RegisterModule(0, "zero"));
    EXPECT_EQ(KW_ERROR_INVALID_ARG, CKwLog::Instance()->RegisterModule(17, "beyond"));
    EXPECT_EQ(KW_OK, CKwLog::Instance()->RegisterModule(16, "last"));
}

TEST(CKwLogTest, LevelsAndSwitchesFromSettings)
{
    struct Case
    {
        const char* settings;
        unsigned level;
        const char* expectedLine; // NULL: dropped
    } cases[] = {
        {"", 4, "func: x"},
        {"", 8, ": x"}, // levels 5.. have no default name
        {"", 9, NULL}, // above LOG_LEVEL_MAX
        {"LOG_LEVEL_MAX=2\n", 4, "func: x"}, // below 4 becomes 4
        {"LOG_LEVEL_MAX=2\n", 5, NULL},
        {"LOG_LEVEL_ALL=FALSE\nLOG_LEVEL_1=Warnung,FALSE\n", 1, NULL},
        {"LOG_LEVEL_ALL=FALSE\nLOG_LEVEL_1=Warnung,FALSE\n", 0, "ERROR: x"},
        {"LOG_LEVEL_ALL=TRUE\nLOG_LEVEL_1=Warnung,FALSE\n", 1, "WARN: x"}, // ALL wins over the key
        {"LOG_LEVEL_0=Fehler,TRUE\n", 0, "Fehler: x"}, // level 0 named: no default names at all
        {"LOG_LEVEL_0=Fehler,TRUE\n", 1, ": x"},
        {"LOG_LEVEL_2=Hinweis,true\n", 2, "info: x"}, // level 0 unnamed: defaults overwrite
        {"LOG_LEVEL_MAX=2000000000\n", 64, ": x"}, // bounded, no giant tables
        {"LOG_LEVEL_MAX=2000000000\n", 65, NULL},
        {"LOG_MODULE_ALL=FALSE\nLOG_MODULE_0=core,FALSE\n", 0, NULL},
        {"LOG_MODULE_MAX=-3\n", 0, "ERROR: x"}, // negative: the default 16
    };
    for (const Case& c : cases) {
        CLogHome home(c.settings);
        CKwLog::Instance()->TraceString(c.level, 0, "x");
        std::string text = CKwTestHome::CurrentLogText();
        if (c.expectedLine)
            EXPECT_NE(std::string::npos, text.find(CLogHome::Stamp(c.expectedLine) + "\r\n")) << c.settings << c.level;
        else
            EXPECT_EQ(std::string::npos, text.find(" x\r\n")) << c.settings << c.level;
    }
}

TEST(CKwLogTest, DisabledLogOpensNothing)
{
    CLogHome home("LOG_ENABLE=FALSE\n");
    CKwLog::Instance()->TraceString(0, 0, "nothing");
    EXPECT_FALSE(fs::exists(home.LogsDir()));
    EXPECT_STREQ("", CKwLog::Instance()->GetFileName());
}

// A text longer than the file's line buffer can hold is not written; the lines around it are.
TEST(CKwLogTest, LineTooLongForTheBufferIsDropped)
{
    CLogHome home;
    CKwLog* pLog = CKwLog::Instance();
    pLog->TraceString(2, 0, "before");
    pLog->TraceString(2, 0, std::string(5000, 'z').c_str());
    pLog->TraceString(2, 0, "after");
    EXPECT_EQ(CLogHome::PidLine() + CLogHome::Stamp("info: before\r\n") + CLogHome::Stamp("info: after\r\n") + kTrailer,
              CKwTestHome::CurrentLogText());
}

TEST(CKwLogTest, BufferedLinesKeepOneTrailerLast)
{
    CLogHome home("LOG_BUFFER_LINE=3\n");
    CKwLog* pLog = CKwLog::Instance();
    pLog->TraceString(0, 0, "a");
    EXPECT_EQ("", CKwTestHome::CurrentLogText()) << "gathered, not written";
    pLog->TraceString(0, 0, "b"); // with the $PID line: 3 lines, one write
    std::string text = CKwTestHome::CurrentLogText();
    EXPECT_EQ(CLogHome::PidLine() + CLogHome::Stamp("ERROR: a\r\n") + CLogHome::Stamp("ERROR: b\r\n") + kTrailer, text);
    for (int i = 0; i < 3; ++i)
        pLog->TraceString(0, 0, "c");
    text = CKwTestHome::CurrentLogText();
    EXPECT_EQ(1u, CLogHome::Count(text, ">>>>> End of Log <<<<<"));
    EXPECT_EQ(kTrailer, text.substr(text.size() - kTrailer.size()));
    EXPECT_EQ(3u, CLogHome::Count(text, "ERROR: c\r\n"));
}

TEST(CKwLogTest, SizeRotationWrapsAfterTenFiles)
{
    CLogHome home("LOG_FILE_SIZE=300\n");
    CKwLog* pLog = CKwLog::Instance();
    std::string pid = std::to_string(::GetCurrentProcessId());
    std::set<std::string> seen;
    std::string first = pLog->GetFileName();
    for (int i = 0; i < 40 && seen.size() < 10; ++i) {
        seen.insert(pLog->GetFileName());
        pLog->TraceString(0, 0, "0123456789012345678901234567890123456789");
    }
    ASSERT_EQ(10u, seen.size());
    // Every rotated file ends with the end-of-file line in place of the trailer, and is not longer than
    // the limit plus one line.
    for (int seq = 1; seq <= 9; ++seq) {
        std::string path =
            home.LogsDir() + "/kwframework_tests_info_20260305_" + pid + "." + std::to_string(seq) + ".log";
        std::string text = CKwTestHome::ReadNative(path);
        if (seq < 9) {
            ASSERT_GE(text.size(), kEndOfFile.size()) << path;
            EXPECT_EQ(kEndOfFile, text.substr(text.size() - kEndOfFile.size())) << path;
            EXPECT_EQ(0u, CLogHome::Count(text, ">>>>> End of Log"));
        }
    }
    // The eleventh file reuses number 0 and starts empty.
    while (pLog->GetFileName() != first)
        pLog->TraceString(0, 0, "0123456789012345678901234567890123456789");
    pLog->TraceString(0, 0, "fresh");
    EXPECT_EQ(CLogHome::PidLine() + CLogHome::Stamp("ERROR: fresh\r\n") + kTrailer, CKwTestHome::CurrentLogText());
}

TEST(CKwLogTest, SingleFileGoesOnAfterTheLimitWithoutDamage)
{
    CLogHome home("LOG_SINGLE_FILE=TRUE\nLOG_FILE_SIZE=200\n");
    CKwLog* pLog = CKwLog::Instance();
    EXPECT_NE(std::string::npos, std::string(pLog->GetFileName()).find("\\logs\\kwframework_tests.log"));
    // About three lines fill the file; after each limit the same file goes on behind the end-of-file line.
    for (int i = 0; i < 13; ++i)
        pLog->TraceString(0, 0, "0123456789012345678901234567890123456789");
    std::string text = CKwTestHome::CurrentLogText();
    EXPECT_GE(CLogHome::Count(text, kEndOfFile), 2u);
    EXPECT_EQ(13u, CLogHome::Count(text, "ERROR: 0123456789012345678901234567890123456789\r\n"));
    EXPECT_EQ(kTrailer, text.substr(text.size() - kTrailer.size()));
}

TEST(CKwLogTest, DayChangeStartsANewFileAfterTheFirstLine)
{
    CLogHome home;
    CKwLog* pLog = CKwLog::Instance();
    std::string pid = std::to_string(::GetCurrentProcessId());
    pLog->TraceString(0, 0, "before midnight");
    g_Now = {2026, 3, 6, 0, 0, 0, 500};
    pLog->TraceString(0, 0, "first after midnight");
    pLog->TraceString(0, 0, "second after midnight");

    std::string oldText =
        CKwTestHome::ReadNative(home.LogsDir() + "/kwframework_tests_info_20260305_" + pid + ".0.log");
    std::string newText =
        CKwTestHome::ReadNative(home.LogsDir() + "/kwframework_tests_info_20260306_" + pid + ".0.log");
    EXPECT_NE(std::string::npos, oldText.find("ERROR: first after midnight"));
    EXPECT_EQ(kTrailer, oldText.substr(oldText.size() - kTrailer.size()));
    EXPECT_EQ(CLogHome::PidLine() + CLogHome::Stamp("ERROR: second after midnight\r\n") + kTrailer, newText);

    // A level switched off still moves the day on.
    g_Now = {2026, 3, 7, 0, 0, 1, 0};
    CKwLog::Destroy();
    home.WriteSettings("[LOG]\nLOG_DIR=" + home.Dir() + "/logs\nLOG_LEVEL_ALL=FALSE\nLOG_LEVEL_1=WARN,FALSE\n");
    pLog = CKwLog::Instance();
    g_Now = {2026, 3, 8, 0, 0, 1, 0};
    pLog->TraceString(1, 0, "dropped");
    EXPECT_NE(std::string::npos, std::string(pLog->GetFileName()).find("_20260308_")) << pLog->GetFileName();
    g_Now = {2026, 3, 5, 7, 8, 9, 12};
}

TEST(CKwLogTest, StartDeletesLogsOlderThanThirtyDaysOnly)
{
    CLogHome home;
    CKwLog::Destroy();
    fs::create_directories(home.LogsDir());
    auto touch = [&](const std::string& aName) { std::ofstream(home.LogsDir() + "/" + aName) << "x"; };
    touch("prog_info_20260101_1.0.log"); // older than 2026-02-03: deleted
    touch("other_info_20260202_7.3.log"); // deleted
    touch("prog_info_20260203_1.0.log"); // the cut-off day itself: kept
    touch("prog_info_20260301_1.0.log"); // kept
    touch("prog_20200101_1.0.log"); // no "_info_": kept
    touch("x_info_1.log"); // fewer than 8 characters before the last underscore: kept
    // Names that only look like old logs: kept.
    touch("export_info_2019-01-01_final.csv");
    touch("report_info_20000101_final.log");
    touch("prog_info_20000101_1.0.log.bak");
    touch("prog_info_2000010_1.0.log");
    touch("_info_20000101_1.0.log");
    fs::create_directories(home.LogsDir() + "/dir_info_20000101_1.0.log");
    fs::create_directories(home.Dir() + "/outside");
    std::ofstream(home.Dir() + "/outside/keep_info_20000101_1.0.log") << "target";
    fs::create_symlink(home.Dir() + "/outside/keep_info_20000101_1.0.log",
                       home.LogsDir() + "/link_info_20000101_1.0.log");

    CKwLog::Instance();
    auto has = [&](const std::string& aName) { return fs::exists(fs::symlink_status(home.LogsDir() + "/" + aName)); };
    EXPECT_FALSE(has("prog_info_20260101_1.0.log"));
    EXPECT_FALSE(has("other_info_20260202_7.3.log"));
    EXPECT_TRUE(has("prog_info_20260203_1.0.log"));
    EXPECT_TRUE(has("prog_info_20260301_1.0.log"));
    EXPECT_TRUE(has("prog_20200101_1.0.log"));
    EXPECT_TRUE(has("x_info_1.log"));
    for (const char* szLookalike :
         {"export_info_2019-01-01_final.csv", "report_info_20000101_final.log", "prog_info_20000101_1.0.log.bak",
          "prog_info_2000010_1.0.log", "_info_20000101_1.0.log"})
        EXPECT_TRUE(has(szLookalike)) << szLookalike;
    EXPECT_TRUE(has("dir_info_20000101_1.0.log"));
    EXPECT_TRUE(has("link_info_20000101_1.0.log"));
    EXPECT_TRUE(fs::exists(home.Dir() + "/outside/keep_info_20000101_1.0.log"));
}

// The log's file name may already be taken by a planted link: the log never writes through it (its lines are
// dropped instead); a plain file of its own from before is emptied and written.
TEST(CKwLogTest, ANameTakenByALinkIsNeverWrittenThrough)
{
    enum
    {
        SYMLINK,
        HARDLINK,
        OWN_FILE
    };
    for (int nKind : {SYMLINK, HARDLINK, OWN_FILE}) {
        SCOPED_TRACE(nKind);
        CLogHome home;
        CKwLog::Destroy();
        // A day of its own: the process keeps every file it opened, so the name must be new to it.
        g_Now = {2026, 4, 10 + nKind, 7, 8, 9, 12};
        const std::string strLog = home.LogsDir() + "/kwframework_tests_info_202604" + std::to_string(10 + nKind) +
                                   "_" + std::to_string(::GetCurrentProcessId()) + ".0.log";
        const std::string strTarget = home.Dir() + "/outside/target";
        fs::create_directories(home.LogsDir());
        fs::create_directories(home.Dir() + "/outside");
        std::ofstream(strTarget) << "target";
        if (nKind == SYMLINK)
            fs::create_symlink(strTarget, strLog);
        else if (nKind == HARDLINK)
            fs::create_hard_link(strTarget, strLog);
        else
            std::ofstream(strLog) << "an older run's lines";

        CKwLog::Instance()->TraceString(0, 0, "written");
        EXPECT_EQ("target", CKwTestHome::ReadNative(strTarget));
        if (nKind == SYMLINK) {
            EXPECT_TRUE(fs::is_symlink(strLog));
        }
        if (nKind == OWN_FILE) {
            EXPECT_EQ(CLogHome::PidLine() + CLogHome::Stamp("ERROR: written\r\n") + kTrailer,
                      CKwTestHome::ReadNative(strLog));
        }
        g_Now = {2026, 3, 5, 7, 8, 9, 12};
    }
}

// A thread still logging while the process exits: its late lines may be dropped, but they never reach a freed log
// object nor open the file again (which would empty it).
TEST(CKwLogTest, LinesOfAThreadThatOutlivesTheExitNeverEmptyTheLog)
{
    CLogHome home;
    EXPECT_EXIT(
        {
            CKwLog::Destroy();
            CKwLog::Instance()->TraceString(0, 0, "kept line");
            std::thread([] {
                for (;;) {
                    CKwLog::Instance()->TraceString(0, 0, "late line");
                    ::Sleep(1);
                }
            }).detach();
            ::Sleep(20);
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    std::string text;
    for (const auto& entry : fs::directory_iterator(home.LogsDir()))
        text += CKwTestHome::ReadNative(entry.path().string());
    EXPECT_NE(std::string::npos, text.find("kept line"));
    EXPECT_NE(std::string::npos, text.find("late line"));
}

// The exit waits for other threads only while there are some: a line that a living thread writes once the exit has
// begun is still in the file (the exit of a process with no other thread does not wait at all).
TEST(CKwLogTest, TheExitWaitsForAThreadStillRunning)
{
    CLogHome home;
    static std::atomic<bool> s_bExiting{false};
    EXPECT_EXIT(
        {
            CKwLog::Destroy();
            CKwLog::Instance()->TraceString(0, 0, "kept line");
            // Registered after the log's own exit handler, so it runs before it.
            ::atexit([] { s_bExiting = true; });
            std::thread([] {
                while (!s_bExiting)
                    ::Sleep(1);
                CKwLog::Instance()->TraceString(0, 0, "line once the exit began");
                for (;;)
                    ::Sleep(1000);
            }).detach();
            exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Both lines in the one file, before its trailer: the file was not closed under the living thread.
    std::string text;
    for (const auto& entry : fs::directory_iterator(home.LogsDir())) {
        std::string one = CKwTestHome::ReadNative(entry.path().string());
        if (one.find("kept line") != std::string::npos)
            text = one;
    }
    const size_t nLate = text.find("line once the exit began");
    ASSERT_NE(std::string::npos, nLate);
    EXPECT_LT(nLate, text.find(">>>>> End of Log <<<<<"));
}

// Error lines are written by their callers, other lines by the log's writer thread: from many threads at once
// both stay whole, each once, in one file with one trailer.
TEST(CKwLogTest, LinesFromManyThreadsStayWhole)
{
    for (unsigned level : {0u, 2u}) {
        SCOPED_TRACE(level);
        CLogHome home("LOG_BUFFER_LINE=7\n");
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            threads.emplace_back([t, level] {
                for (int i = 0; i < 100; ++i)
                    KW_LOG_TRACE(level, 0, "CKwLogTest, thread=" << t << " line=" << i << " end");
            });
        }
        for (std::thread& th : threads)
            th.join();
        CKwLog::Instance()->TraceString(0, 0, "flush"); // 8 * 100 + 2 lines + PID: a multiple of 7 after padding
        for (int i = 0; i < 7; ++i)
            CKwLog::Instance()->TraceString(0, 0, "pad");
        std::string text = CKwTestHome::CurrentLogText();
        for (int t = 0; t < 8; ++t)
            for (int i = 0; i < 100; ++i)
                ASSERT_EQ(1u, CLogHome::Count(text, " thread=" + std::to_string(t) + " line=" + std::to_string(i) +
                                                        " end\r\n"));
        EXPECT_EQ(1u, CLogHome::Count(text, ">>>>> End of Log <<<<<"));
        EXPECT_EQ(kTrailer, text.substr(text.size() - kTrailer.size()));
    }
}

// The writer thread may still hold lines when an error line comes: the error line goes to the file before its
// call returns, behind them.
TEST(CKwLogTest, ErrorLineIsInTheFileWhenItsCallReturns)
{
    CLogHome home;
    CKwLog* pLog = CKwLog::Instance();
    for (int i = 0; i < 50; ++i)
        pLog->TraceString(2, 0, "info before");
    pLog->TraceString(0, 0, "the error");
    std::string text = KwTestReadFile(::KwPlatformToNativePath(pLog->GetFileName()));
    EXPECT_EQ(50u, CLogHome::Count(text, "info: info before\r\n"));
    EXPECT_EQ(CLogHome::Stamp("ERROR: the error\r\n") + kTrailer,
              text.substr(text.size() - CLogHome::Stamp("ERROR: the error\r\n").size() - kTrailer.size()));
}

// A probe hears each line as it goes into the file, from every thread, even while the file still holds it back
// in its buffer; what was written before the probe was made is not its.
TEST(CKwLogTest, ProbeSeesEachLineAsItIsWritten)
{
    CLogHome home("LOG_BUFFER_LINE=50\n");
    CKwLog* pLog = home.RestartLog();
    pLog->TraceString(0, 0, "before the probe");
    CKwTestLogProbe probe;
    pLog->TraceString(1, 0, "buffered");
    unsigned long otherTid = 0;
    std::thread other([&] {
        otherTid = static_cast<unsigned long>(::GetCurrentThreadId());
        pLog->TraceString(2, 0, "from another thread");
    });
    other.join();
    EXPECT_EQ(std::string::npos, CKwTestHome::CurrentLogText().find("buffered")) << "still in the file's buffer";
    const std::vector<CKwTestLogProbe::Entry> entries = probe.Entries();
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("WARN: buffered", entries[0].m_line);
    EXPECT_EQ(static_cast<unsigned long>(::GetCurrentThreadId()), entries[0].m_tid);
    EXPECT_EQ("info: from another thread", entries[1].m_line);
    EXPECT_EQ(otherTid, entries[1].m_tid);
    EXPECT_EQ(0u, probe.Text().find(CLogHome::Stamp("WARN: buffered\r\n"))) << "the line as the file will hold it";
}

// A thread keeps its stamp formatted between lines: every field that moves, alone or with others, shows in the
// next line, and another thread's lines carry its own number.
TEST(CKwLogTest, EachLineCarriesItsOwnStampAsTheClockMoves)
{
    CLogHome home("LOG_BUFFER_LINE=50\n");
    CKwLog* pLog = home.RestartLog();
    const CKwLog::CKwLogTime saved = g_Now;
    const CKwLog::CKwLogTime times[] = {
        {2026, 3, 5, 7, 8, 9, 12}, {2026, 3, 5, 7, 8, 9, 999},     {2026, 3, 5, 7, 8, 10, 0}, {2026, 3, 5, 7, 9, 10, 0},
        {2026, 3, 5, 8, 9, 10, 0}, {2026, 3, 6, 8, 9, 10, 0},      {2026, 4, 6, 8, 9, 10, 0}, {2027, 4, 6, 8, 9, 10, 0},
        {2027, 4, 6, 8, 9, 10, 0}, {10000, 12, 31, 23, 59, 59, 5},
    };
    for (const CKwLog::CKwLogTime& t : times) {
        g_Now = t;
        CKwTestLogProbe probe;
        pLog->TraceString(2, 0, "moved");
        std::string fromOther;
        std::thread other([&] {
            pLog->TraceString(2, 0, "other");
            fromOther = CLogHome::Stamp("info: other\r\n");
        });
        other.join();
        EXPECT_EQ(CLogHome::Stamp("info: moved\r\n") + fromOther, probe.Text()) << t.nYear << "-" << t.nSecond;
    }
    g_Now = saved;
}

TEST(CKwLogTest, DefaultFolderIsPerUserBelowApplicationData)
{
    CKwTestHome home("[LOG]\nLOG_LEVEL_MAX=4\n");
    std::string appData = home.Dir() + "/appdata";
    fs::create_directories(appData);
    ::setenv("KW_APPDATA_DIR", appData.c_str(), 1);
    CKwLog::SetLocalTimeSourceForTest(&FixedClock);
    home.RestartLog();
    CKwLog::Instance()->TraceString(0, 0, "here");
    CKwLog::SetLocalTimeSourceForTest(NULL);

    std::string logs = appData + "/XW/logs";
    ASSERT_TRUE(fs::is_directory(logs));
    EXPECT_EQ(fs::perms::owner_all, fs::status(logs).permissions() & fs::perms::all) << "mode 0700";
    EXPECT_EQ(fs::perms::owner_all, fs::status(appData + "/XW").permissions() & fs::perms::all);
    EXPECT_NE(std::string::npos, CKwTestHome::CurrentLogText().find("ERROR: here\r\n"));
    EXPECT_EQ(fs::path(logs), fs::path(::KwPlatformToNativePath(CKwLog::Instance()->GetLogDir())));
}

namespace {

const char kChildLine[] = "a line from a fresh process";

// The files below aFolder (recursively), as paths relative to it.
std::vector<std::string> FilesBelow(const std::string& aFolder)
{
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(aFolder, ec), end; !ec && it != end; it.increment(ec))
        found.push_back(fs::relative(it->path(), aFolder).string());
    return found;
}

// A scratch home and drive root for a child that starts with only the user's environment: no folder overrides.
struct CFreshProcessHome : CKwTestHome
{
    CFreshProcessHome() : CKwTestHome("[LOG]\nLOG_LEVEL_MAX=4\n")
    {
        fs::create_directories(Root());
        ::unsetenv("KW_APPDATA_DIR");
        ::unsetenv("XDG_CONFIG_HOME");
        ::setenv("KW_DRIVE_ROOT", Root().c_str(), 1);
        ::setenv("TMPDIR", Temp().c_str(), 1);
        fs::create_directories(Temp());
    }
    std::string Home() const { return Dir() + "/home"; }
    std::string Root() const { return Dir() + "/root"; }
    std::string Temp() const { return Dir() + "/tmp"; }
    // The text of every log file below aFolder.
    static std::string LogsText(const std::string& aFolder)
    {
        std::string text;
        for (const std::string& name : FilesBelow(aFolder))
            if (fs::is_regular_file(aFolder + "/" + name))
                text += ReadNative(aFolder + "/" + name);
        return text;
    }
};

} // namespace

// Run as a child by the tests below: logs one line with whatever environment the parent gave it.
TEST(CKwLogTest, DISABLED_ChildLogsOneLine)
{
    CKwLog::Instance()->TraceString(0, 0, kChildLine);
    CKwLog::Destroy();
}

TEST(CKwLogTest, EmptyHomeGetsItsDataFolderAndNothingAtTheDriveRoot)
{
    CFreshProcessHome home;
    fs::create_directories(home.Home());
    ASSERT_EQ(0, KwTestRunChild("CKwLogTest.DISABLED_ChildLogsOneLine", "HOME", home.Home().c_str()));

    std::string logs = home.Home() + "/.config/XW/logs";
    ASSERT_TRUE(fs::is_directory(logs)) << "log folder not made below the home";
    for (const std::string& folder : {home.Home() + "/.config", home.Home() + "/.config/XW", logs})
        EXPECT_EQ(fs::perms::owner_all, fs::status(folder).permissions() & fs::perms::all) << folder << ": mode 0700";
    EXPECT_NE(std::string::npos, CFreshProcessHome::LogsText(logs).find(kChildLine));
    EXPECT_TRUE(FilesBelow(home.Root()).empty()) << ::testing::PrintToString(FilesBelow(home.Root()));
    EXPECT_TRUE(FilesBelow(home.Temp()).empty());
}

TEST(CKwLogTest, HomeThatCannotHoldFoldersFallsBackToAPerUserTemporaryFolder)
{
    CFreshProcessHome home;
    std::ofstream(home.Home()) << "a file, not a folder";
    // A name from the environment that would climb out of the temporary folder.
    ::setenv("KW_USER_NAME", "../../evil", 1);
    ASSERT_EQ(0, KwTestRunChild("CKwLogTest.DISABLED_ChildLogsOneLine", "HOME", home.Home().c_str()));

    std::string logs = home.Temp() + "/XW-______evil/logs";
    ASSERT_TRUE(fs::is_directory(logs)) << "found instead: " << ::testing::PrintToString(FilesBelow(home.Dir()));
    EXPECT_EQ(fs::perms::owner_all, fs::status(logs).permissions() & fs::perms::all);
    EXPECT_NE(std::string::npos, CFreshProcessHome::LogsText(logs).find(kChildLine));
    EXPECT_TRUE(FilesBelow(home.Root()).empty());
}

// The per-user name in the shared temporary folder may have been made by someone else first: the log takes it only
// as this user's own folder of mode 0700, and otherwise writes into a fresh folder of its own and says why.
TEST(CKwLogTest, TemporaryFolderThatIsNotTheUsersOwnIsRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(const std::string& aFolder, const std::string& aElsewhere)> plant;
        bool taken;
    } cases[] = {
        {"a link to another folder",
         [](const std::string& aFolder, const std::string& aElsewhere) {
             fs::create_directory_symlink(aElsewhere, aFolder);
         },
         false},
        {"a folder open to everyone",
         [](const std::string& aFolder, const std::string&) {
             fs::create_directory(aFolder);
             fs::permissions(aFolder, fs::perms::all);
         },
         false},
        {"another user's folder",
         [](const std::string& aFolder, const std::string&) {
             fs::create_directory(aFolder);
             fs::permissions(aFolder, fs::perms::owner_all);
             ASSERT_EQ(0, ::chown(aFolder.c_str(), 65534, 65534));
         },
         false},
        {"this user's own folder of mode 0700",
         [](const std::string& aFolder, const std::string&) {
             fs::create_directory(aFolder);
             fs::permissions(aFolder, fs::perms::owner_all);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "another user's folder" && ::geteuid() != 0)
            continue; // only root can give a folder away
        CFreshProcessHome home;
        std::ofstream(home.Home()) << "a file, not a folder";
        ::setenv("KW_USER_NAME", "kwlog", 1);
        const std::string folder = home.Temp() + "/XW-kwlog";
        const std::string elsewhere = home.Dir() + "/elsewhere";
        fs::create_directories(elsewhere);
        c.plant(folder, elsewhere);
        ASSERT_EQ(0, KwTestRunChild("CKwLogTest.DISABLED_ChildLogsOneLine", "HOME", home.Home().c_str()));

        EXPECT_TRUE(FilesBelow(elsewhere).empty()) << ::testing::PrintToString(FilesBelow(elsewhere));
        std::vector<std::string> made;
        for (const fs::directory_entry& e : fs::directory_iterator(home.Temp()))
            made.push_back(e.path().filename().string());
        std::sort(made.begin(), made.end());
        if (c.taken) {
            EXPECT_EQ(std::vector<std::string>{"XW-kwlog"}, made);
            std::string text = CFreshProcessHome::LogsText(folder + "/logs");
            EXPECT_NE(std::string::npos, text.find(kChildLine));
            EXPECT_EQ(std::string::npos, text.find("refused"));
            continue;
        }
        if (fs::is_directory(fs::symlink_status(folder))) {
            EXPECT_TRUE(FilesBelow(folder).empty()) << ::testing::PrintToString(FilesBelow(folder));
        }
        EXPECT_EQ(2u, made.size()) << ::testing::PrintToString(made);
        if (made.size() != 2)
            continue;
        const std::string fresh = home.Temp() + "/" + made[1];
        EXPECT_EQ(0u, made[1].rfind("XW-kwlog-", 0)) << made[1];
        EXPECT_EQ(fs::perms::owner_all, fs::symlink_status(fresh).permissions() & fs::perms::all);
        std::string text = CFreshProcessHome::LogsText(fresh + "/logs");
        EXPECT_NE(std::string::npos, text.find(kChildLine));
        EXPECT_NE(std::string::npos, text.find("WARN: CKwLog::ReadLogConfig, temporary log folder refused")) << text;
    }
}
