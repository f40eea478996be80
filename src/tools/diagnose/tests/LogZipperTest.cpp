// Log archives, read back by an outside reader.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <string>

#include "KwPlatformFiles.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"
#include "LogZipper.h"

namespace {

// The archive's entries as Python's reader sees them: "name method y-m-d h:m:s size" a line.
std::string ListZip(const std::string& aFolder, const std::string& aZip)
{
    // testzip reads every entry and checks its CRC, giving None when all are sound. The stream is
    // a temporary, so the script is closed and complete before Python starts.
    std::ofstream(aFolder + "/list.py")
        << "import sys, zipfile\n"
           "z = zipfile.ZipFile(sys.argv[1])\n"
           "assert z.testzip() is None\n"
           "for i in z.infolist():\n"
           "    print(i.filename, i.compress_type, '%d-%d-%d %d:%d:%d' % i.date_time, i.file_size)\n";
    CKwTestProcess python;
    // EXPECT, since ASSERT cannot be used in a function that returns a string; after a failed
    // start the caller's comparison fails too.
    EXPECT_TRUE(python.Start({"python3", aFolder + "/list.py", aZip}, CKwTestProcess::PIPE_OUTPUT));
    return python.ReadAll(60000);
}

std::string Local(time_t aWhen)
{
    tm parts{};
    localtime_r(&aWhen, &parts);
    char text[64];
    // Must keep the form of the Python line, numbers without leading zeros, as the two texts are
    // compared whole. tm counts years from 1900 and months from 0.
    std::snprintf(text, sizeof(text), "%d-%d-%d %d:%d:%d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday,
                  parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

} // namespace

TEST(LogZipperTest, EntriesAreDeflatedUnderTheirNamesWithLocalTimes)
{
    std::string folder = KwTestMakeTempDir("kwlogzip");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    ::mkdir((folder + "/sub").c_str(), 0700);
    std::ofstream(folder + "/a.log") << std::string(5000, 'a');
    std::ofstream(folder + "/sub/b.log") << "b";
    const time_t when = 1700000000; // 2023-11-14, a time of no daylight change
    // Applied after both files are written, as writing renews the time. ZIP keeps seconds in steps
    // of two, and 22:13:20 is even, so the stamp comes back unrounded.
    utimbuf times{when, when};
    ::utime((folder + "/a.log").c_str(), &times);
    ::utime((folder + "/sub/b.log").c_str(), &times);
    const std::string base = KwPlatformFromNativePath(folder.c_str());
    const std::string zip = base + "\\logs.zip";

    CLogZipper zipper;
    // With null as the second argument the entries are named from the archive's own folder, as the
    // listing below shows.
    ASSERT_TRUE(zipper.OpenZip(zip.c_str(), nullptr, false));
    EXPECT_TRUE(zipper.AddFileToZip((base + "\\sub\\b.log").c_str(), true)); // bare name
    EXPECT_TRUE(zipper.AddFileToZip((base + "\\a.log").c_str(), false)); // below the base folder
    EXPECT_TRUE(zipper.AddFileToZip("sub\\b.log", false)); // relative to it
    EXPECT_FALSE(zipper.AddFileToZip("..\\a.log", false)); // out of it
    EXPECT_FALSE(zipper.AddFileToZip("C:\\elsewhere\\a.log", false));
    EXPECT_FALSE(zipper.AddFileToZip((base + "\\missing.log").c_str(), true));
    // Only the three accepted files count, b.log twice under its two names: 1 + 5000 + 1 = 5002
    // bytes. The refused ones leave both totals alone.
    EXPECT_EQ(zipper.GetFileCount(), 3);
    EXPECT_EQ(zipper.GetTotalBytes(), 5002u);
    EXPECT_TRUE(zipper.CloseZip());
    EXPECT_FALSE(zipper.AddFileToZip((base + "\\a.log").c_str(), true)); // closed

    const std::string stamp = Local(when);
    // Entries come in the order they were added, with forward slashes; 8 is the ZIP number for
    // deflate.
    EXPECT_EQ(ListZip(folder, folder + "/logs.zip"),
              "b.log 8 " + stamp + " 1\na.log 8 " + stamp + " 5000\nsub/b.log 8 " + stamp + " 1\n");

    SYSTEMTIME modified{};
    EXPECT_TRUE(CLogZipper::GetLastModified((base + "\\a.log").c_str(), modified, false));
    EXPECT_EQ(modified.wYear, 2023);
    EXPECT_EQ(modified.wHour, 22); // 22:13:20 UTC
    // The year still holds 2023 from the call before, so the 0 below shows that a failure clears
    // the result.
    EXPECT_FALSE(CLogZipper::GetLastModified((base + "\\missing.log").c_str(), modified, true));
    EXPECT_EQ(modified.wYear, 0);
}

TEST(LogZipperTest, ALinkIsNeitherArchivedNorWrittenThrough)
{
    std::string folder = KwTestMakeTempDir("kwlogziplink");
    ASSERT_TRUE(KwTestIsScratchFolder(folder));
    std::ofstream(folder + "/outside.txt") << "keep";
    ASSERT_EQ(::symlink((folder + "/outside.txt").c_str(), (folder + "/in.log").c_str()), 0);
    ASSERT_EQ(::symlink((folder + "/outside.txt").c_str(), (folder + "/out.zip").c_str()), 0);
    const std::string base = KwPlatformFromNativePath(folder.c_str());
    CLogZipper zipper;
    EXPECT_FALSE(zipper.OpenZip((base + "\\out.zip").c_str(), nullptr, false));
    // The same object opens another archive after the refusal, so a failed OpenZip leaves it
    // usable.
    ASSERT_TRUE(zipper.OpenZip((base + "\\real.zip").c_str(), nullptr, false));
    EXPECT_FALSE(zipper.AddFileToZip((base + "\\in.log").c_str(), true));
    EXPECT_TRUE(zipper.CloseZip());
    // Read through its own path: neither the refused archive nor the refused entry changed the
    // links' target.
    EXPECT_EQ(KwTestReadFile(folder + "/outside.txt"), "keep");
}
