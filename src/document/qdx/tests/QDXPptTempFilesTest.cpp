/*
 * Checks that a temporary file asked for by a fixed name ends up as a fresh, regular file in the
 * user's own folder. The first test asks for several names in a row and inspects the files; the
 * second works out the next name, occupies it with a symbolic link and expects a different file.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "KwPlatformFiles.h"
#include "KwPlatformThreads.h"
#include "QDXTestSupport.h"
#include "import/ppt/QDXPptTempFiles.h"
#include "util/QDXTempPath.h"

namespace {

using QDXPptTempFilesTest = CQDXTestFolder;

// Every use of a fixed name gets a file of its own in the per-user folder, which only this user may enter.
TEST_F(QDXPptTempFilesTest, EachUseGetsItsOwnFileInThePerUserFolder)
{
    char folder[260];
    std::set<std::string> seen;
    // VTEMF.emf comes twice, since a repeated name must still give a new path; wshp and bkwmf have
    // no extension to keep.
    for (const char* name : {"VTEMF.emf", "VTJPEG.jpg", "VTWMF.wmf", "wshp", "bkwmf", "VTEMF.emf"}) {
        const std::string path = QDXPptTempFile(name);
        ASSERT_FALSE(path.empty()) << name;
        ASSERT_TRUE(QDXGetTempPath(folder, 1, sizeof(folder)));
        EXPECT_EQ(path.rfind(folder, 0), 0u) << path;
        EXPECT_TRUE(seen.insert(path).second) << path;
        const std::string native = KwPlatformToNativePath(path.c_str());
        struct stat st
        {};
        // lstat() reports a link as a link, where stat() would follow it and let it pass as a
        // regular file.
        ASSERT_EQ(lstat(native.c_str(), &st), 0) << native;
        EXPECT_TRUE(S_ISREG(st.st_mode));
        const std::string dot = std::string(name).find('.') != std::string::npos
                                    ? std::string(name).substr(std::string(name).find('.'))
                                    : "";
        EXPECT_EQ(native.substr(native.size() - dot.size()), dot);
    }
    struct stat dir
    {};
    ASSERT_EQ(stat(KwPlatformToNativePath(folder).c_str(), &dir), 0);
    // 077 covers the permission bits of group and others.
    EXPECT_EQ(dir.st_mode & 077, 0u);
}

// A link planted where the next name would be is passed over, and what it points to stays untouched.
TEST_F(QDXPptTempFilesTest, PlantedLinksAreNeverFollowed)
{
    ASSERT_FALSE(QDXPptTempFile("VTWMF.wmf").empty()); // makes the folder
    char folder[260];
    ASSERT_TRUE(QDXGetTempPath(folder, 1, sizeof(folder)));
    const std::string target = NativePath("precious.txt");
    std::ofstream(target) << "keep";
    char planted[400];
    // Asking for the counter uses up a value, so the file made next is expected to take the one
    // after it: if this returns 5, the link is planted at 6. Nothing else may draw from the
    // counter in between.
    const DWORD next = QDXNextTempCounter() + 1;
    std::snprintf(planted, sizeof(planted), "%sVTWMF-%lx-%lx.wmf", folder,
                  static_cast<unsigned long>(GetCurrentProcessId()), static_cast<unsigned long>(next));
    const std::string link = KwPlatformToNativePath(planted);
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0) << link;
    const std::string made = QDXPptTempFile("VTWMF.wmf");
    ASSERT_FALSE(made.empty());
    EXPECT_NE(KwPlatformToNativePath(made.c_str()), link);
    std::ifstream in(target);
    std::string text;
    in >> text;
    EXPECT_EQ(text, "keep");
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_TRUE(QDXPptTempFile(nullptr).empty());
    EXPECT_TRUE(QDXPptTempFile("").empty());
}

} // namespace
