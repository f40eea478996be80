/*
 * Checks how the updater builds and cleans its paths: normalising folders, joining addresses,
 * splitting the fields of a description, and mapping a file record to its download and install
 * folders. The first two tests are pure string work. The folder tests use the scratch folder in
 * two spellings, passing the Windows form to the updater's functions and looking at the outcome
 * through the native form. A record's location number and subPath together decide where a file
 * goes, both while downloading and when installed.
 */
#include "UpdatePaths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "UpdateFileRecord.h"
#include "UpdaterTestFolder.h"

namespace {

// Zeroing the record first gives the fields not set here a known value. A string too long for its
// field is cut by snprintf and stays terminated.
UpdateFileRecord Record(int aLocation, const char* aSubPath, const char* aName)
{
    UpdateFileRecord record;
    memset(&record, 0, sizeof(record));
    record.location = aLocation;
    snprintf(record.subPath, sizeof(record.subPath), "%s", aSubPath);
    snprintf(record.fileName, sizeof(record.fileName), "%s", aName);
    return record;
}

// Takes off the final separator so that expected paths can be written with their own leading
// backslash.
std::string ExeFolderNoSlash()
{
    std::string folder;
    GetExeFolder(&folder);
    folder.pop_back();
    return folder;
}

} // namespace

TEST(UpdatePathsTest, PathsNormaliseAndAddressesJoin)
{
    // Slashes become backslashes, and the trailing flag decides whether the result ends in one.
    // Without it a single backslash is taken off, so "bin\\\\" keeps one of its two. With the
    // drive check on, a share or a colon that is not the second character gives an empty result,
    // and "c:a" gains the backslash after its drive. Empty input stays empty.
    struct Norm
    {
        const char* in;
        int trailing;
        int driveCheck;
        const char* out;
    } norms[] = {
        {"c:/a/b/", 0, 1, "c:\\a\\b"},
        {"c:a", 1, 1, "c:\\a\\"},
        {"\\\\server\\share", 1, 1, ""},
        {"bin/x", 1, 0, "bin\\x\\"},
        {"bin\\\\", 0, 0, "bin\\"},
        {"", 1, 0, ""},
        {"D:", 0, 1, "D:"},
        {"ab:c", 1, 1, ""},
    };
    for (const Norm& n : norms) {
        // The old content shows that the output is overwritten even when the result is empty.
        std::string out = "stale";
        NormalizePath(n.in, n.trailing, &out, n.driveCheck);
        EXPECT_EQ(out, n.out) << n.in;
    }
    // Exactly one slash ends up between the two parts, whether both, one or neither brings it. An
    // empty part leaves the other unchanged, slash included, while a null one clears the output.
    struct Join
    {
        const char* base;
        const char* path;
        const char* out;
    } joins[] = {
        {"https://a/", "/f.zip", "https://a/f.zip"},
        {"https://a", "f.zip", "https://a/f.zip"},
        {"", "/f.zip", "/f.zip"},
        {"https://a", "", "https://a"},
        {nullptr, "f", ""},
        {"https://a", nullptr, ""},
    };
    for (const Join& j : joins) {
        std::string out = "stale";
        JoinUrl(j.base, j.path, &out);
        EXPECT_EQ(out, j.out) << (j.base ? j.base : "null") << " + " << (j.path ? j.path : "null");
    }
}

TEST(UpdatePathsTest, FieldsAreCountedAndTakenAsTheDescriptionReadsThem)
{
    std::string trimmed;
    TrimText(&trimmed, " \f\n\t\r\va b\v\r\t\n\f ");
    EXPECT_EQ(trimmed, "a b");
    // Text is trimmed before counting, so blanks alone make no field. Empty fields do count: "a;;"
    // has three.
    EXPECT_EQ(CountFields("  a;b;c \r\n", ";"), 3);
    EXPECT_EQ(CountFields(" \t ", ";"), 0);
    EXPECT_EQ(CountFields("a;;", ";"), 3);
    EXPECT_EQ(CountFields("a::b::c", "::"), 3);

    // Fields are numbered from 1, and the result tells whether more follow: field 2 of "a;b;c"
    // gives true, field 3 false. A number past the end yields the last field. Number 0 returns
    // true and leaves the output alone.
    struct Field
    {
        const char* text;
        int n;
        const char* out;
        bool result;
    } fields[] = {
        {"a;b;c", 2, "b", true}, {"a;b;c", 3, "c", false},        {"a;b", 5, "b", false},
        {"a;b;c", 1, "a", true}, {"a;b;c", 0, "untouched", true}, {"", 1, "", false},
    };
    for (const Field& f : fields) {
        std::string out = "untouched";
        EXPECT_EQ(GetField(f.text, f.n, ";", &out), f.result) << f.text << " " << f.n;
        EXPECT_EQ(out, f.out) << f.text << " " << f.n;
    }
}

using UpdateFoldersTest = CUpdaterTestFolder;

TEST_F(UpdateFoldersTest, DownloadAndInstallFoldersFollowTheLocationKind)
{
    std::string root = m_Folder.substr(0, m_Folder.size() - 1);
    UpdateFileRecord bin = Record(1, "bin\\", "a.dll");
    // The location number and the subPath run together without a separator, so location 1 with
    // "bin\\" downloads into "1bin". The root is accepted with or without its final backslash.
    EXPECT_EQ(GetTempFolder(&bin, root.c_str()), root + "\\1bin\\");
    EXPECT_EQ(GetTempFile(&bin, m_Folder.c_str()), root + "\\1bin\\a.dll");
    EXPECT_EQ(GetDestFile(&bin, root.c_str()), root + "\\bin\\a.dll");

    // Every absolute-folder file shares the download folder "0".
    UpdateFileRecord absolute = Record(0, "C:\\elsewhere\\", "b.dll");
    EXPECT_EQ(GetTempFolder(&absolute, root.c_str()), root + "\\0\\");
    // For location 0 the subPath is the whole destination and the given root plays no part.
    EXPECT_EQ(GetDestFolder(&absolute, root.c_str()), "C:\\elsewhere\\");

    // No usable work or temporary folder: the executable's folder.
    std::string exe = ExeFolderNoSlash();
    EXPECT_EQ(GetDestFolder(&bin, ""), exe + "\\bin\\");
    EXPECT_EQ(GetDestFolder(&bin, "\\\\server\\share"), exe + "\\bin\\");
    // A root that does not exist is not created: the download folder moves below UpdateTemp beside
    // the executable.
    EXPECT_EQ(GetTempFolder(&bin, (root + "\\missing").c_str()), exe + "\\UpdateTemp\\1bin\\");

    char windows[MAX_PATH];
    ASSERT_GT(GetWindowsDirectoryA(windows, sizeof(windows)), 0u);
    // Locations 2 and 4 lie below the Windows folder, so the work folder passed in has no effect
    // on them.
    UpdateFileRecord system = Record(2, "", "s.dll");
    UpdateFileRecord printer = Record(4, "x\\", "p.dll");
    EXPECT_EQ(GetDestFolder(&system, root.c_str()), std::string(windows) + "\\system32\\");
    EXPECT_EQ(GetDestFolder(&printer, root.c_str()), std::string(windows) + "\\system32\\spool\\drivers\\w32x86\\x\\");
}

TEST_F(UpdateFoldersTest, FoldersAreMadeWholeAndDeletedWithoutFollowingLinks)
{
    CPath::MakePath((m_Folder + "a\\b\\c\\").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(m_Native + "/a/b/c"));

    // Something outside the tree that a link inside it points to.
    std::filesystem::create_directories(m_Native + "/outside");
    std::ofstream(m_Native + "/outside/keep.txt") << "keep";
    std::ofstream(m_Native + "/a/b/c/f.txt") << "gone";
    // Deleting has to remove the link itself. Going through it would take keep.txt, which lies
    // outside the tree.
    ASSERT_EQ(symlink((m_Native + "/outside").c_str(), (m_Native + "/a/b/link").c_str()), 0);

    EXPECT_EQ(DeleteFolderTree((m_Folder + "a").c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(m_Native + "/a"));
    EXPECT_EQ(KwTestReadFile(m_Native + "/outside/keep.txt"), "keep");

    // A folder that is not there counts as deleted. A relative path also returns 1.
    EXPECT_EQ(DeleteFolderTree((m_Folder + "missing").c_str()), 1);
    EXPECT_EQ(DeleteFolderTree("relative\\folder"), 1);
}

// A file with a subPath is downloaded into "1bin", not "1": clearing only the kind folders left it behind.
TEST_F(UpdateFoldersTest, ClearingTheTemporaryRootTakesTheDownloadFoldersOfTheFilesAndNothingElse)
{
    UpdateFileRecord files[] = {Record(1, "bin\\", "a.dll"), Record(1, "lib\\x\\", "b.so"), Record(3, "", "c.dll")};
    for (const UpdateFileRecord& file : files) {
        CPath::MakePath(GetTempFolder(&file, m_Folder.c_str()).c_str());
        std::ofstream(KwPlatformToNativePath(GetTempFile(&file, m_Folder.c_str()).c_str())) << "downloaded";
    }
    // The name starts with a location number, but no record leads to it. Clearing by the pattern
    // of the name instead of by the records would take it.
    std::filesystem::create_directories(m_Native + "/1photos");
    std::ofstream(m_Native + "/notes.txt") << "keep";

    DeleteUpdateTemp(m_Folder.c_str(), files, std::size(files));
    for (const char* gone : {"1bin", "1lib", "3"}) {
        EXPECT_FALSE(std::filesystem::exists(m_Native + "/" + gone)) << gone;
    }
    EXPECT_TRUE(std::filesystem::is_directory(m_Native + "/1photos"));
    EXPECT_EQ(KwTestReadFile(m_Native + "/notes.txt"), "keep");
}
