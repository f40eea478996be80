#include "KwPlatformProfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "KwPlatformFiles.h"
#include "KwTestTempDir.h"

namespace {

const char kSample[] = "; made by hand\r\n"
                       "[Section1]\r\n"
                       "name1=val1\r\n"
                       "  Name2 =  \"val2\"  \r\n"
                       "name3\r\n"
                       "name4=\r\n"
                       ";name5=hidden\r\n"
                       "name6='single'\r\n"
                       "name7=\"open\r\n"
                       "name1=second\r\n"
                       "num=42abc\r\n"
                       "neg=-1\r\n"
                       "wrap=4294967297\r\n"
                       "\r\n"
                       "[ section2 ]\n"
                       "k=v\n"
                       "[section1]\n"
                       "late=never\n";

class KwPlatformProfileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwprofile");
        ASSERT_FALSE(m_dir.empty());
        m_file = m_dir + "/test.ini";
    }
    void TearDown() override { KwTestRemoveTree(m_dir); }
    void Put(const std::string& aBytes)
    {
        std::ofstream out(m_file, std::ios::binary);
        out << aBytes;
    }
    std::string Get(const char* aSection, const char* aKey, const char* aDefault = "dflt", DWORD aSize = 256)
    {
        char buffer[256];
        memset(buffer, 'x', sizeof(buffer));
        DWORD n = GetPrivateProfileStringA(aSection, aKey, aDefault, buffer, aSize, m_file.c_str());
        EXPECT_EQ(n, strlen(buffer));
        return std::string(buffer, n);
    }
    std::string m_dir;
    std::string m_file;
};

TEST_F(KwPlatformProfileTest, ReadsValuesByWindowsRules)
{
    Put(kSample);
    struct
    {
        const char* m_Section;
        const char* m_Key;
        const char* m_Expected;
    } cases[] = {
        {"Section1", "name1", "val1"}, // the first of two keys of one name
        {"SECTION1", "NAME1", "val1"}, // names ignore case
        {"  section1 ", "  name2  ", "val2"}, // asked names trimmed, quotes and blanks dropped
        {"section1", "name3", "dflt"}, // a line without '=' is no key
        {"section1", "name4", ""}, // present but empty: not the default
        {"section1", ";name5", "dflt"}, // comments are never keys
        {"section1", "name6", "single"},
        {"section1", "name7", "\"open"}, // one quote alone stays
        {"section1", "late", "dflt"}, // a second section of the same name is never seen
        {"section2", "k", "v"}, // blanks inside the brackets dropped, "\n" line ends
        {"section1", "", "dflt"},
        {"", "name1", "dflt"},
        {"missing", "name1", "dflt"},
        {"\"section1\"", "name1", "dflt"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.m_Expected, Get(c.m_Section, c.m_Key)) << c.m_Section << "/" << c.m_Key;
    }
    EXPECT_EQ("", Get("section1", "nope", nullptr));
    EXPECT_EQ("default", Get("section1", "nope", "default   "));
    EXPECT_EQ(" \"default\"", Get("section1", "nope", " \"default\"")); // only trailing spaces go
}

TEST_F(KwPlatformProfileTest, BufferSizeResultsAsWin32)
{
    Put(kSample);
    char buffer[32];
    memset(buffer, 'x', sizeof(buffer));
    EXPECT_EQ(0u, GetPrivateProfileStringA("section1", "name1", "d", buffer, 0, m_file.c_str()));
    EXPECT_EQ('x', buffer[0]);
    EXPECT_EQ(0u, GetPrivateProfileStringA("section1", "name1", "d", buffer, 1, m_file.c_str()));
    EXPECT_EQ('\0', buffer[0]);
    // A value is cut to size - 1; quotes go before the cut.
    EXPECT_EQ("val", Get("section1", "name1", "d", 4));
    EXPECT_EQ("val1", Get("section1", "name1", "d", 5));
    EXPECT_EQ("val", Get("section1", "name2", "d", 4));
    EXPECT_EQ("val2", Get("section1", "name2", "d", 5));
    EXPECT_EQ("def", Get("section1", "nope", "default", 4));

    // Lists: NUL after each name and one more; cut lists end in two NULs and give size - 2.
    memset(buffer, 'x', sizeof(buffer));
    DWORD n = GetPrivateProfileStringA(nullptr, "ignored", "d", buffer, sizeof(buffer), m_file.c_str());
    EXPECT_EQ(std::string("Section1\0section2\0section1\0\0", 28), std::string(buffer, n + 1));
    EXPECT_EQ(27u, n);
    memset(buffer, 'x', sizeof(buffer));
    n = GetPrivateProfileStringA(nullptr, nullptr, nullptr, buffer, 16, m_file.c_str());
    EXPECT_EQ(14u, n);
    EXPECT_EQ(std::string("Section1\0secti\0\0", 16), std::string(buffer, 16));
    memset(buffer, 'x', sizeof(buffer));
    n = GetPrivateProfileStringA("section2", nullptr, "d", buffer, sizeof(buffer), m_file.c_str());
    EXPECT_EQ(std::string("k\0\0", 3), std::string(buffer, n + 1));
    EXPECT_EQ(2u, n);
    EXPECT_EQ("d", Get("missing", nullptr, "d")); // no keys: the default
    memset(buffer, 'x', sizeof(buffer));
    n = GetPrivateProfileStringA("section1", nullptr, "d", buffer, 12, m_file.c_str());
    EXPECT_EQ(10u, n);
    EXPECT_EQ(std::string("name1\0Name\0\0", 12), std::string(buffer, 12));
    memset(buffer, 'x', sizeof(buffer));
    n = GetPrivateProfileSectionA("section2", buffer, sizeof(buffer), m_file.c_str());
    EXPECT_EQ(std::string("k=v\0\0", 5), std::string(buffer, n + 1));
}

TEST_F(KwPlatformProfileTest, ReadsNumbersModulo32Bits)
{
    Put(kSample);
    const char* f = m_file.c_str();
    EXPECT_EQ(42u, GetPrivateProfileIntA("section1", "num", 7, f));
    EXPECT_EQ(0xFFFFFFFFu, GetPrivateProfileIntA("section1", "neg", 7, f));
    EXPECT_EQ(1u, GetPrivateProfileIntA("section1", "wrap", 7, f));
    EXPECT_EQ(0u, GetPrivateProfileIntA("section1", "name1", 7, f)); // there but not a number
    EXPECT_EQ(7u, GetPrivateProfileIntA("section1", "name4", 7, f)); // empty: the default
    EXPECT_EQ(7u, GetPrivateProfileIntA("section1", "nope", 7, f));
    EXPECT_EQ(0xFFFFFFFFu, GetPrivateProfileIntA("section1", nullptr, -1, f));
    EXPECT_EQ(7u, GetPrivateProfileIntA("section1", "num", 7, (m_dir + "/absent.ini").c_str()));
}

TEST_F(KwPlatformProfileTest, WritesKeepOtherLines)
{
    Put(kSample);
    chmod(m_file.c_str(), 0600);
    const char* f = m_file.c_str();
    ASSERT_TRUE(WritePrivateProfileStringA("section1", "NAME1", "changed", f));
    ASSERT_TRUE(WritePrivateProfileStringA("SECTION2", "added", "new", f));
    ASSERT_TRUE(WritePrivateProfileStringA("section1", "neg", nullptr, f));
    ASSERT_TRUE(WritePrivateProfileStringA("third", "x", "1", f));
    ASSERT_TRUE(WritePrivateProfileStringA("section1", "wrap", "9", f));
    ASSERT_TRUE(WritePrivateProfileStringA("section1", "nothere", nullptr, f));
    std::string text = KwTestReadFile(m_file);
    EXPECT_EQ("; made by hand\r\n"
              "[Section1]\r\n"
              "name1=changed\r\n"
              "  Name2 =  \"val2\"  \r\n"
              "name3\r\n"
              "name4=\r\n"
              ";name5=hidden\r\n"
              "name6='single'\r\n"
              "name7=\"open\r\n"
              "name1=second\r\n"
              "num=42abc\r\n"
              "wrap=9\r\n"
              "\r\n"
              "[ section2 ]\r\n"
              "k=v\r\n"
              "added=new\r\n"
              "[section1]\r\n"
              "late=never\r\n"
              "[third]\r\n"
              "x=1\r\n",
              text);
    struct stat st
    {};
    ASSERT_EQ(0, stat(f, &st));
    EXPECT_EQ(0600u, st.st_mode & 0777u);

    ASSERT_TRUE(WritePrivateProfileStringA("section1", nullptr, nullptr, f));
    EXPECT_EQ("dflt", Get("section1", "num"));
    EXPECT_EQ("never", Get("section1", "late")); // the second one is the first now
    EXPECT_EQ("new", Get("section2", "added"));
}

TEST_F(KwPlatformProfileTest, WriteRefusals)
{
    const char* f = m_file.c_str();
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, nullptr, nullptr, f)); // the flush is always FALSE
    EXPECT_FALSE(WritePrivateProfileStringA(nullptr, "k", "v", f));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_PARAMETER), GetLastError());
    // A line break would plant a line of its own.
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v\r\n[evil]\r\nx=1", f));
    EXPECT_TRUE(WritePrivateProfileStringA("s", "gone", nullptr, f));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(f)); // removing made no file
    EXPECT_FALSE(WritePrivateProfileStringA("s", "k", "v", (m_dir + "/no/such/folder.ini").c_str()));
    EXPECT_EQ(static_cast<DWORD>(ERROR_PATH_NOT_FOUND), GetLastError());

    // A new file, then read back through a Windows-form path.
    ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "  v  ", f));
    EXPECT_EQ("[s]\r\nk=  v  \r\n", KwTestReadFile(m_file));
    std::string windows = KwPlatformFromNativePath(f);
    char buffer[8];
    EXPECT_EQ(1u, GetPrivateProfileStringA("S", "K", "", buffer, sizeof(buffer), windows.c_str()));
    EXPECT_STREQ("v", buffer);
}

TEST_F(KwPlatformProfileTest, ByteOrderMarkAndBareName)
{
    Put("\xEF\xBB\xBF[s]\nk=v\n");
    EXPECT_EQ("v", Get("s", "k"));
    // A NUL byte ends a line's text: the value handed out held it, and its length counted past the end of the string.
    Put(std::string("[s]\nk=ab\0cd\nn\0x=1\n", 18));
    EXPECT_EQ("ab", Get("s", "k"));
    EXPECT_EQ("dflt", Get("s", "x"));
    Put(std::string("[s]\nk=v\n", 8));
    // A name without a folder is in the Windows folder.
    setenv("KW_WINDOWS_DIR", KwPlatformFromNativePath(m_dir.c_str()).c_str(), 1);
    char buffer[8];
    EXPECT_EQ(1u, GetPrivateProfileStringA("s", "k", "", buffer, sizeof(buffer), "test.ini"));
    EXPECT_STREQ("v", buffer);
    unsetenv("KW_WINDOWS_DIR");
}

// Reads keep the parsed file: every change of it between two reads must still be seen, however it was made.
TEST_F(KwPlatformProfileTest, ChangeOfTheFileBetweenReadsIsSeen)
{
    const std::string other = m_dir + "/other.ini";
    const std::string alias = m_dir + "/link.ini";
    struct CKwChange
    {
        const char* m_Name;
        std::function<void()> m_Change;
        const char* m_Expected;
    };
    const CKwChange changes[] = {
        {"same size in place", [&] { Put("[s]\nk=2\n"); }, "2"},
        {"longer in place", [&] { Put("[s]\nk=three\n"); }, "three"},
        {"shorter in place", [&] { Put("[s]\nk=4\n"); }, "4"},
        {"replaced by a renamed file",
         [&] {
             std::ofstream(other, std::ios::binary) << "[s]\nk=5\n";
             ASSERT_EQ(0, rename(other.c_str(), m_file.c_str()));
         },
         "5"},
        {"written through another name",
         [&] {
             ASSERT_EQ(0, link(m_file.c_str(), alias.c_str()));
             std::ofstream(alias, std::ios::binary) << "[s]\nk=6\n";
             ASSERT_EQ(0, unlink(alias.c_str()));
         },
         "6"},
        {"written by the profile functions",
         [&] { ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "7", m_file.c_str())); }, "7"},
        {"removed", [&] { ASSERT_EQ(0, unlink(m_file.c_str())); }, "dflt"},
        {"made again", [&] { Put("[s]\nk=8\n"); }, "8"},
        {"emptied", [&] { Put(""); }, "dflt"},
    };
    Put("[s]\nk=1\n");
    EXPECT_EQ("1", Get("s", "k"));
    for (const CKwChange& change : changes) {
        SCOPED_TRACE(change.m_Name);
        EXPECT_EQ(Get("s", "k"), Get("s", "k"));
        change.m_Change();
        EXPECT_EQ(change.m_Expected, Get("s", "k"));
        const std::string expected = change.m_Expected;
        EXPECT_EQ(expected == "dflt" ? 77u : strtoul(expected.c_str(), nullptr, 10),
                  GetPrivateProfileIntA("s", "k", 77, m_file.c_str()));
    }
}

// A held file answers from the parse it had when first read; writes through the profile functions still show, and
// once the last hold goes the file is looked at again.
TEST_F(KwPlatformProfileTest, HeldFileAnswersFromOneParseUntilLetGo)
{
    struct CKwStep
    {
        const char* m_Name;
        std::function<void()> m_Do;
        const char* m_Expected;
    };
    const CKwStep steps[] = {
        {"first read while held", [] {}, "1"},
        {"changed in place by another writer", [&] { Put("[s]\nk=2\n"); }, "1"},
        {"removed by another writer", [&] { ASSERT_EQ(0, unlink(m_file.c_str())); }, "1"},
        {"written by the profile functions",
         [&] { ASSERT_TRUE(WritePrivateProfileStringA("s", "k", "3", m_file.c_str())); }, "3"},
        {"changed again by another writer", [&] { Put("[s]\nk=4\n"); }, "3"},
        {"inner hold let go", [&] { KwPlatformReleaseProfile(m_file.c_str()); }, "3"},
        {"outer hold let go", [&] { KwPlatformReleaseProfile(m_file.c_str()); }, "4"},
        {"changed with no hold", [&] { Put("[s]\nk=5\n"); }, "5"},
    };
    Put("[s]\nk=1\n");
    KwPlatformHoldProfile(m_file.c_str());
    KwPlatformHoldProfile(m_file.c_str());
    for (const CKwStep& step : steps) {
        SCOPED_TRACE(step.m_Name);
        step.m_Do();
        EXPECT_EQ(step.m_Expected, Get("s", "k"));
        EXPECT_EQ(strtoul(step.m_Expected, nullptr, 10), GetPrivateProfileIntA("s", "k", 77, m_file.c_str()));
    }

    // A file missing when first read stays missing for the hold, and is seen once it is let go.
    const std::string absent = m_dir + "/absent.ini";
    {
        CKwProfileHold hold(absent.c_str());
        EXPECT_EQ(77u, GetPrivateProfileIntA("s", "k", 77, absent.c_str()));
        std::ofstream(absent, std::ios::binary) << "[s]\nk=6\n";
        EXPECT_EQ(77u, GetPrivateProfileIntA("s", "k", 77, absent.c_str()));
    }
    EXPECT_EQ(6u, GetPrivateProfileIntA("s", "k", 77, absent.c_str()));
}

} // namespace
