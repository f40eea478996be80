/*
 * Checks that crash dumps are written, read back, refused and recorded as their callers expect.
 * The fixture's Dump opens a file in a scratch folder, hands it to MiniDumpWriteDump and closes
 * it, and the tests then read the header back or look at the size and the last error. The failure
 * mode and the call recorder are switches outside the fixture, so they have to be set before the
 * dump they concern. The last test covers file creation on its own, with links and folders already
 * standing at the names it asks for.
 */
#include "KwPlatformDump.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "KwPlatformThreads.h"
#include "KwTestTempDir.h"

namespace {

class KwPlatformDumpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_folder = KwTestMakeTempDir("kwdumptest");
        ASSERT_FALSE(m_folder.empty());
        m_path = m_folder + "/test.dmp";
    }
    // The failure mode does not belong to the fixture object, so it is reset here to keep a forced
    // failure out of the next test.
    void TearDown() override
    {
        KwTestRemoveTree(m_folder);
        KwPlatformDumpSetFailure(kKwDumpSucceeds);
    }
    // -1 stands for a file that can't be examined, which keeps it apart from an existing empty
    // file of size 0.
    long FileSize()
    {
        struct stat st
        {};
        return stat(m_path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
    }
    // "wb" empties the file, so a repeated call in one test starts afresh and a dump refused at
    // once leaves size 0. The file is closed before the return so that buffered bytes are on disk
    // when the tests read it.
    BOOL Dump(const MINIDUMP_EXCEPTION_INFORMATION* aInfo, DWORD aProcessId = GetCurrentProcessId())
    {
        FILE* file = std::fopen(m_path.c_str(), "wb");
        EXPECT_NE(file, nullptr);
        BOOL result =
            MiniDumpWriteDump(INVALID_HANDLE_VALUE, aProcessId, file, MiniDumpWithDataSegs, aInfo, nullptr, nullptr);
        std::fclose(file);
        return result;
    }
    std::string m_folder;
    std::string m_path;
};

TEST_F(KwPlatformDumpTest, WritesTheExceptionIntoItsHeader)
{
    KwPlatformDumpRecordCalls(true);
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = reinterpret_cast<LPVOID>(static_cast<uintptr_t>(0x401000));
    record.NumberParameters = 2;
    // For an access violation the first value tells the kind of access, where 1 is a write, and
    // the second the address touched. They come back as KW_DUMP_FLAG_WRITE_ACCESS and
    // m_accessAddress.
    record.ExceptionInformation[0] = 1;
    record.ExceptionInformation[1] = 0xdeadbeef;
    EXCEPTION_POINTERS pointers{&record, nullptr};
    // 1234 is made up, so finding it in the header shows that the thread id comes from this
    // structure and not from the calling thread. TRUE is the client pointers member.
    MINIDUMP_EXCEPTION_INFORMATION info{1234, &pointers, TRUE};
    ASSERT_TRUE(Dump(&info));

    KwPlatformDumpHeader header{};
    ASSERT_TRUE(KwPlatformDumpRead(m_path.c_str(), &header));
    EXPECT_EQ(header.m_processId, GetCurrentProcessId());
    EXPECT_EQ(header.m_threadId, 1234u);
    EXPECT_EQ(header.m_dumpType, static_cast<DWORD>(MiniDumpWithDataSegs));
    EXPECT_EQ(header.m_exceptionCode, EXCEPTION_ACCESS_VIOLATION);
    EXPECT_EQ(header.m_exceptionAddress, 0x401000u);
    EXPECT_EQ(header.m_accessAddress, 0xdeadbeefu);
    // Compared as a whole, so an unexpected extra flag fails as well as a missing one.
    EXPECT_EQ(header.m_flags, KW_DUMP_FLAG_EXCEPTION | KW_DUMP_FLAG_CLIENT_POINTERS | KW_DUMP_FLAG_WRITE_ACCESS);

    auto calls = KwPlatformDumpCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_TRUE(calls[0].m_bClientPointers);
    EXPECT_FALSE(calls[0].m_bUserStreams);
    EXPECT_FALSE(calls[0].m_bCallback);
    EXPECT_EQ(calls[0].m_result, TRUE);
}

TEST_F(KwPlatformDumpTest, BrokenExceptionPointersStillGiveADump)
{
    const long page = sysconf(_SC_PAGESIZE);
    // Memory without access rights gives a pointer that is not null but faults when read, as a
    // damaged process might pass.
    void* gone = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(gone, MAP_FAILED);
    MINIDUMP_EXCEPTION_INFORMATION info{7, static_cast<PEXCEPTION_POINTERS>(gone), TRUE};
    ASSERT_TRUE(Dump(&info));
    KwPlatformDumpHeader header{};
    ASSERT_TRUE(KwPlatformDumpRead(m_path.c_str(), &header));
    // The unreadable exception is left out and its flag stays clear, while the thread id, which
    // did not need the pointer, is kept.
    EXPECT_EQ(header.m_flags & KW_DUMP_FLAG_EXCEPTION, 0u);
    EXPECT_EQ(header.m_threadId, 7u);
    munmap(gone, page);
    // Without exception information the calling thread is named.
    ASSERT_TRUE(Dump(nullptr));
    ASSERT_TRUE(KwPlatformDumpRead(m_path.c_str(), &header));
    EXPECT_EQ(header.m_threadId, GetCurrentThreadId());
}

TEST_F(KwPlatformDumpTest, FailuresReportFalse)
{
    KwPlatformDumpRecordCalls(true);
    struct Case
    {
        KwPlatformDumpFailure m_failure;
        DWORD m_processId;
        long m_size;
        DWORD m_error;
    } cases[] = {
        {kKwDumpFailsAtOnce, GetCurrentProcessId(), 0, ERROR_GEN_FAILURE},
        {kKwDumpFailsAfterWriting, GetCurrentProcessId(), 24, ERROR_GEN_FAILURE},
        {kKwDumpSucceeds, GetCurrentProcessId() + 1, 0, ERROR_INVALID_PARAMETER},
    };
    for (const Case& c : cases) {
        KwPlatformDumpSetFailure(c.m_failure);
        SetLastError(0);
        EXPECT_FALSE(Dump(nullptr, c.m_processId)) << c.m_failure;
        EXPECT_EQ(GetLastError(), c.m_error);
        EXPECT_EQ(FileSize(), c.m_size);
        // Neither the empty nor the partly written file passes as a dump. The header pointer may
        // be null when only the verdict matters.
        EXPECT_FALSE(KwPlatformDumpRead(m_path.c_str(), nullptr));
    }
    EXPECT_FALSE(MiniDumpWriteDump(INVALID_HANDLE_VALUE, GetCurrentProcessId(), nullptr, MiniDumpNormal, nullptr,
                                   nullptr, nullptr));
    auto calls = KwPlatformDumpCalls();
    // Three calls from the table and the one with a null file: refused calls are recorded too.
    ASSERT_EQ(calls.size(), 4u);
    for (const KwPlatformDumpCall& call : calls)
        EXPECT_EQ(call.m_result, FALSE);
}

TEST_F(KwPlatformDumpTest, CallsAreRecordedOnlyWhenAsked)
{
    // No call to KwPlatformDumpRecordCalls comes first here, unlike in the tests that look at the
    // recorded calls.
    ASSERT_TRUE(Dump(nullptr));
    EXPECT_TRUE(KwPlatformDumpCalls().empty());
}

} // namespace

namespace {

// Creation has to be exclusive: an existing file, a folder or a link at the name makes it fail,
// even when the link leads nowhere.
TEST(KwPlatformDumpCreateTest, NeverReplacesOrFollows)
{
    char folderTemplate[] = "/tmp/kwdumpcreateXXXXXX";
    ASSERT_NE(mkdtemp(folderTemplate), nullptr);
    std::string folder = folderTemplate;
    std::string victim = folder + "/victim";
    FILE* v = std::fopen(victim.c_str(), "wb");
    std::fputs("keep", v);
    std::fclose(v);
    ASSERT_EQ(symlink(victim.c_str(), (folder + "/link.dmp").c_str()), 0);
    // A plain existence check would follow this link, find nothing and go on, and the create would
    // then make a file at the link's target.
    ASSERT_EQ(symlink((folder + "/nowhere").c_str(), (folder + "/dangling.dmp").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "/dir.dmp").c_str(), 0700), 0);

    struct Case
    {
        const char* m_name;
        DWORD m_error; // 0: created
    } cases[] = {
        {"/new.dmp", 0},
        {"/new.dmp", ERROR_FILE_EXISTS},
        {"/victim", ERROR_FILE_EXISTS},
        {"/link.dmp", ERROR_FILE_EXISTS},
        {"/dangling.dmp", ERROR_FILE_EXISTS},
        {"/dir.dmp", ERROR_FILE_EXISTS},
        {"/missing/x.dmp", ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        FILE* file = KwPlatformDumpCreateFile((folder + c.m_name).c_str());
        if (c.m_error == 0) {
            ASSERT_NE(file, nullptr) << c.m_name;
            struct stat st
            {};
            ASSERT_EQ(stat((folder + c.m_name).c_str(), &st), 0);
            // Only the owner may read a dump, since it can hold the contents of the process's
            // memory.
            EXPECT_EQ(st.st_mode & 0777, 0600u);
            std::fclose(file);
        } else {
            EXPECT_EQ(file, nullptr) << c.m_name;
            EXPECT_EQ(GetLastError(), c.m_error) << c.m_name;
        }
    }
    char text[8] = {};
    v = std::fopen(victim.c_str(), "rb");
    // Asks for 7 bytes and must get 4, so text added to the victim would be noticed. The eighth
    // byte of text stays 0 and ends the string.
    ASSERT_EQ(std::fread(text, 1, 7, v), 4u);
    std::fclose(v);
    EXPECT_STREQ(text, "keep");
    EXPECT_FALSE(access((folder + "/nowhere").c_str(), F_OK) == 0) << "a dangling link must not be followed";
    // The names inside go first because rmdir removes only an empty folder.
    for (const char* name : {"/new.dmp", "/victim", "/link.dmp", "/dangling.dmp"})
        unlink((folder + name).c_str());
    rmdir((folder + "/dir.dmp").c_str());
    rmdir(folder.c_str());
}

} // namespace
