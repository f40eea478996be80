// Cache files: created on first use, written and read at offsets, opened again after a failure without losing
// their content, and deleted.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "DiskFile.h"
#include "FileStoreTestUtil.h"
#include "KwTestLogProbe.h"
#include "KwTestTempDir.h"

namespace {

class CDiskFileTest : public CFileStoreTest
{
protected:
    std::string WinPath(const std::string& aName) const { return std::string(m_store->GetDataDir()) + aName; }
    std::string NativePath(const std::string& aName) const { return NativeDataDir() + aName; }
    std::string Content(const std::string& aName) const { return KwTestReadFile(NativePath(aName)); }
};

} // namespace

TEST_F(CDiskFileTest, FirstWriteCreatesTheFileAndLeavesAGapBeforeItsOffset)
{
    CKwComAutoPtr<CDiskFile> file(new CDiskFile(WinPath("gap.cce")));
    struct stat st;
    EXPECT_EQ(stat(NativePath("gap.cce").c_str(), &st), -1); // not opened yet
    ASSERT_EQ(file->WriteData("abc", 10, 3), 0);
    ASSERT_EQ(stat(NativePath("gap.cce").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 13);
    EXPECT_EQ(Content("gap.cce").substr(10), "abc");
    char buf[3];
    DWORD length = 3;
    ASSERT_EQ(file->ReaddData(buf, 10, length), 0);
    EXPECT_EQ(std::string(buf, 3), "abc");
    EXPECT_EQ(length, 3u);
}

TEST_F(CDiskFileTest, ReadPastTheEndFailsAndTheNextAccessKeepsTheContent)
{
    CKwComAutoPtr<CDiskFile> file(new CDiskFile(WinPath("keep.cce")));
    const std::string bytes = FsBlockBytes(1000, 3);
    ASSERT_EQ(file->WriteData(bytes.data(), 0, 1000), 0);
    char buf[100];
    DWORD length = 100;
    EXPECT_EQ(file->ReaddData(buf, 950, length), 10006); // only 50 bytes are there
    // Opened again for the next write: the bytes before stay, the new ones land at their offset.
    ASSERT_EQ(file->WriteData("xyz", 1000, 3), 0);
    EXPECT_EQ(Content("keep.cce"), bytes + "xyz");
    length = 100;
    ASSERT_EQ(file->ReaddData(buf, 0, length), 0);
    EXPECT_EQ(std::string(buf, 100), bytes.substr(0, 100));
}

TEST_F(CDiskFileTest, FailedFlushIsAFailedWrite)
{
    CKwComAutoPtr<CDiskFile> file(new CDiskFile(WinPath("flush.cce")));
    ASSERT_EQ(file->WriteData("first", 0, 5), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // A small write fits the stream's buffer: it can only fail when flushed.
    const int rv = file->WriteData("late", 8192, 4);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(rv, 10006);
    ASSERT_EQ(file->WriteData("late", 8192, 4), 0);
    EXPECT_EQ(Content("flush.cce").substr(0, 5), "first");
}

TEST_F(CDiskFileTest, RefusedArgumentsAndRemoval)
{
    CKwComAutoPtr<CDiskFile> never(new CDiskFile(WinPath("never.cce")));
    EXPECT_EQ(never->RemoveMee(), 10006); // nothing to delete

    CKwComAutoPtr<CDiskFile> file(new CDiskFile(WinPath("gone.cce")));
    char buf[4];
    DWORD length = 0;
    EXPECT_EQ(file->WriteData(nullptr, 0, 4), 10008);
    EXPECT_EQ(file->WriteData("abcd", 0, 0), 10008);
    EXPECT_EQ(file->ReaddData(buf, 0, length), 10008);
    EXPECT_EQ(file->Open(""), 10008);
    ASSERT_EQ(file->WriteData("abcd", 0, 4), 0);
    EXPECT_EQ(file->RemoveMee(), 0);
    struct stat st;
    EXPECT_EQ(stat(NativePath("gone.cce").c_str(), &st), -1);
}

TEST_F(CDiskFileTest, DataFolderRemovedBehindTheStoresBackIsMadeAgain)
{
    CKwComAutoPtr<CDiskFile> file(new CDiskFile(WinPath("again.cce")));
    ASSERT_TRUE(KwTestRemoveTree(NativeDataDir()));
    ASSERT_EQ(file->WriteData("back", 0, 4), 0);
    EXPECT_EQ(Content("again.cce"), "back");
    struct stat st;
    ASSERT_EQ(stat(NativeDataDir().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

namespace {

// A 1 MiB file system of its own over a folder while it lives.
class CSmallDisk
{
public:
    explicit CSmallDisk(const std::string& aFolder) : m_folder(aFolder)
    {
        m_mounted = mount("tmpfs", aFolder.c_str(), "tmpfs", 0, "size=1m,mode=0700") == 0;
        if (!m_mounted)
            m_error = errno;
    }
    ~CSmallDisk()
    {
        if (m_mounted)
            umount2(m_folder.c_str(), MNT_DETACH);
    }
    bool Mounted() const { return m_mounted; }
    int Error() const { return m_error; }

private:
    std::string m_folder;
    bool m_mounted = false;
    int m_error = 0;
};

size_t CountLines(const CKwTestLogProbe& aProbe, const std::string& aText)
{
    size_t count = 0;
    for (const std::string& line : aProbe.Lines())
        count += line.find(aText) != std::string::npos ? 1 : 0;
    return count;
}

} // namespace

// A full disk is reported as one (ERROR_DISK_FULL, 112), whether the write or the flush finds it: the stream's error
// flag, 32, used to stand in its place, which reads as a sharing violation.
TEST_F(CDiskFileTest, FullDiskIsReportedAsDiskFull)
{
    // Mounting needs root; CI runs as root, so there it must work.
    const bool ci = std::getenv("CI") != nullptr;
    if (geteuid() != 0) {
        if (ci)
            FAIL() << "a small file system needs root to be mounted";
        GTEST_SKIP() << "a small file system needs root to be mounted";
    }
    CSmallDisk disk(NativeDataDir());
    if (!disk.Mounted()) {
        if (ci)
            FAIL() << "tmpfs cannot be mounted: " << std::strerror(disk.Error());
        GTEST_SKIP() << "tmpfs cannot be mounted: " << std::strerror(disk.Error());
    }
    struct
    {
        const char* name;
        const char* file;
        DWORD length;
        const char* line;
    } cases[] = {
        // Larger than the stream's buffer: written at once, past the end of the disk.
        {"a write larger than the disk", "big.cce", 2 * 1024 * 1024, "fwrite Failed. Error Ret: 112 filename="},
        // Kept in the stream's buffer: the flush finds the disk full.
        {"a small write on the full disk", "small.cce", 100, "fflush Failed. Error Ret: 112 filename="},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = FsBlockBytes(c.length, 5);
        CKwComAutoPtr<CDiskFile> file(new CDiskFile(WinPath(c.file)));
        CKwTestLogProbe probe;
        EXPECT_EQ(file->WriteData(bytes.data(), 0, c.length), 10006);
        EXPECT_EQ(CountLines(probe, c.line), 1u) << ::testing::PrintToString(probe.Lines());
    }
}
