/*
 * Checks the C runtime style folder and find calls on a real scratch folder. Each test builds its
 * tree partly with native calls, passes backslash paths to the calls under test, and then looks at
 * the result with stat or lstat. Win and Native give the two spellings of the same entry, and both
 * start from m_root, which exists only between SetUp and TearDown. Failures are judged by the
 * return value together with errno, so errno has to be read right after the call it belongs to.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <string>

#include "KwPlatformCrtFiles.h"
#include "KwTestTempDir.h"

namespace {

class KwPlatformCrtFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_root = KwTestMakeTempDir("kwcrt");
        ASSERT_FALSE(m_root.empty());
    }
    void TearDown() override { ASSERT_TRUE(KwTestRemoveTree(m_root)); }

    // The Windows form of a path below the scratch folder.
    std::string Win(const std::string& aRelative) const
    {
        std::string path = m_root + "\\" + aRelative;
        // The scratch folder's own slashes are converted too, not only the joint: a root of /tmp/a
        // with "sub/b" gives \tmp\a\sub\b.
        for (char& c : path) {
            c = c == '/' ? '\\' : c;
        }
        return path;
    }
    std::string Native(const std::string& aRelative) const { return m_root + "/" + aRelative; }

    // Name -> attributes of every entry the pattern lists.
    std::map<std::string, unsigned> List(const std::string& aPattern) const
    {
        std::map<std::string, unsigned> names;
        _finddata_t data;
        intptr_t find = _findfirst(aPattern.c_str(), &data);
        if (find == -1) {
            return names;
        }
        // _findfirst has already filled data with the first entry, so it is stored before
        // _findnext is asked for another.
        do {
            names[data.name] = data.attrib;
        } while (_findnext(find, &data) == 0);
        // Tells a listing that ran out of entries from one that broke off. It comes before
        // _findclose, which may set errno itself.
        EXPECT_EQ(errno, ENOENT);
        EXPECT_EQ(_findclose(find), 0);
        return names;
    }

    std::string m_root;
};

} // namespace

TEST_F(KwPlatformCrtFilesTest, FindListsEntriesWithoutFollowingLinks)
{
    ASSERT_EQ(_mkdir(Win("sub").c_str()), 0);
    std::ofstream(Native("file.bin")) << "12345";
    ASSERT_EQ(symlink(Native("sub").c_str(), Native("link").c_str()), 0);

    std::map<std::string, unsigned> names = List(Win("*.*"));
    // The five are ".", "..", "sub", "file.bin" and "link". The count is asserted first because
    // names[...] below would insert a missing name with attributes 0, and a check for "not a
    // folder" would then pass on it.
    ASSERT_EQ(names.size(), 5u);
    EXPECT_NE(names["."] & _A_SUBDIR, 0u);
    EXPECT_NE(names[".."] & _A_SUBDIR, 0u);
    EXPECT_NE(names["sub"] & _A_SUBDIR, 0u);
    EXPECT_EQ(names["file.bin"] & _A_SUBDIR, 0u);
    EXPECT_EQ(names["link"] & _A_SUBDIR, 0u); // a link to a folder is not a folder

    _finddata_t data;
    intptr_t one = _findfirst(Win("file.bin").c_str(), &data);
    ASSERT_NE(one, -1);
    EXPECT_EQ(data.size, 5u);
    EXPECT_STREQ(data.name, "file.bin");
    _findclose(one);

    EXPECT_EQ(_findfirst(Win("missing\\*.*").c_str(), &data), -1);
    EXPECT_EQ(errno, ENOENT);
    // A handle that no _findfirst returned must be refused with an error code, not used.
    EXPECT_EQ(_findnext(0x12345, &data), -1);
    EXPECT_EQ(errno, EINVAL);
}

TEST_F(KwPlatformCrtFilesTest, RemovingALinkLeavesItsTarget)
{
    ASSERT_EQ(_mkdir(Win("target").c_str()), 0);
    std::ofstream(Native("target/keep.txt")) << "kept";
    ASSERT_EQ(symlink(Native("target").c_str(), Native("dirlink").c_str()), 0);
    std::ofstream(Native("empty")).close();
    ASSERT_EQ(symlink(Native("empty").c_str(), Native("filelink").c_str()), 0);

    // A link is no folder, also with a trailing separator that would make the kernel follow it.
    EXPECT_EQ(_rmdir(Win("dirlink\\").c_str()), -1);
    EXPECT_EQ(_unlink(Win("dirlink").c_str()), 0);
    EXPECT_EQ(_unlink(Win("filelink").c_str()), 0);
    struct stat st;
    // lstat looks at the link itself. stat would fail in the same way for a link that is still
    // there but has lost its target.
    EXPECT_EQ(lstat(Native("dirlink").c_str(), &st), -1);
    EXPECT_EQ(stat(Native("target/keep.txt").c_str(), &st), 0);
    EXPECT_EQ(stat(Native("empty").c_str(), &st), 0);
}

TEST_F(KwPlatformCrtFilesTest, FoldersArePrivateAndRemovedOnlyWhenEmpty)
{
    ASSERT_EQ(_mkdir(Win("private").c_str()), 0);
    struct stat st;
    ASSERT_EQ(stat(Native("private").c_str(), &st), 0);
    // Owner access only, whatever the caller's umask would otherwise leave for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(_mkdir(Win("private").c_str()), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(_mkdir(Win("no\\such").c_str()), -1);
    EXPECT_EQ(errno, ENOENT);

    // The file makes the folder non-empty, so _rmdir has to fail now and succeed once the file is
    // unlinked below.
    std::ofstream(Native("private/f")) << "x";
    EXPECT_EQ(_rmdir(Win("private").c_str()), -1);
    EXPECT_EQ(errno, ENOTEMPTY);
    EXPECT_EQ(_unlink(Win("private").c_str()), -1);
    EXPECT_EQ(_unlink(Win("private\\f").c_str()), 0);
    EXPECT_EQ(_rmdir(Win("private").c_str()), 0);
    EXPECT_EQ(_unlink(nullptr), -1);
    EXPECT_EQ(errno, EINVAL);
}
