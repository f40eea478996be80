/*
 * Checks the Windows-style file calls on a native file system: paths, streams, folders, searches,
 * handles and sharing. The fixture makes a scratch folder and names it as the drive root, so a
 * "C:\" path given to a call under test and a Native path given to a system call meet at the same
 * file. Tests set the scene and judge the result from the native side, which keeps a fault shared
 * by two platform calls from hiding itself. Environment variables and the current folder belong to
 * the whole process, so tests that change them put them back, and the last error must be read
 * before another call replaces it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"

namespace {

// A scratch folder that is also the drive root, so "C:\..." paths land inside it.
class KwPlatformFilesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_root = KwTestMakeTempDir("kwfiles");
        ASSERT_FALSE(m_root.empty());
        // Set before the first "C:\" path is used: without it such paths would lead to the real
        // root folder.
        setenv("KW_DRIVE_ROOT", m_root.c_str(), 1);
    }

    void TearDown() override
    {
        ASSERT_TRUE(KwTestRemoveTree(m_root));
        unsetenv("KW_DRIVE_ROOT");
    }

    std::string Native(const std::string& aRelative) const { return m_root + "/" + aRelative; }

    // Writes through the native path and in binary, so the bytes on disk are exactly aBytes, with
    // no newline conversion of the platform calls involved.
    void PutBytes(const std::string& aRelative, const std::string& aBytes) const
    {
        std::ofstream out(Native(aRelative), std::ios::binary);
        out << aBytes;
    }

    std::string GetBytes(const std::string& aRelative) const { return KwTestReadFile(Native(aRelative)); }

    // Collects the names in the order in which they are found, so comparing with a list checks the
    // order too. *aError is written only when the first call finds nothing, and an empty result is
    // how the caller sees that.
    std::vector<std::string> Find(const std::string& aPattern, DWORD* aError = nullptr) const
    {
        std::vector<std::string> names;
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA(aPattern.c_str(), &data);
        if (find == INVALID_HANDLE_VALUE) {
            if (aError != nullptr) {
                *aError = GetLastError();
            }
            return names;
        }
        // The first call has already delivered an entry, so it is taken before the next one is
        // asked for.
        do {
            names.emplace_back(data.cFileName);
        } while (FindNextFileA(find, &data));
        // The end of a listing is reported as an error code of its own, which tells it from a
        // search that broke off.
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NO_MORE_FILES));
        EXPECT_TRUE(FindClose(find));
        return names;
    }

    std::string m_root;
};

} // namespace

// C: is the root itself and any other letter a lower-case folder below it, so D:\data becomes
// /r/d/data. A variable for the letter wins over that, so e:\film.mp4 goes to /media/e. The slash
// at the end of "/r/" must not be doubled.
TEST(KwPlatformPathTest, WindowsToNativeTable)
{
    setenv("KW_DRIVE_ROOT", "/r/", 1);
    setenv("KW_DRIVE_E_ROOT", "/media/e", 1);
    struct Case
    {
        const char* m_windows;
        const char* m_native;
    };
    // Doubled backslashes shrink to one slash, but a closing one is kept. Dots are not resolved.
    // Without a drive letter only the separators change and no root is put in front.
    const Case cases[] = {
        {"C:\\logs\\a.log", "/r/logs/a.log"},
        {"c:\\XW\\logs", "/r/XW/logs"},
        {"C:", "/r"},
        {"C:\\", "/r"},
        {"C:relative", "/r/relative"},
        {"C:\\a\\\\b\\", "/r/a/b/"},
        {"D:\\data", "/r/d/data"},
        {"e:\\film.mp4", "/media/e/film.mp4"},
        {"conf\\vtorel.ini", "conf/vtorel.ini"},
        {".\\x\\..\\y", "./x/../y"},
        {"\\tmp\\a", "/tmp/a"},
        {"\\\\server\\share", "/server/share"},
        {"/already/native", "/already/native"},
        {"mixed/and\\back", "mixed/and/back"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KwPlatformToNativePath(c.m_windows), c.m_native) << c.m_windows;
    }
    EXPECT_EQ(KwPlatformToNativePath(nullptr), "");

    // With no variables set the root is "/", so C:\logs is /logs and D: is /d.
    unsetenv("KW_DRIVE_ROOT");
    unsetenv("KW_DRIVE_E_ROOT");
    EXPECT_EQ(KwPlatformToNativePath("C:\\logs"), "/logs");
    EXPECT_EQ(KwPlatformToNativePath("C:\\"), "/");
    EXPECT_EQ(KwPlatformToNativePath("D:\\x"), "/d/x");
}

// A root has to match a whole folder name: /rx/not/inside begins with the letters of /r but is not
// below it, so it gets no drive letter.
TEST(KwPlatformPathTest, NativeToWindowsTableAndRoundTrip)
{
    setenv("KW_DRIVE_ROOT", "/r", 1);
    struct Case
    {
        const char* m_native;
        const char* m_windows;
    };
    const Case cases[] = {
        {"/r/logs/a.log", "C:\\logs\\a.log"},
        {"/r", "C:\\"},
        {"/r/", "C:\\"},
        {"/rx/not/inside", "\\rx\\not\\inside"},
        {"/other/x", "\\other\\x"},
        {"rel/p", "rel\\p"},
    };
    for (const Case& c : cases) {
        std::string windows = KwPlatformFromNativePath(c.m_native);
        EXPECT_EQ(windows, c.m_windows) << c.m_native;
        // Back again lands on the same file.
        std::string again = KwPlatformToNativePath(windows.c_str());
        std::string expected = c.m_native;
        // "/r/" becomes "C:\", which leads back to "/r" without the closing slash, so the expected
        // path drops it too.
        if (expected.size() > 1 && expected.back() == '/') {
            expected.pop_back();
        }
        EXPECT_EQ(again, expected) << c.m_native;
    }
    unsetenv("KW_DRIVE_ROOT");
    // With the root at "/" every absolute native path lies on drive C:.
    EXPECT_EQ(KwPlatformFromNativePath("/home/u/.config"), "C:\\home\\u\\.config");
    EXPECT_EQ(KwPlatformToNativePath(KwPlatformFromNativePath("/home/u/.config").c_str()), "/home/u/.config");
}

TEST_F(KwPlatformFilesTest, TextModeWritesCrLfAndStepsBackOverTrailer)
{
    // The log writer's pattern: write, step 24 bytes back over the trailer, write again.
    FILE* file = KwPlatformFopen("C:\\log.txt", "w+t");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(fseek(file, -24, SEEK_CUR), 0); // an empty file: the move fails and the position stays
    EXPECT_EQ(ftell(file), 0);
    // The first line takes 7 characters and CR LF, 9 bytes. The trailer takes 22 and CR LF, the 24
    // bytes that are stepped back over.
    fputs("$PID: 1\n>>>>> End of Log <<<<<\n", file);
    EXPECT_EQ(ftell(file), 9 + 24); // positions count the CRs in the file
    // From 33 back to 9, exactly where the trailer begins. The new text is 10 + 24 bytes and ends
    // at 43, past the old end, so nothing of the first trailer is left.
    EXPECT_EQ(fseek(file, -24, SEEK_CUR), 0);
    fprintf(file, "%s\n>>>>> End of Log <<<<<\n", "line two");
    fclose(file);
    EXPECT_EQ(GetBytes("log.txt"), "$PID: 1\r\nline two\r\n>>>>> End of Log <<<<<\r\n");

    // Text reads turn CR LF back into LF; a lone CR stays; binary reads see the bytes.
    PutBytes("mixed.txt", "a\r\nb\rc\r\n\r\nend\r");
    file = KwPlatformFopen("C:\\mixed.txt", "rt");
    ASSERT_NE(file, nullptr);
    std::string text;
    // An int, because EOF has to stay different from all byte values.
    int c;
    while ((c = fgetc(file)) != EOF) {
        text.push_back(static_cast<char>(c));
    }
    fclose(file);
    EXPECT_EQ(text, "a\nb\rc\n\nend\r");

    file = KwPlatformFopen("C:\\mixed.txt", "rt");
    char block[64] = {};
    // The same file read as a block has to give the text that the single characters gave: the
    // conversion can't depend on how the bytes are fetched.
    size_t n = fread(block, 1, sizeof(block), file);
    fclose(file);
    EXPECT_EQ(std::string(block, n), "a\nb\rc\n\nend\r");

    file = KwPlatformFopen("C:\\mixed.txt", "rb");
    n = fread(block, 1, sizeof(block), file);
    fclose(file);
    EXPECT_EQ(std::string(block, n), "a\r\nb\rc\r\n\r\nend\r");

    // No 't': bytes as written.
    file = KwPlatformFopen("C:\\bin.dat", "w");
    fputs("x\ny\n", file);
    fclose(file);
    EXPECT_EQ(GetBytes("bin.dat"), "x\ny\n");

    // Append mode adds CR LF at the end.
    file = KwPlatformFopen("C:\\bin.dat", "at");
    fputs("z\n", file);
    fclose(file);
    // The bytes already in the file keep their bare LF: only what is written in text mode gains a
    // CR.
    EXPECT_EQ(GetBytes("bin.dat"), "x\ny\nz\r\n");
}

TEST_F(KwPlatformFilesTest, FopenRejectsBadArgumentsAndMissingFolders)
{
    EXPECT_EQ(KwPlatformFopen(nullptr, "r"), nullptr);
    EXPECT_EQ(KwPlatformFopen("C:\\x", nullptr), nullptr);
    EXPECT_EQ(KwPlatformFopen("C:\\x", "q"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    // A missing file in an existing folder and a missing folder have different codes, and callers
    // can tell from them whether to create the folder first.
    EXPECT_EQ(KwPlatformFopen("C:\\absent.txt", "rt"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(KwPlatformFopen("C:\\no\\such\\folder.txt", "w"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    // Exclusive creation, in both modes.
    for (const char* mode : {"wx", "wxt"}) {
        FILE* file = KwPlatformFopen("C:\\once.txt", mode);
        ASSERT_NE(file, nullptr) << mode;
        fclose(file);
        // The second open meets the file just made. The 't' must not cost the exclusive mode its
        // effect.
        EXPECT_EQ(KwPlatformFopen("C:\\once.txt", mode), nullptr) << mode;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS)) << mode;
        // Removed so that the next mode starts without the file again.
        EXPECT_TRUE(DeleteFileA("C:\\once.txt"));
    }
}

TEST_F(KwPlatformFilesTest, FoldersAndFilesResultCodes)
{
    EXPECT_TRUE(CreateDirectoryA("C:\\XW", nullptr));
    struct stat st
    {};
    ASSERT_EQ(stat(Native("XW").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A closing backslash is accepted and names the same folder.
    EXPECT_TRUE(CreateDirectoryA("C:\\XW\\logs\\", nullptr));

    PutBytes("XW/logs/a.log", "abc");
    struct Case
    {
        const char* m_name;
        std::function<BOOL()> m_call;
        DWORD m_error;
    };
    // All of these calls must fail, so none of them changes the tree and the rows don't depend on
    // their order. A missing last name gives the file code for the remove and delete calls, and a
    // missing folder above it gives the path code.
    const Case cases[] = {
        {"create existing", [] { return CreateDirectoryA("C:\\XW", nullptr); }, ERROR_ALREADY_EXISTS},
        {"create under missing", [] { return CreateDirectoryA("C:\\none\\sub", nullptr); }, ERROR_PATH_NOT_FOUND},
        {"remove non-empty", [] { return RemoveDirectoryA("C:\\XW\\logs"); }, ERROR_DIR_NOT_EMPTY},
        {"remove a file", [] { return RemoveDirectoryA("C:\\XW\\logs\\a.log"); }, ERROR_DIRECTORY},
        {"remove missing", [] { return RemoveDirectoryA("C:\\none"); }, ERROR_FILE_NOT_FOUND},
        {"delete folder", [] { return DeleteFileA("C:\\XW"); }, ERROR_ACCESS_DENIED},
        {"delete missing", [] { return DeleteFileA("C:\\XW\\b.log"); }, ERROR_FILE_NOT_FOUND},
        {"delete under missing", [] { return DeleteFileA("C:\\none\\b.log"); }, ERROR_PATH_NOT_FOUND},
        {"empty path", [] { return DeleteFileA(""); }, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        // Cleared so that the code checked below can't be left over from the row before.
        SetLastError(0);
        EXPECT_FALSE(c.m_call());
        EXPECT_EQ(GetLastError(), c.m_error);
    }

    EXPECT_EQ(GetFileAttributesA("C:\\XW"), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA("C:\\XW\\logs\\a.log"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA("C:\\XW\\none"), INVALID_FILE_ATTRIBUTES);
    // The file goes before its folder, which can be removed only when empty.
    EXPECT_TRUE(DeleteFileA("C:\\XW\\logs\\a.log"));
    EXPECT_TRUE(RemoveDirectoryA("C:\\XW\\logs"));
    EXPECT_NE(stat(Native("XW/logs").c_str(), &st), 0);
}

TEST_F(KwPlatformFilesTest, LinksAreRemovedNotFollowed)
{
    ASSERT_EQ(mkdir(Native("target").c_str(), 0700), 0);
    PutBytes("target/keep.txt", "keep");
    ASSERT_EQ(symlink(Native("target").c_str(), Native("link").c_str()), 0);
    ASSERT_EQ(symlink(Native("target/keep.txt").c_str(), Native("filelink").c_str()), 0);

    // A link to a folder carries both bits, which tells a caller that clears a tree to use
    // RemoveDirectoryA on it and not to go inside. A link to a file has only the link bit.
    EXPECT_EQ(GetFileAttributesA("C:\\link"), FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(GetFileAttributesA("C:\\filelink"), FILE_ATTRIBUTE_REPARSE_POINT);
    EXPECT_TRUE(RemoveDirectoryA("C:\\link"));
    EXPECT_TRUE(DeleteFileA("C:\\filelink"));
    EXPECT_EQ(GetBytes("target/keep.txt"), "keep");
    struct stat st
    {};
    // lstat asks for the link itself, so this shows that the link is gone and not merely its
    // target.
    EXPECT_NE(lstat(Native("link").c_str(), &st), 0);
}

TEST_F(KwPlatformFilesTest, MoveNeverReplacesCopyKeepsData)
{
    PutBytes("a.txt", "first");
    PutBytes("b.txt", "second");
    EXPECT_FALSE(MoveFileA("C:\\a.txt", "C:\\b.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
    // After the refusal both files are read: a move that failed must have left the source and the
    // destination as they were.
    EXPECT_EQ(GetBytes("a.txt"), "first");
    EXPECT_EQ(GetBytes("b.txt"), "second");
    EXPECT_TRUE(MoveFileA("C:\\a.txt", "C:\\c.txt"));
    EXPECT_EQ(GetBytes("c.txt"), "first");
    EXPECT_FALSE(MoveFileA("C:\\a.txt", "C:\\d.txt"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

    // TRUE means fail if the destination exists. The code is ERROR_FILE_EXISTS here, while
    // MoveFileA gives ERROR_ALREADY_EXISTS for the same situation.
    EXPECT_FALSE(CopyFileA("C:\\c.txt", "C:\\b.txt", TRUE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_EQ(GetBytes("b.txt"), "second");
    EXPECT_TRUE(CopyFileA("C:\\c.txt", "C:\\b.txt", FALSE));
    EXPECT_EQ(GetBytes("b.txt"), "first");
    // Onto itself (also through another spelling) must not empty the file.
    EXPECT_FALSE(CopyFileA("C:\\c.txt", "C:\\.\\c.txt", FALSE));
    EXPECT_EQ(GetBytes("c.txt"), "first");
    EXPECT_FALSE(CopyFileA("C:\\none.txt", "C:\\e.txt", FALSE));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST_F(KwPlatformFilesTest, FindPatternsTable)
{
    ASSERT_EQ(mkdir(Native("logs").c_str(), 0700), 0);
    for (const char* name : {"app_info_20240101_1.0.log", "app_info_20240102_1.1.log", "app.log", "other.txt",
                             "APP_INFO_X", "a1", "ab", "abc", "noext"}) {
        PutBytes(std::string("logs/") + name, "x");
    }
    ASSERT_EQ(mkdir(Native("logs/sub").c_str(), 0700), 0);
    struct Case
    {
        const char* m_pattern;
        std::vector<std::string> m_names; // in the order listed (case ignored)
    };
    // '?' stands for exactly one character, so "a?" finds a1 and ab but not abc. Letter case is
    // ignored in matching and in order. "*.*" lists everything, names without a dot included. '.'
    // sorts before '_', which puts app.log ahead of app_info.
    const Case cases[] = {
        {"C:\\logs\\*_info_*", {"app_info_20240101_1.0.log", "app_info_20240102_1.1.log", "APP_INFO_X"}},
        {"C:\\logs\\*.log", {"app.log", "app_info_20240101_1.0.log", "app_info_20240102_1.1.log"}},
        {"C:\\logs\\a?", {"a1", "ab"}},
        {"C:\\logs\\a?c", {"abc"}},
        {"C:\\logs\\*.TXT", {"other.txt"}},
        {"C:\\logs\\app.log", {"app.log"}},
        {"C:\\logs\\sub", {"sub"}},
        {"C:\\logs\\*",
         {".", "..", "a1", "ab", "abc", "app.log", "app_info_20240101_1.0.log", "app_info_20240102_1.1.log",
          "APP_INFO_X", "noext", "other.txt", "sub"}},
        {"C:\\logs\\*.*",
         {".", "..", "a1", "ab", "abc", "app.log", "app_info_20240101_1.0.log", "app_info_20240102_1.1.log",
          "APP_INFO_X", "noext", "other.txt", "sub"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Find(c.m_pattern), c.m_names) << c.m_pattern;
    }

    struct Miss
    {
        const char* m_pattern;
        DWORD m_error;
    };
    // The folder with nothing after its separator is no pattern and finds nothing. Only a missing
    // folder gives the path code.
    const Miss misses[] = {
        {"C:\\logs\\nomatch*", ERROR_FILE_NOT_FOUND},
        {"C:\\logs\\absent.log", ERROR_FILE_NOT_FOUND},
        {"C:\\logs\\", ERROR_FILE_NOT_FOUND},
        {"C:\\nofolder\\*", ERROR_PATH_NOT_FOUND},
    };
    for (const Miss& m : misses) {
        DWORD error = 0;
        EXPECT_TRUE(Find(m.m_pattern, &error).empty()) << m.m_pattern;
        EXPECT_EQ(error, m.m_error) << m.m_pattern;
    }

    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("C:\\logs\\sub", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    // The handle must fit in 32 bits, for callers that keep it in a narrower integer.
    EXPECT_LT(reinterpret_cast<uintptr_t>(find), 0x100000000u);
    EXPECT_TRUE(FindClose(find));
    // A closed find handle has to be recognized as such, both by a second close and by
    // FindNextFileA.
    EXPECT_FALSE(FindClose(find));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(FindNextFileA(find, &data));
}

TEST_F(KwPlatformFilesTest, DeletingWhileListingVisitsEveryMatch)
{
    ASSERT_EQ(mkdir(Native("logs").c_str(), 0700), 0);
    for (int i = 0; i < 20; ++i) {
        PutBytes("logs/x_info_" + std::to_string(i), "12345");
    }
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA("C:\\logs\\*_info_*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    int deleted = 0;
    do {
        EXPECT_EQ(data.nFileSizeLow, 5u);
        EXPECT_EQ(data.nFileSizeHigh, 0u);
        EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
        // Each file is deleted while the search is still open. The removal must neither end the
        // listing nor make it skip an entry, so the count has to reach 20.
        deleted += DeleteFileA(("C:\\logs\\" + std::string(data.cFileName)).c_str()) ? 1 : 0;
    } while (FindNextFileA(find, &data));
    FindClose(find);
    EXPECT_EQ(deleted, 20);
}

TEST_F(KwPlatformFilesTest, CurrentFolderTempAndBufferRules)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\work", nullptr));
    // This moves the whole test process, and it is undone with chdir below before TearDown removes
    // the folder.
    ASSERT_TRUE(SetCurrentDirectoryA("C:\\work"));
    char buffer[MAX_PATH];
    DWORD length = GetCurrentDirectoryA(sizeof(buffer), buffer);
    EXPECT_EQ(std::string(buffer), "C:\\work");
    // On success the NUL is not counted: "C:\work" is 7. When the buffer is too small the result
    // is 8, the size to allocate. A result larger than the buffer therefore means failure.
    EXPECT_EQ(length, 7u);
    // Too small: the size needed with the NUL, nothing written.
    char small[4] = {'z', 'z', 'z', 'z'};
    EXPECT_EQ(GetCurrentDirectoryA(sizeof(small), small), 8u);
    EXPECT_EQ(small[0], 'z');
    EXPECT_EQ(GetCurrentDirectoryA(0, nullptr), 8u);
    EXPECT_FALSE(SetCurrentDirectoryA("C:\\none"));

    // A relative Windows path works against the current folder.
    FILE* file = KwPlatformFopen("conf\\missing.ini", "rb");
    EXPECT_EQ(file, nullptr);
    // Created through a relative path too. Until the folder exists the open above has nothing to
    // find.
    ASSERT_TRUE(CreateDirectoryA("conf", nullptr));
    file = KwPlatformFopen("conf\\vtorel.ini", "wt");
    ASSERT_NE(file, nullptr);
    fclose(file);
    EXPECT_EQ(GetFileAttributesA("C:\\work\\conf\\vtorel.ini"), FILE_ATTRIBUTE_NORMAL);

    // The variable holds a native path, while the call answers in Windows form with a closing
    // backslash, 8 characters here.
    setenv("TMPDIR", Native("work").c_str(), 1);
    length = GetTempPathA(sizeof(buffer), buffer);
    EXPECT_EQ(std::string(buffer), "C:\\work\\");
    EXPECT_EQ(length, 8u);
    unsetenv("TMPDIR");
    // A process should not stand in a folder that is about to be removed.
    ASSERT_EQ(chdir("/"), 0);

    EXPECT_EQ(GetWindowsDirectoryA(buffer, sizeof(buffer)), 10u);
    EXPECT_EQ(std::string(buffer), "C:\\Windows");
}

TEST_F(KwPlatformFilesTest, SpecialFoldersPerUserAndOverridable)
{
    // With the other variables cleared, HOME alone decides where the folders lie, whatever the
    // machine's own settings are.
    setenv("HOME", Native("home").c_str(), 1);
    unsetenv("XDG_CONFIG_HOME");
    unsetenv("XDG_DATA_HOME");
    unsetenv("KW_APPDATA_DIR");
    unsetenv("KW_LOCAL_APPDATA_DIR");
    char path[MAX_PATH];
    // Missing and not asked to create: failure.
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, FALSE));
    // Neither home nor .config exists yet, so creation has to make both levels. The checks below
    // expect owner-only rights on each.
    ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, CSIDL_APPDATA, TRUE));
    EXPECT_EQ(std::string(path), "C:\\home\\.config");
    struct stat st
    {};
    ASSERT_EQ(stat(Native("home/.config").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(Native("home").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    struct Case
    {
        int m_folder;
        const char* m_variable; // set to "<root>/<value>"
        const char* m_value;
        const char* m_expected;
    };
    // The variables stay set from row to row. So when KW_APPDATA_DIR is tried, XDG_CONFIG_HOME
    // still names another folder, and the result shows that the KW_ variable wins. The local
    // folder rows work in the same way.
    const Case cases[] = {
        {CSIDL_APPDATA, "XDG_CONFIG_HOME", "xdgconfig", "C:\\xdgconfig"},
        {CSIDL_APPDATA | CSIDL_FLAG_CREATE, "KW_APPDATA_DIR", "appdata", "C:\\appdata"},
        {CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, "XDG_DATA_HOME", "xdgdata", "C:\\xdgdata"},
        {CSIDL_LOCAL_APPDATA | CSIDL_FLAG_CREATE, "KW_LOCAL_APPDATA_DIR", "local", "C:\\local"},
        {CSIDL_PERSONAL | CSIDL_FLAG_CREATE, "KW_DOCUMENTS_DIR", "docs", "C:\\docs"},
        {CSIDL_INTERNET_CACHE | CSIDL_FLAG_CREATE, "KW_CACHE_DIR", "cache", "C:\\cache"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_variable);
        setenv(c.m_variable, Native(c.m_value).c_str(), 1);
        // The first row asks for no creation, so the folder has to be there beforehand.
        if ((c.m_folder & CSIDL_FLAG_CREATE) == 0) {
            ASSERT_EQ(mkdir(Native(c.m_value).c_str(), 0700), 0);
        }
        // The last argument is FALSE throughout, so where a folder is made it is CSIDL_FLAG_CREATE
        // in the folder number that asks for it.
        ASSERT_TRUE(SHGetSpecialFolderPathA(nullptr, path, c.m_folder, FALSE));
        EXPECT_EQ(std::string(path), c.m_expected);
        EXPECT_EQ(KwPlatformToNativePath(path), Native(c.m_value));
    }
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, path, 0x7F, TRUE));
    EXPECT_FALSE(SHGetSpecialFolderPathA(nullptr, nullptr, CSIDL_APPDATA, TRUE));
}

TEST(KwPlatformModuleFileTest, ProgramPathInWindowsFormAndTruncation)
{
    unsetenv("KW_DRIVE_ROOT");
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(nullptr, path, sizeof(path));
    ASSERT_GT(length, 0u);
    std::string windows(path);
    EXPECT_EQ(windows.size(), length);
    // With no drive root set, every absolute path is on C:, wherever the tests were built.
    EXPECT_EQ(windows.rfind("C:\\", 0), 0u);
    EXPECT_EQ(windows.substr(windows.find_last_of('\\') + 1), "kwplatform_tests");
    char exe[MAX_PATH] = {};
    // readlink adds no NUL, so one byte of the zeroed buffer is held back for it.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof(exe) - 1), 0);
    EXPECT_EQ(KwPlatformToNativePath(path), exe);

    char small[6];
    // The result equals the buffer size, not the length of the path. Five characters and a NUL are
    // stored, so the text is cut but still terminated.
    EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof(small)), 6u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(std::string(small), windows.substr(0, 5));
    EXPECT_EQ(GetModuleFileNameA(reinterpret_cast<HMODULE>(0x7654321), path, sizeof(path)), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
}

TEST(KwPlatformModuleFileTest, ComputerNameRules)
{
    struct Case
    {
        const char* m_configured;
        const char* m_expected;
    };
    // Names are limited to 15 characters, so the longer one is cut after "averyveryverylo". That
    // fits the 16 bytes of name with its NUL.
    const Case cases[] = {
        {"KWHOST", "KWHOST"},
        {"averyveryverylongname", "averyveryverylo"},
    };
    for (const Case& c : cases) {
        setenv("KW_COMPUTER_NAME", c.m_configured, 1);
        char name[16];
        DWORD size = sizeof(name);
        ASSERT_TRUE(GetComputerNameA(name, &size));
        EXPECT_EQ(std::string(name), c.m_expected);
        // On success size is the length without the NUL. After a failure it is the room needed,
        // with the NUL, so one more.
        EXPECT_EQ(size, strlen(c.m_expected));
        char tiny[3];
        size = sizeof(tiny);
        EXPECT_FALSE(GetComputerNameA(tiny, &size));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BUFFER_OVERFLOW));
        EXPECT_EQ(size, strlen(c.m_expected) + 1);
    }
    // Now the machine's own name is used, which a test can't know. Only its form is checked: short
    // enough, no domain part and no lower-case letters.
    unsetenv("KW_COMPUTER_NAME");
    char name[16];
    DWORD size = sizeof(name);
    ASSERT_TRUE(GetComputerNameA(name, &size));
    std::string host(name);
    EXPECT_LE(host.size(), 15u);
    EXPECT_EQ(host.find('.'), std::string::npos);
    EXPECT_TRUE(
        std::none_of(host.begin(), host.end(), [](char ch) { return islower(static_cast<unsigned char>(ch)); }));
}

TEST_F(KwPlatformFilesTest, FileHandlesReadWriteSeekAndCreationRules)
{
    struct Open
    {
        const char* m_name;
        DWORD m_disposition;
        bool m_exists;
        bool m_opens;
        DWORD m_error; // last error after the call
    };
    PutBytes("old.bin", "0123456789");
    // CREATE_ALWAYS and OPEN_ALWAYS succeed on an existing file and still report
    // ERROR_ALREADY_EXISTS, which is how a caller learns that the file was there. The last error
    // is not cleared between rows, so an open of a new file has to set ERROR_SUCCESS itself.
    const Open opens[] = {
        {"CREATE_NEW on new", CREATE_NEW, false, true, ERROR_SUCCESS},
        {"CREATE_NEW on existing", CREATE_NEW, true, false, ERROR_FILE_EXISTS},
        {"CREATE_ALWAYS on existing", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {"CREATE_ALWAYS on new", CREATE_ALWAYS, false, true, ERROR_SUCCESS},
        {"OPEN_EXISTING on new", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {"OPEN_EXISTING on existing", OPEN_EXISTING, true, true, ERROR_SUCCESS},
        {"OPEN_ALWAYS on existing", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS},
        {"OPEN_ALWAYS on new", OPEN_ALWAYS, false, true, ERROR_SUCCESS},
        {"TRUNCATE_EXISTING on new", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND},
        {"bad disposition", 9, true, false, ERROR_INVALID_PARAMETER},
    };
    int n = 0;
    for (const Open& o : opens) {
        SCOPED_TRACE(o.m_name);
        // A file of its own for each row, so what one disposition leaves behind doesn't decide the
        // next row.
        std::string name = "C:\\f" + std::to_string(n++) + ".bin";
        if (o.m_exists) {
            // Drops the three characters "C:\" to get the name below the scratch folder.
            PutBytes(name.substr(3), "abc");
        }
        HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, o.m_disposition,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // Taken at once, before the checks and the CloseHandle can replace it.
        DWORD error = GetLastError();
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, o.m_opens);
        EXPECT_EQ(error, o.m_error);
        if (file != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(file));
        }
    }

    HANDLE file = CreateFileA("C:\\old.bin", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    EXPECT_LT(reinterpret_cast<uintptr_t>(file), 0x80000000u);
    char buffer[32] = {};
    DWORD moved = 0;
    ASSERT_TRUE(ReadFile(file, buffer, 4, &moved, nullptr));
    EXPECT_EQ(std::string(buffer, moved), "0123");
    // Two bytes before the end of ten is position 8, so the read that follows gets only "89"
    // although it asks for 32.
    EXPECT_EQ(SetFilePointer(file, -2, nullptr, FILE_END), 8u);
    ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &moved, nullptr));
    EXPECT_EQ(std::string(buffer, moved), "89");
    ASSERT_TRUE(ReadFile(file, buffer, sizeof(buffer), &moved, nullptr)); // at the end: success, 0 bytes
    EXPECT_EQ(moved, 0u);
    SetLastError(0);
    // A move to before the start fails. The returned value could also be the low half of a real
    // position, so the last error has to settle it. That is why the good move below must leave
    // ERROR_SUCCESS.
    EXPECT_EQ(SetFilePointer(file, -1, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NEGATIVE_SEEK));

    // A position past 4 GiB goes through the high half.
    LONG high = 1;
    // The position is 4 GiB + 5: the low half is returned and the high half comes back through the
    // pointer.
    EXPECT_EQ(SetFilePointer(file, 5, &high, FILE_BEGIN), 5u);
    EXPECT_EQ(high, 1);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
    LARGE_INTEGER to{};
    LARGE_INTEGER at{};
    to.QuadPart = 3;
    ASSERT_TRUE(SetFilePointerEx(file, to, &at, FILE_BEGIN));
    EXPECT_EQ(at.QuadPart, 3);
    ASSERT_TRUE(WriteFile(file, "xy", 2, &moved, nullptr));
    EXPECT_EQ(moved, 2u);
    // The write at position 3 ended at 5, and the file is cut there: "0123456789" becomes "012xy".
    ASSERT_TRUE(SetEndOfFile(file));
    // Starts at 7 so that the 0 checked below must have been written by the call.
    DWORD sizeHigh = 7;
    EXPECT_EQ(GetFileSize(file, &sizeHigh), 5u);
    EXPECT_EQ(sizeHigh, 0u);

    // Positioned transfers leave the file pointer alone and signal the event.
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    OVERLAPPED at1{};
    at1.Offset = 1;
    at1.hEvent = done;
    // The read starts at offset 1 of "012xy" and takes 3 bytes, "12x". The file pointer stood at 5
    // before and must still be there afterwards.
    ASSERT_TRUE(ReadFile(file, buffer, 3, &moved, &at1));
    EXPECT_EQ(std::string(buffer, moved), "12x");
    EXPECT_EQ(at1.InternalHigh, 3u);
    // A timeout of 0 only asks for the state, so the event has to be signaled already when
    // ReadFile returns.
    EXPECT_EQ(WaitForSingleObject(done, 0), WAIT_OBJECT_0);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 5u);
    FILETIME written{};
    EXPECT_TRUE(GetFileTime(file, nullptr, nullptr, &written));
    EXPECT_NE(written.dwHighDateTime, 0u);
    EXPECT_TRUE(FlushFileBuffers(file));
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(GetBytes("old.bin"), "012xy");

    // A closed file handle is dead for every call.
    SetLastError(0);
    EXPECT_FALSE(ReadFile(file, buffer, 1, &moved, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(CloseHandle(file));
    CloseHandle(done);
}

TEST_F(KwPlatformFilesTest, FileHandleModesAppendFoldersAndDeleteOnClose)
{
    PutBytes("log.txt", "a");
    HANDLE append = CreateFileA("C:\\log.txt", FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(append, INVALID_HANDLE_VALUE);
    // Moving to the start must have no effect on where the write goes: with append access alone
    // "b" lands behind "a".
    SetFilePointer(append, 0, nullptr, FILE_BEGIN);
    DWORD moved = 0;
    EXPECT_TRUE(WriteFile(append, "b", 1, &moved, nullptr));
    CloseHandle(append);
    EXPECT_EQ(GetBytes("log.txt"), "ab");

    HANDLE readOnly = CreateFileA("C:\\log.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(readOnly, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(WriteFile(readOnly, "c", 1, &moved, nullptr));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    CloseHandle(readOnly);

    ASSERT_EQ(mkdir(Native("folder").c_str(), 0700), 0);
    // A folder opens only with FILE_FLAG_BACKUP_SEMANTICS, and without it the refusal is an access
    // error, not a missing file.
    EXPECT_EQ(CreateFileA("C:\\folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    HANDLE folder =
        CreateFileA("C:\\folder", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    EXPECT_NE(folder, INVALID_HANDLE_VALUE);
    CloseHandle(folder);

    HANDLE scratch =
        CreateFileA("C:\\scratch.tmp", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    ASSERT_NE(scratch, INVALID_HANDLE_VALUE);
    // The file has a visible name while the handle is open. Closing the handle is what removes it.
    EXPECT_NE(GetFileAttributesA("C:\\scratch.tmp"), INVALID_FILE_ATTRIBUTES);
    CloseHandle(scratch);
    EXPECT_EQ(GetFileAttributesA("C:\\scratch.tmp"), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(CreateFileA("C:\\none\\x", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
}

TEST_F(KwPlatformFilesTest, TempNamesAttributesDrivesAndUser)
{
    char name[MAX_PATH];
    // Only three characters of the prefix are used, "kwl". The number 0 asks for a free name, and
    // the file is created to hold it.
    UINT first = GetTempFileNameA("C:\\", "kwlog", 0, name);
    ASSERT_NE(first, 0u);
    std::string created(name);
    EXPECT_EQ(created.rfind("C:\\kwl", 0), 0u);
    EXPECT_EQ(created.substr(created.size() - 4), ".tmp");
    EXPECT_EQ(GetFileAttributesA(name), FILE_ATTRIBUTE_NORMAL); // created empty
    // The first file still exists, so a second search has to arrive at another number. "C:"
    // without a backslash is accepted as the folder.
    UINT second = GetTempFileNameA("C:", "kwlog", 0, name);
    EXPECT_NE(second, first);
    EXPECT_NE(std::string(name), created);
    // A number given by the caller is cut to 16 bits, so 0x1234A becomes 234A. C:\sub does not
    // exist, which does no harm as no file is made.
    EXPECT_EQ(GetTempFileNameA("C:\\sub", "p", 0x1234A, name), 0x234Au); // only built, 16 bits
    EXPECT_EQ(std::string(name), "C:\\sub\\p234A.tmp");
    // With 0 the file has to be created, so here the missing folder is a failure.
    EXPECT_EQ(GetTempFileNameA("C:\\missing", "p", 0, name), 0u);

    PutBytes("ro.txt", "x");
    EXPECT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA("C:\\ro.txt"), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(SetFileAttributesA("C:\\ro.txt", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("C:\\ro.txt"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(SetFileAttributesA("C:\\none.txt", FILE_ATTRIBUTE_NORMAL));

    ULARGE_INTEGER freeToCaller{};
    ULARGE_INTEGER total{};
    EXPECT_TRUE(GetDiskFreeSpaceExA("C:\\", &freeToCaller, &total, nullptr));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(freeToCaller.QuadPart, total.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExA("C:\\none", nullptr, nullptr, nullptr));

    setenv("KW_DRIVE_E_ROOT", Native("e").c_str(), 1);
    // Bit 0 is drive A:, so C: is bit 2 and E: is bit 4. E: counts as soon as its variable is set,
    // even before its folder exists.
    EXPECT_EQ(GetLogicalDrives(), (1u << 2) | (1u << 4));
    EXPECT_EQ(GetDriveTypeA("C:\\"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("E:\\"), DRIVE_NO_ROOT_DIR); // its root does not exist yet
    ASSERT_EQ(mkdir(Native("e").c_str(), 0700), 0);
    EXPECT_EQ(GetDriveTypeA("e:"), DRIVE_FIXED);
    EXPECT_EQ(GetDriveTypeA("nonsense"), DRIVE_NO_ROOT_DIR);
    unsetenv("KW_DRIVE_E_ROOT");

    char buffer[MAX_PATH];
    EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof(buffer)), 19u);
    EXPECT_EQ(std::string(buffer), "C:\\Windows\\system32");

    setenv("KW_USER_NAME", "alice", 1);
    DWORD size = sizeof(buffer);
    ASSERT_TRUE(GetUserNameA(buffer, &size));
    EXPECT_EQ(std::string(buffer), "alice");
    EXPECT_EQ(size, 6u); // with the NUL
    // The buffer itself is large enough: the size passed in is what counts. The failure replaces
    // it with the 6 bytes needed for "alice" and its NUL.
    size = 3;
    EXPECT_FALSE(GetUserNameA(buffer, &size));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_EQ(size, 6u);
    unsetenv("KW_USER_NAME");
    size = sizeof(buffer);
    EXPECT_TRUE(GetUserNameA(buffer, &size));
    EXPECT_EQ(size, strlen(buffer) + 1);
}

// Runs six operations against a file held open under five share modes. An operation may succeed
// only if the holder granted the share it needs, a refused one must leave the file unchanged, and
// the same operation must work once the holder is closed.
TEST_F(KwPlatformFilesTest, AHeldFileRefusesWhatItsShareModeWithholdsUntilClosed)
{
    struct Operation
    {
        const char* what;
        DWORD needs; // the share a holder must grant
        std::function<bool()> run;
    };
    // The second open itself shares reading and writing, so a refusal can only come from what the
    // holder withheld.
    auto openWriter = [] {
        HANDLE second = CreateFileA("C:\\held.bin", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        bool ok = second != INVALID_HANDLE_VALUE;
        if (ok) {
            CloseHandle(second);
        }
        return ok;
    };
    // Asks for read access only, but CREATE_ALWAYS empties the file, so it needs the holder's
    // write share just as a writer does.
    auto truncate = [] {
        HANDLE second = CreateFileA("C:\\held.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    CREATE_ALWAYS, 0, nullptr);
        bool ok = second != INVALID_HANDLE_VALUE;
        if (ok) {
            CloseHandle(second);
        }
        return ok;
    };
    const std::vector<Operation> operations = {
        {"second writer", FILE_SHARE_WRITE, openWriter},
        {"truncating open", FILE_SHARE_WRITE, truncate},
        {"copy over it", FILE_SHARE_WRITE, [] { return CopyFileA("C:\\new.bin", "C:\\held.bin", FALSE) != FALSE; }},
        {"delete", FILE_SHARE_DELETE, [] { return DeleteFileA("C:\\held.bin") != FALSE; }},
        {"rename away", FILE_SHARE_DELETE, [] { return MoveFileA("C:\\held.bin", "C:\\aside.bin") != FALSE; }},
        {"replaced by a move", FILE_SHARE_DELETE,
         [] { return MoveFileExA("C:\\new.bin", "C:\\held.bin", MOVEFILE_REPLACE_EXISTING) != FALSE; }},
    };
    const DWORD shares[] = {0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
    for (const Operation& operation : operations) {
        for (DWORD share : shares) {
            SCOPED_TRACE(std::string(operation.what) + ", share " + std::to_string(share));
            // Each round starts from the same files, since a successful operation may have moved,
            // deleted or overwritten them. A leftover aside.bin would make the rename fail because
            // MoveFileA does not replace.
            unlink(Native("aside.bin").c_str());
            PutBytes("held.bin", "old");
            PutBytes("new.bin", "new");
            HANDLE holder = CreateFileA("C:\\held.bin", GENERIC_READ, share, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(holder, INVALID_HANDLE_VALUE);
            // For "delete" this holds only in the last two share modes, the ones with
            // FILE_SHARE_DELETE.
            bool granted = (share & operation.needs) != 0;
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(operation.run(), granted);
            if (!granted) {
                EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
                EXPECT_EQ(GetBytes("held.bin"), "old");
                // A reader is never refused; the close lifts the refusal.
                HANDLE reader =
                    CreateFileA("C:\\held.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
                EXPECT_NE(reader, INVALID_HANDLE_VALUE);
                CloseHandle(reader);
                // The reader is closed as well by now, so nothing holds the file when the
                // operation is tried again.
                CloseHandle(holder);
                EXPECT_TRUE(operation.run());
            } else {
                CloseHandle(holder);
            }
        }
    }
}
