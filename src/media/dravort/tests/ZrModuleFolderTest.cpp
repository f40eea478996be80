/*
 * Tests how Zr_InitModuleFolder finds the module's folder and how file names are appended to it.
 * FakeQuery stands in for the system call: it serves g_fakePath and counts its calls in g_queries.
 * The folder sits in one shared buffer, where an append writes a name behind it and a reset cuts
 * that name off, so an append has to be undone before the folder is read again. TearDown loads the
 * real path for the next test.
 */
#include "ZrModuleFolder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "KwPlatformFiles.h"

namespace {

std::u16string g_fakePath;
int g_queries = 0;

// GetModuleFileNameW rules: a buffer too small gets the path cut to aSize - 1 and ERROR_INSUFFICIENT_BUFFER.
DWORD FakeQuery(WCHAR* aBuffer, DWORD aSize)
{
    ++g_queries;
    if (g_fakePath.empty())
        return 0;
    // The terminator needs room too: 275 characters fit a buffer of 276, but 276 do not.
    if (g_fakePath.size() + 1 > aSize) {
        g_fakePath.copy(aBuffer, aSize - 1);
        aBuffer[aSize - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return aSize;
    }
    g_fakePath.copy(aBuffer, g_fakePath.size());
    aBuffer[g_fakePath.size()] = 0;
    return static_cast<DWORD>(g_fakePath.size());
}

std::u16string Folder()
{
    return std::u16string(Zr_GetModuleFolder());
}

class ZrModuleFolderTest : public testing::Test
{
protected:
    // The last test reads the real folder without an init of its own, so a fake one must not stay
    // behind.
    void TearDown() override
    {
        Zr_InitSystemInfo();
        Zr_InitModuleFolder(Zr_QueryOwnModulePath);
    }
};

TEST_F(ZrModuleFolderTest, FolderEndsAfterTheLastSeparator)
{
    struct Case
    {
        std::u16string m_path;
        std::u16string m_folder; // what the buffer then holds
        int m_length;
    } cases[] = {
        {u"C:\\work\\bin\\libdravort.so", u"C:\\work\\bin\\", 12},
        {u"/opt/media/libdravort.so", u"/opt/media/", 11},
        {u"C:\\a/b\\c/libdravort.so", u"C:\\a/b\\c/", 9},
        {u"libdravort.so", u"libdravort.so", 0},
        {u"\\", u"\\", 0},
        {u"\\libdravort.so", u"\\libdravort.so", 0}, // a separator only in first place is not searched
        {u"a\\", u"a\\", 2},
    };
    for (const Case& c : cases) {
        g_fakePath = c.m_path;
        EXPECT_TRUE(Zr_InitModuleFolder(FakeQuery));
        EXPECT_EQ(Folder(), c.m_folder);
        EXPECT_EQ(Zr_GetModuleFolderLength(), c.m_length);
    }
}

TEST_F(ZrModuleFolderTest, LongPathsMoveToTheLargerBuffer)
{
    for (size_t total : {size_t(275), size_t(276), size_t(300), size_t(551)}) {
        // 3 characters for the drive, 1 for the last separator and 12 for the file name bring the
        // path to exactly total.
        std::u16string folder = u"C:\\" + std::u16string(total - 3 - 1 - 12, u'd') + u"\\";
        g_fakePath = folder + u"libdrav.so.1";
        ASSERT_EQ(g_fakePath.size(), total);
        g_queries = 0;
        EXPECT_TRUE(Zr_InitModuleFolder(FakeQuery));
        EXPECT_EQ(Folder(), folder) << total;
        EXPECT_EQ(Zr_GetModuleFolderLength(), static_cast<int>(folder.size()));
        // Up to 275 characters one query is enough; from 276 on a second one with the larger
        // buffer follows.
        EXPECT_EQ(g_queries, total >= 276 ? 2 : 1) << total;
        // The whole folder room is usable for appending.
        WCHAR* full = Zr_AppendModuleFolder(u"x.dll");
        ASSERT_NE(full, nullptr);
        EXPECT_EQ(std::u16string(full), folder + u"x.dll");
        Zr_ResetModuleFolder();
    }
}

TEST_F(ZrModuleFolderTest, UnreadableOrCutPathsGiveNoFolder)
{
    g_fakePath.clear();
    EXPECT_FALSE(Zr_InitModuleFolder(FakeQuery));
    EXPECT_EQ(Zr_GetModuleFolderLength(), 0);
    // Cut even in the larger buffer: a folder taken from it would name another folder.
    g_fakePath = u"C:\\" + std::u16string(300, u'a') + u"\\" + std::u16string(300, u'b') + u"\\lib.so";
    // The 611 characters are still cut, yet the init reports success: the result is an empty
    // folder, to which a name can still be appended.
    EXPECT_TRUE(Zr_InitModuleFolder(FakeQuery));
    EXPECT_EQ(Zr_GetModuleFolderLength(), 0);
    EXPECT_EQ(Folder(), u"");
    EXPECT_NE(Zr_AppendModuleFolder(u"x.dll"), nullptr);
    Zr_ResetModuleFolder();
}

TEST_F(ZrModuleFolderTest, AppendAndResetKeepTheFolder)
{
    g_fakePath = u"C:\\bin\\libdravort.so";
    ASSERT_TRUE(Zr_InitModuleFolder(FakeQuery));
    WCHAR* full = Zr_AppendModuleFolder(u"DravoAudio.dll");
    ASSERT_NE(full, nullptr);
    // The result is the folder buffer itself, so its text changes with the next append or reset.
    EXPECT_EQ(full, Zr_GetModuleFolder());
    EXPECT_EQ(std::u16string(full), u"C:\\bin\\DravoAudio.dll");
    Zr_ResetModuleFolder();
    EXPECT_EQ(Folder(), u"C:\\bin\\");
    // A name that does not fit leaves the buffer alone instead of running past it.
    std::u16string huge(kZrModuleFolderStaticSize, u'n');
    EXPECT_EQ(Zr_AppendModuleFolder(huge.c_str()), nullptr);
    EXPECT_EQ(Folder(), u"C:\\bin\\");
    // The folder has 7 characters and the terminator takes 1, so this name fills the buffer to its
    // last element.
    std::u16string fits(kZrModuleFolderStaticSize - 1 - 7, u'n');
    EXPECT_NE(Zr_AppendModuleFolder(fits.c_str()), nullptr);
    Zr_ResetModuleFolder();
    EXPECT_EQ(Zr_AppendModuleFolder(nullptr), nullptr);
}

TEST_F(ZrModuleFolderTest, RealFolderIsTheLibrarysAndPageSizeIsTheSystems)
{
    EXPECT_EQ(Zr_GetPageSize(), static_cast<DWORD>(sysconf(_SC_PAGESIZE)));
    const char* bin = std::getenv("KW_TEST_BIN_DIR");
    // Skipped when there is no folder to compare with; the page size has been checked by then.
    if (!bin)
        GTEST_SKIP() << "needs KW_TEST_BIN_DIR";
    std::string expected = KwPlatformFromNativePath(bin) + "\\";
    std::string actual;
    for (const WCHAR* at = Zr_GetModuleFolder(); *at; ++at)
        actual.push_back(static_cast<char>(*at));
    EXPECT_EQ(actual, expected);
    EXPECT_EQ(Zr_GetModuleFolderLength(), static_cast<int>(expected.size()));
}

} // namespace
