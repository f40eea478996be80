// The log keeper over a folder of log names and dates.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>

#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformThreads.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "TraceSpy.h"

namespace {

// The local date aDays before aNow, as the keeper's tag.
std::string TagDaysBefore(const SYSTEMTIME& aNow, int aDays)
{
    // A FILETIME counts steps of 100 nanoseconds, so a day is 864000000000 of them and whole days
    // can be taken off without regard to month ends. From 15 March 2026, 30 days back gives
    // "_20260213_" and 31 days back "_20260212_".
    FILETIME now{};
    SystemTimeToFileTime(&aNow, &now);
    ULONGLONG ticks = (static_cast<ULONGLONG>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    ticks -= static_cast<ULONGLONG>(aDays) * 864000000000ULL;
    FILETIME then{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
    SYSTEMTIME date{};
    FileTimeToSystemTime(&then, &date);
    return KwTraceSpyTag(date);
}

// A fixed date keeps the expected tags the same on whatever day the tests run.
SYSTEMTIME Noon()
{
    SYSTEMTIME now{};
    now.wYear = 2026;
    now.wMonth = 3;
    now.wDay = 15;
    now.wHour = 12;
    return now;
}

void Write(const std::string& aPath, const std::string& aText)
{
    std::ofstream(aPath, std::ios::binary) << aText;
}

// Asks about the entry itself, so a symbolic link counts as present whatever its target is.
bool Exists(const std::string& aPath)
{
    struct stat info
    {};
    return ::lstat(aPath.c_str(), &info) == 0;
}

// Every entry below aRoot with its kind, size and time: what must not change.
std::map<std::string, std::string> Listing(const std::string& aRoot)
{
    // Goes one level deep. A subfolder is a single entry, but adding or removing something inside
    // it changes its modification time, so that still shows in a comparison.
    std::map<std::string, std::string> out;
    DIR* dir = ::opendir(aRoot.c_str());
    while (dir != nullptr) {
        dirent* entry = ::readdir(dir);
        if (entry == nullptr)
            break;
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat info
        {};
        ::lstat((aRoot + "/" + name).c_str(), &info);
        out[name] = std::to_string(info.st_mode) + " " + std::to_string(info.st_size) + " " +
                    std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec);
    }
    if (dir != nullptr)
        ::closedir(dir);
    return out;
}

// Runs zipinfo twice: "-1" gives the bare member names for the return value, "-l" a listing with
// the compression method. The listing must show "defN" (deflated) and no "stor" (stored). The
// whole text is searched, so paths and member names used here must not contain "stor".
std::string ZipInfo(const std::string& aZip)
{
    CKwTestProcess zipinfo;
    EXPECT_TRUE(zipinfo.Start({"zipinfo", "-1", aZip}, CKwTestProcess::PIPE_OUTPUT));
    std::string names = zipinfo.ReadAll(60000);
    CKwTestProcess methods;
    EXPECT_TRUE(methods.Start({"zipinfo", "-l", aZip}, CKwTestProcess::PIPE_OUTPUT));
    std::string listing = methods.ReadAll(60000);
    EXPECT_EQ(listing.find("stor"), std::string::npos) << listing;
    EXPECT_NE(listing.find("defN"), std::string::npos) << listing;
    return names;
}

} // namespace

TEST(TraceSpyTest, NamesAgeOutByTheirDateTag)
{
    std::string folder = KwTestMakeTempDir("kwtracespyage");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const SYSTEMTIME now = Noon();
    // The cut-off for 30 days is 13 February: a name of that day stays, one of 12 February goes.
    const std::string d30 = TagDaysBefore(now, 30), d31 = TagDaysBefore(now, 31);
    struct Case
    {
        std::string m_name;
        bool m_stays;
    } cases[] = {
        {"MeetCore.exe_info" + d30 + "12.zip", true}, // exactly the days to keep
        {"MeetCore.exe_info" + d31 + "12.zip", false},
        {"MeetCore.exe_info" + d31 + "12.0.log", false},
        {"zrbase_trace" + d31 + "9.txt", false},
        {"zrbase_trace" + d30 + "9.txt", true},
        {"notes" + d31 + "1.txt", true}, // no mark
        {"MeetCore_info" + d31 + "12.0.txt", true},
    };
    for (const Case& c : cases)
        Write(folder + "/" + c.m_name, "x");
    CTraceSpy spy;
    ASSERT_TRUE(spy.Init(30, "MeetCore.exe_info 12"));
    spy.Work(KwPlatformFromNativePath(folder.c_str()) + "\\", now);
    for (const Case& c : cases)
        EXPECT_EQ(Exists(folder + "/" + c.m_name), c.m_stays) << c.m_name;
}

TEST(TraceSpyTest, FinishedPartsArePackedAndTheCurrentOrAHeldPartIsLeft)
{
    std::string folder = KwTestMakeTempDir("kwtracespypack");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    const SYSTEMTIME now = Noon();
    const std::string today = KwTraceSpyTag(now);
    // With the command line "MeetCore.exe_info 77" below, this stem plus "0.log" is the log being
    // written.
    const std::string stem = "MeetCore.exe_info" + today + "77.";
    Write(folder + "/" + stem + "0.log", "current");
    Write(folder + "/" + stem + "1.log", std::string(3000, '1'));
    Write(folder + "/" + stem + "2.log", std::string(3000, '2'));
    Write(folder + "/" + stem + "3.log", "held");
    Write(folder + "/" + stem + "4.log", "after the held one");
    // Parts of another program's log: part 0 is packed here as well, because just the log named on
    // the command line counts as current.
    const std::string older = "Other.exe_info" + today + "5.";
    Write(folder + "/" + older + "0.log", "old 0");
    Write(folder + "/" + older + "1.log", "old 1");
    Write(folder + "/zrbase_trace" + today + "5.log", "trace");
    int held = ::open((folder + "/" + stem + "3.log").c_str(), O_RDONLY);
    ASSERT_GE(held, 0);
    // A flock lock belongs to the opened file and not to the process, so it also stands against a
    // separate open of the same file within this process.
    ASSERT_EQ(::flock(held, LOCK_SH), 0); // as the framework log holds the file it writes

    CTraceSpy spy;
    ASSERT_TRUE(spy.Init(30, "MeetCore.exe_info 77"));
    spy.Work(KwPlatformFromNativePath(folder.c_str()) + "\\", now);
    ::close(held);
    EXPECT_EQ(spy.CurrentLogName(), stem + "0.log");

    EXPECT_EQ(KwTestReadFile(folder + "/" + stem + "0.log"), "current");
    EXPECT_TRUE(Exists(folder + "/" + stem + "3.log"));
    EXPECT_FALSE(Exists(folder + "/" + stem + "1.log"));
    EXPECT_FALSE(Exists(folder + "/" + stem + "2.log"));
    // Part 3 is absent but part 4 is packed: a held part is passed over and does not end the
    // packing. The members are expected in order of part number.
    EXPECT_EQ(ZipInfo(folder + "/" + stem + "zip"), stem + "1.log\n" + stem + "2.log\n" + stem + "4.log\n");
    EXPECT_EQ(ZipInfo(folder + "/" + older + "zip"), older + "0.log\n" + older + "1.log\n");
    EXPECT_EQ(ZipInfo(folder + "/zrbase_trace" + today + "5.zip"), "zrbase_trace" + today + "5.log\n");
    EXPECT_FALSE(Exists(folder + "/zrbase_trace" + today + "5.log"));
}

// The links carry names that would be deleted or packed if they were regular files: two are dated
// 31 days back and one is a log part of today. The aged name beside the log folder shows that the
// pass stays inside the folder it is given.
TEST(TraceSpyTest, NothingOutsideTheLogFolderChangesAndLinksAreNotFollowed)
{
    std::string root = KwTestMakeTempDir("kwtracespylink");
    ASSERT_TRUE(KwTestIsScratchFolder(root));
    const SYSTEMTIME now = Noon();
    const std::string d31 = TagDaysBefore(now, 31), today = KwTraceSpyTag(now);
    ::mkdir((root + "/logs").c_str(), 0700);
    Write(root + "/outside.log", "outside");
    Write(root + "/beside.exe_info" + d31 + "1.0.log", "beside");
    ::symlink((root + "/outside.log").c_str(), (root + "/logs/Old.exe_info" + d31 + "1.0.log").c_str());
    ::symlink((root + "/outside.log").c_str(), (root + "/logs/New.exe_info" + today + "1.1.log").c_str());
    ::symlink(root.c_str(), (root + "/logs/Dir.exe_info" + d31 + "1").c_str());
    std::map<std::string, std::string> before = Listing(root);

    CTraceSpy spy;
    ASSERT_TRUE(spy.Init(30, "X.exe_info 1"));
    spy.Work(KwPlatformFromNativePath((root + "/logs").c_str()) + "\\", now);

    EXPECT_EQ(Listing(root), before);
    EXPECT_EQ(KwTestReadFile(root + "/outside.log"), "outside");
    EXPECT_TRUE(Exists(root + "/logs/Old.exe_info" + d31 + "1.0.log"));
    EXPECT_FALSE(Exists(root + "/logs/New.exe_info" + today + "1.zip"));
}

TEST(TraceSpyTest, CommandLineWordsAreBoundedAndTheNameReaderHoldsToItsShapes)
{
    CTraceSpy spy;
    EXPECT_FALSE(spy.Init(30, ""));
    EXPECT_FALSE(spy.Init(30, "   "));
    // A field of 32 characters holds a word of 31 and its ending zero, so 32 characters are
    // refused in either word and 31 in both pass.
    EXPECT_FALSE(spy.Init(30, (std::string(32, 'a') + " 1").c_str()));
    EXPECT_FALSE(spy.Init(30, ("a " + std::string(32, '1')).c_str()));
    EXPECT_TRUE(spy.Init(30, ("  " + std::string(31, 'a') + " " + std::string(31, '1')).c_str()));

    std::string archive, stem;
    int part = -1;
    EXPECT_TRUE(KwTraceSpyPartOf("a.exe_info_20260101_5.12.log", archive, stem, part));
    EXPECT_EQ(archive, "a.exe_info_20260101_5.zip");
    EXPECT_EQ(part, 12);
    for (const char* bad : {"a.log", ".log", "a.exe_info_1.x.log", "a.exe_info_1..log", "a.exe_info_1.1.txt"})
        EXPECT_FALSE(KwTraceSpyPartOf(bad, archive, stem, part)) << bad;
    // A mark without a date after it is not aged.
    for (const char* undated : {"a.exe_info", "a.exe_info_", "a.exe_info_2025123_1.log", "zrbase_trace.txt"})
        EXPECT_FALSE(KwTraceSpyIsOld(undated, "_20260101_")) << undated;
    // The comparison is strict: a name dated on the cut-off itself is not old, while 20251231
    // sorts before 20260101 and is.
    EXPECT_FALSE(KwTraceSpyIsOld("A.exe_info_20260101_1.log", "_20260101_"));
    EXPECT_TRUE(KwTraceSpyIsOld("A.exe_info_20251231_1.log", "_20260101_"));
}

TEST(TraceSpyTest, TheProgramRunsOnceAndAlwaysEndsWithZero)
{
    std::string appData = KwTestMakeTempDir("kwtracespyrun");
    ASSERT_TRUE(KwTestIsScratchFolder(appData));
    std::string logs = appData + "/XW/logs";
    ::mkdir((appData + "/XW").c_str(), 0700);
    ::mkdir(logs.c_str(), 0700);
    Write(logs + "/zrbase_trace_20000101_1.txt", "old");
    const std::string program = std::string(getenv("KW_TEST_BIN_DIR")) + "/VTLTraceSpy";
    auto run = [&](const std::vector<std::string>& aArgs) {
        CKwTestProcess child;
        child.SetEnv("KW_APPDATA_DIR", appData);
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), aArgs.begin(), aArgs.end());
        EXPECT_TRUE(child.Start(argv));
        EXPECT_TRUE(child.Wait(60000));
        return child.ExitCode();
    };
    // Another instance holds the name: this one leaves at once.
    HANDLE once = CreateMutexA(nullptr, TRUE, "OnceTraceSpy");
    ASSERT_NE(once, nullptr);
    // The exit code is 0 in this case too, so the old file still being there is what shows that no
    // pass was made.
    EXPECT_EQ(run({"MeetCore.exe_info", "1"}), 0);
    EXPECT_TRUE(Exists(logs + "/zrbase_trace_20000101_1.txt"));
    ReleaseMutex(once);
    // The program leaves when the name exists, whoever owns the mutex. Releasing it is therefore
    // not enough: the handle has to be closed before the next run.
    CloseHandle(once);
    // Without arguments Init gets an empty command line and refuses it, so Work is not called and
    // the old file stays.
    EXPECT_EQ(run({}), 0);
    EXPECT_TRUE(Exists(logs + "/zrbase_trace_20000101_1.txt"));
    EXPECT_EQ(run({"MeetCore.exe_info", "1"}), 0);
    EXPECT_FALSE(Exists(logs + "/zrbase_trace_20000101_1.txt"));
}

TEST(TraceSpyTest, TheFrameworkLogHoldsTheFileItWrites)
{
    CKwLog* log = CKwLog::Instance();
    KW_INFO_TRACE("TraceSpyTest: a line so that the file is open");
    int fd = ::open(KwPlatformToNativePath(log->GetFileName()).c_str(), O_RDONLY);
    ASSERT_GE(fd, 0) << log->GetFileName();
    // LOCK_NB makes the attempt fail at once instead of waiting for the log to let go of its file.
    EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0);
    ::close(fd);
}
