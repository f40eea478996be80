/*
 * Tests Zr_WriteMiniDump, which logs a line about an exception and writes a dump file. The fixture
 * registers a fake dbghelp.dll that offers the platform's MiniDumpWriteDump, records the calls
 * made to it and fills in an access violation. Each test sets up one situation, such as an open
 * log file, names already taken or a missing library, then compares the logged line or looks for
 * the file that DumpName predicts. Fake modules, the failure mode and the log outlive a single
 * test, so changes to them have to be undone.
 */
#include "ZrMiniDump.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "KwPlatformDebug.h"
#include "KwPlatformDump.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwPlatformThreads.h"
#include "ZrLog.h"
#include "KwTestTempDir.h"

namespace {

// Cuts the program's path down to its name, up to and including the last dot: tests.exe gives
// "tests.". Without a dot the whole name stays and "pid" follows it directly. If there is no
// separator, npos + 1 is 0 and nothing is cut off in front.
std::string ProgramBase()
{
    char path[300] = {};
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string name = path;
    name = name.substr(name.find_last_of("\\/") + 1);
    size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot + 1);
}

// Gives names such as tests.pid12-tid34-1.dmp. The default thread id is read at each call on the
// calling thread, so a dump written by another thread needs its id passed in.
std::string DumpName(int aCounter, DWORD aThreadId = GetCurrentThreadId())
{
    return ProgramBase() + "pid" + std::to_string(GetCurrentProcessId()) + "-tid" + std::to_string(aThreadId) + "-" +
           std::to_string(aCounter) + ".dmp";
}

bool Exists(const std::string& aPath)
{
    struct stat st
    {};
    // lstat looks at the link itself, so a symbolic link counts as present whatever it points to.
    return lstat(aPath.c_str(), &st) == 0;
}

class ZrMiniDumpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("zrdumptest");
        ASSERT_FALSE(m_folder.empty());
        setenv("KW_LOCAL_APPDATA_DIR", (m_folder + "/appdata").c_str(), 1);
        // Just the top folder is made here; dravort/dumps below it is left to the code under test.
        mkdir((m_folder + "/appdata").c_str(), 0700);
        KwPlatformRegisterFakeModule("dbghelp.dll",
                                     {{"MiniDumpWriteDump", reinterpret_cast<FARPROC>(&MiniDumpWriteDump)}});
        KwPlatformDumpRecordCalls(true);
        m_record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
        m_record.ExceptionAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x7f0012345678ULL));
        m_record.NumberParameters = 2;
        // For an access violation the first value is 1 for a write and the second is the address
        // accessed, hence "WRITE data at 0x00000010".
        m_record.ExceptionInformation[0] = 1;
        m_record.ExceptionInformation[1] = 0x10;
        m_pointers = EXCEPTION_POINTERS{&m_record, nullptr};
        KwPlatformDebugCaptureStart();
    }
    void TearDown() override
    {
        KwPlatformDebugCaptureStop();
        KwPlatformDumpSetFailure(kKwDumpSucceeds);
        ZR_DISABLE_LOG();
        EXPECT_TRUE(KwTestRemoveTree(m_folder));
    }
    std::string m_folder;
    EXCEPTION_RECORD m_record{};
    EXCEPTION_POINTERS m_pointers{};
};

TEST_F(ZrMiniDumpTest, WithoutALogFileDumpsGoToThePerUserFolder)
{
    Zr_WriteMiniDump("VideoCapture thread", &m_pointers);
    EXPECT_EQ(KwPlatformDebugCaptureTake(),
              "VideoCapture thread catch the exception, code = EXCEPTION_ACCESS_VIOLATION, address = "
              "0x7f0012345678, attempt to WRITE data at 0x00000010\r\n");
    std::string folder = m_folder + "/appdata/dravort/dumps";
    struct stat st
    {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The folder must be open to its owner alone, since a dump holds process memory.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    KwPlatformDumpHeader header{};
    ASSERT_TRUE(KwPlatformDumpRead((folder + "/" + DumpName(1)).c_str(), &header));
    EXPECT_EQ(header.m_processId, GetCurrentProcessId());
    EXPECT_EQ(header.m_threadId, GetCurrentThreadId());
    EXPECT_EQ(header.m_dumpType, static_cast<DWORD>(MiniDumpWithDataSegs));
    EXPECT_EQ(header.m_exceptionCode, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(header.m_exceptionAddress, 0x7f0012345678ULL);
    EXPECT_EQ(header.m_flags & KW_DUMP_FLAG_CLIENT_POINTERS, KW_DUMP_FLAG_CLIENT_POINTERS);
    auto calls = KwPlatformDumpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].m_bUserStreams);
    EXPECT_FALSE(calls[0].m_bCallback);
}

TEST_F(ZrMiniDumpTest, DumpsGoBesideTheLogFileUnderTheFirstFreeName)
{
    std::string logs = m_folder + "/logs";
    ASSERT_EQ(mkdir(logs.c_str(), 0700), 0);
    ASSERT_TRUE(ZR_CREATE_FILE_LOG((logs + "/media.log").c_str()));
    std::string victim = m_folder + "/victim";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // first dump.
    std::ofstream(victim) << "keep";
    enum Taken
    {
        kNothing,
        kFile,
        kFolder,
        kLink,
        kTwoFiles
    };
    struct Case
    {
        Taken m_taken;
        // Number the dump must get: the first one not taken, so two files in the way lead to 3.
        int m_counter;
    } cases[] = {{kNothing, 1}, {kFile, 2}, {kFolder, 2}, {kLink, 2}, {kTwoFiles, 3}};
    for (const Case& c : cases) {
        std::string first = logs + "/" + DumpName(1);
        switch (c.m_taken) {
        case kNothing:
            break;
        case kFile:
            std::ofstream(first) << "old";
            break;
        case kFolder:
            mkdir(first.c_str(), 0700);
            break;
        case kLink:
            // The link occupies the name, so 2 has to be used. Writing through it would overwrite
            // victim, whose content is checked at the end.
            ASSERT_EQ(symlink(victim.c_str(), first.c_str()), 0);
            break;
        case kTwoFiles:
            std::ofstream(first) << "old";
            std::ofstream(logs + "/" + DumpName(2)) << "old";
            break;
        }
        Zr_WriteMiniDump("here", &m_pointers);
        EXPECT_TRUE(KwPlatformDumpRead((logs + "/" + DumpName(c.m_counter)).c_str(), nullptr)) << c.m_taken;
        EXPECT_FALSE(Exists(logs + "/" + DumpName(c.m_counter + 1))) << c.m_taken;
        // The wildcard stands outside the quotes so that the shell expands it. -rf also takes the
        // folder case, and for the link it removes the link and not its target.
        std::string command = "rm -rf '" + logs + "'/*.dmp";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    std::ifstream in(victim);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
    // The log line text itself went into the log file, the dump beside it.
    std::ifstream log(logs + "/media.log");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("here catch the exception"), std::string::npos);
}

TEST_F(ZrMiniDumpTest, AFailedDumpLeavesNoFile)
{
    ASSERT_TRUE(ZR_CREATE_FILE_LOG((m_folder + "/media.log").c_str()));
    std::string victim = m_folder + "/victim";
    std::ofstream(victim) << "keep";
    // Name 1 is taken, so each dump goes to 2. After the failure 2 must be gone and the link still
    // there, and the second pass can then expect 2 again.
    ASSERT_EQ(symlink(victim.c_str(), (m_folder + "/" + DumpName(1)).c_str()), 0);
    for (KwPlatformDumpFailure failure : {kKwDumpFailsAtOnce, kKwDumpFailsAfterWriting}) {
        KwPlatformDumpSetFailure(failure);
        Zr_WriteMiniDump("here", &m_pointers);
        EXPECT_FALSE(Exists(m_folder + "/" + DumpName(2))) << failure;
        EXPECT_TRUE(Exists(m_folder + "/" + DumpName(1))) << "only the dump's own file is removed";
    }
    EXPECT_EQ(KwPlatformDumpCalls().size(), 2u);
    std::ifstream in(victim);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
}

TEST_F(ZrMiniDumpTest, WithoutTheDumpLibraryOnlyTheLineIsWritten)
{
    // As a signed 32-bit number this is 3221225620 - 4294967296 = -1073741676, the code in the
    // expected line. With no parameters the line ends after the address.
    m_record.ExceptionCode = 0xC0000094; // divide by zero
    m_record.NumberParameters = 0;
    struct Case
    {
        const char* m_what;
        bool m_bUnregister;
        bool m_bLoadFails;
        bool m_bNoFunction;
    } cases[] = {
        {"no library", true, false, false}, {"load fails", false, true, false}, {"no function", false, false, true}};
    for (const Case& c : cases) {
        if (c.m_bUnregister)
            KwPlatformUnregisterFakeModule("dbghelp.dll");
        KwPlatformSetModuleLoadFails("dbghelp.dll", c.m_bLoadFails);
        if (c.m_bNoFunction)
            KwPlatformRegisterFakeModule("dbghelp.dll",
                                         {{"SomethingElse", reinterpret_cast<FARPROC>(&MiniDumpWriteDump)}});
        Zr_WriteMiniDump("worker", &m_pointers);
        EXPECT_EQ(KwPlatformDebugCaptureTake(),
                  "worker catch the exception, code = -1073741676, address = 0x7f0012345678\r\n")
            << c.m_what;
        EXPECT_FALSE(Exists(m_folder + "/appdata/dravort/dumps/" + DumpName(1))) << c.m_what;
        KwPlatformSetModuleLoadFails("dbghelp.dll", false);
        KwPlatformRegisterFakeModule("dbghelp.dll",
                                     {{"MiniDumpWriteDump", reinterpret_cast<FARPROC>(&MiniDumpWriteDump)}});
    }
    EXPECT_TRUE(KwPlatformDumpCalls().empty());
    // Unreadable exception pointers give no line at all, and no crash.
    Zr_WriteMiniDump("broken", reinterpret_cast<EXCEPTION_POINTERS*>(static_cast<uintptr_t>(16)));
    Zr_WriteMiniDump("null", nullptr);
    EXPECT_EQ(KwPlatformDebugCaptureTake(), "");
}

TEST_F(ZrMiniDumpTest, ThreadsDumpingAtOnceGetFilesOfTheirOwn)
{
    ASSERT_TRUE(ZR_CREATE_FILE_LOG((m_folder + "/media.log").c_str()));
    DWORD ids[4] = {};
    std::thread threads[4];
    for (int i = 0; i < 4; ++i)
        threads[i] = std::thread([&, i] {
            // Each thread writes its own slot and the ids are read after the joins, so no lock is
            // needed.
            ids[i] = GetCurrentThreadId();
            for (int n = 0; n < 5; ++n)
                Zr_WriteMiniDump("crash", &m_pointers);
        });
    for (std::thread& thread : threads)
        thread.join();
    // The thread id is part of the name, so the counter runs from 1 to 5 for each thread: 20 files
    // in all.
    for (DWORD id : ids)
        for (int n = 1; n <= 5; ++n)
            EXPECT_TRUE(KwPlatformDumpRead((m_folder + "/" + DumpName(n, id)).c_str(), nullptr)) << id << " " << n;
}

} // namespace
