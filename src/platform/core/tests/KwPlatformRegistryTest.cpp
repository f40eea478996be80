/*
 * Checks the registry calls against a text file in a temporary folder, in both directions: values
 * set through the calls must appear in the file, and lines put into the file must be readable
 * through the calls. KwPlatformRegistryReload links the two, since it drops the state in memory
 * and makes the next query depend on the file. The remaining tests cover error codes, the access
 * rights bound to each handle, and how key paths are matched.
 */
#include "KwPlatformRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "KwTestTempDir.h"

namespace {

// Gives each test a new folder and registry file, so keys left by one test cannot change what
// another finds, such as whether a key counts as newly created.
class KwPlatformRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_dir = KwTestMakeTempDir("kwreg");
        ASSERT_FALSE(m_dir.empty());
        m_file = m_dir + "/registry.txt";
        KwPlatformRegistryUseFile(m_file);
    }
    void TearDown() override
    {
        // Comes before the folder is removed, so the registry is no longer set to a file inside
        // it.
        KwPlatformRegistryUseFile(std::string());
        KwTestRemoveTree(m_dir);
    }
    std::string FileText() { return KwTestReadFile(m_file); }
    // Reads one text value through a handle opened with the query right only. Failure to open and
    // failure to read both give an empty string, so a caller that must tell them from an empty
    // value passes aError. The text has to be stored with its NUL and fit 1024 bytes; a longer one
    // comes back as empty with ERROR_MORE_DATA.
    std::string QueryText(HKEY aRoot, const char* aKey, const char* aValue, LSTATUS* aError = NULL)
    {
        HKEY key = NULL;
        LSTATUS error = RegOpenKeyExA(aRoot, aKey, 0, KEY_QUERY_VALUE, &key);
        if (error == ERROR_SUCCESS) {
            char buffer[1024];
            DWORD size = sizeof(buffer);
            DWORD type = 0;
            error = RegQueryValueExA(key, aValue, NULL, &type, reinterpret_cast<LPBYTE>(buffer), &size);
            RegCloseKey(key);
            if (aError)
                *aError = error;
            return error == ERROR_SUCCESS ? std::string(buffer) : std::string();
        }
        if (aError)
            *aError = error;
        return std::string();
    }

    std::string m_dir;
    std::string m_file;
};

TEST_F(KwPlatformRegistryTest, ValuesWrittenThroughTheCallsReachTheFileAndComeBack)
{
    HKEY key = NULL;
    DWORD disposition = 0;
    ASSERT_EQ(
        RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\Test", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, &disposition),
        ERROR_SUCCESS);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    const char text[] = "a \"quoted\" \\ text\twith a tab";
    DWORD number = 0x01020304;
    const BYTE blob[] = {0x00, 0xff, 0x10};
    // sizeof counts the closing NUL, which belongs to the stored data of a REG_SZ value.
    EXPECT_EQ(RegSetValueExA(key, "Text", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Number", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(key, "Blob", 0, REG_BINARY, blob, sizeof(blob)), ERROR_SUCCESS);
    // A NULL name addresses the key's default value, which the file shows as "@". The size 5 is
    // four letters and the NUL.
    EXPECT_EQ(RegSetValueExA(key, NULL, 0, REG_SZ, reinterpret_cast<const BYTE*>("dflt"), 5), ERROR_SUCCESS);
    RegCloseKey(key);

    // Read without any flush call: the values must be in the file by the time the key is closed.
    std::string file = FileText();
    EXPECT_NE(file.find("[HKEY_CURRENT_USER\\Software\\Kw\\Test]"), std::string::npos) << file;
    // The number is written by value, most significant digit first, not in the byte order it has
    // in memory.
    EXPECT_NE(file.find("\"Number\"=dword:01020304"), std::string::npos) << file;
    EXPECT_NE(file.find("\"Blob\"=hex:00,ff,10"), std::string::npos) << file;
    EXPECT_NE(file.find("@=\"dflt\""), std::string::npos) << file;

    // Another process would read the file: drop what is in memory and read it back.
    KwPlatformRegistryReload();
    // The text holds quotes, a backslash and a tab, so equality also shows that escaping on write
    // and unescaping on read cancel out.
    EXPECT_EQ(QueryText(HKEY_CURRENT_USER, "software\\KW\\test", "TEXT"), text) << "names ignore case";
    EXPECT_EQ(QueryText(HKEY_CURRENT_USER, "Software\\Kw\\Test", ""), "dflt");
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD type = 0, value = 0, size = sizeof(value);
    EXPECT_EQ(RegQueryValueExA(key, "Number", NULL, &type, reinterpret_cast<LPBYTE>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(value, number);
    BYTE back[8] = {0};
    // The size goes in as room and comes out as length. The query before left 4 in it, so it is
    // set again: 8 bytes are offered and 3 come back.
    size = sizeof(back);
    EXPECT_EQ(RegQueryValueExA(key, "Blob", NULL, &type, back, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, REG_BINARY);
    ASSERT_EQ(size, 3u);
    EXPECT_EQ(std::memcmp(back, blob, 3), 0);
    RegCloseKey(key);
}

TEST_F(KwPlatformRegistryTest, FileFilledByATestIsReadAndBadLinesAreSkipped)
{
    {
        // The stream lives in its own block so that it is flushed and closed before the reload
        // reads the file.
        std::ofstream out(m_file);
        out << "; written by a test\n"
               "[HKEY_CLASSES_ROOT\\http\\shell\\open\\command]\n"
               "@=\"\\\"C:\\\\Program Files\\\\Mozilla Firefox\\\\FIREFOX.EXE\\\" -url \\\"%1\\\"\"\n"
               "\"broken\"=dword:xyz\n"
               "[HKEY_NOWHERE\\a]\n"
               "\"lost\"=\"x\"\n"
               "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings]\r\n"
               "\"ProxyEnable\"=dword:00000001\r\n"
               "\"ProxyServer\"=\"proxy:3128\"\r\n";
    }
    KwPlatformRegistryReload();
    // The reader turns each escaped quote into a plain quote and each doubled backslash into one,
    // leaving an ordinary command line.
    EXPECT_EQ(QueryText(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", NULL),
              "\"C:\\Program Files\\Mozilla Firefox\\FIREFOX.EXE\" -url \"%1\"");
    // This section follows the one with the unknown root, so reading it also shows that a bad
    // section does not stop the parse.
    EXPECT_EQ(
        QueryText(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", "ProxyServer"),
        "proxy:3128")
        << "CR LF line ends are read";
    LSTATUS error = 0;
    QueryText(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", "broken", &error);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND) << "a line that cannot be read is skipped";
    HKEY key = NULL;
    // The file names only the full path down to "Internet Settings"; its parent keys have no
    // section of their own and must still open.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft", 0, KEY_READ, &key), ERROR_SUCCESS)
        << "keys on the way exist";
    RegCloseKey(key);
}

TEST_F(KwPlatformRegistryTest, ErrorsAsWin32GivesThem)
{
    HKEY key = NULL;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Missing", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(key, nullptr);
    EXPECT_EQ(RegOpenKeyExA(reinterpret_cast<HKEY>(0x1234), "x", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);

    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL),
              ERROR_SUCCESS);
    const char text[] = "twelve chars";
    ASSERT_EQ(RegSetValueExA(key, "T", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), sizeof(text)), ERROR_SUCCESS);
    char small[4];
    DWORD size = sizeof(small);
    // The text takes 13 bytes, 12 characters and the NUL, and only 4 are offered.
    EXPECT_EQ(RegQueryValueExA(key, "T", NULL, NULL, reinterpret_cast<LPBYTE>(small), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof(text)) << "the size needed, with the NUL";
    size = 0;
    // Without a data buffer the call is a question about the size, so a size of 0 going in is a
    // success and not ERROR_MORE_DATA.
    EXPECT_EQ(RegQueryValueExA(key, "T", NULL, NULL, NULL, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof(text));
    EXPECT_EQ(RegQueryValueExA(key, "absent", NULL, NULL, NULL, &size), ERROR_FILE_NOT_FOUND);

    HKEY reader = NULL;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kw", 0, KEY_QUERY_VALUE, &reader), ERROR_SUCCESS);
    // Rights belong to the handle, not the key: "key" may write to this same key while "reader"
    // may not.
    EXPECT_EQ(RegSetValueExA(reader, "T", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_ACCESS_DENIED);
    RegCloseKey(reader);

    HKEY child = NULL;
    ASSERT_EQ(RegCreateKeyExA(key, "Child", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &child, NULL), ERROR_SUCCESS);
    RegCloseKey(child);
    // "Software" still holds "Kw", and deletion does not work down through a tree. "Child" below
    // has no subkeys and goes at once.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software"), ERROR_ACCESS_DENIED) << "a key with subkeys stays";
    EXPECT_EQ(RegDeleteKeyA(key, "Child"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "T"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueA(key, "T"), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // The first close ended the handle, so the same value is now refused like one that was never
    // given out.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
}

TEST_F(KwPlatformRegistryTest, EachValueCallNeedsItsAccessAndKeyNamesIgnoreCase)
{
    HKEY full = NULL;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Kw\\Access", 0, NULL, 0, KEY_ALL_ACCESS, NULL, &full, NULL),
              ERROR_SUCCESS);
    // Each row opens the same key with one set of rights and lists the result expected from query,
    // set and delete. The right to set also covers deleting a value, but not reading it.
    const struct
    {
        REGSAM access;
        LSTATUS query, set, remove;
    } cases[] = {
        {KEY_QUERY_VALUE, ERROR_SUCCESS, ERROR_ACCESS_DENIED, ERROR_ACCESS_DENIED},
        {KEY_SET_VALUE, ERROR_ACCESS_DENIED, ERROR_SUCCESS, ERROR_SUCCESS},
        {KEY_ALL_ACCESS, ERROR_SUCCESS, ERROR_SUCCESS, ERROR_SUCCESS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.access);
        // Written anew through the full handle for each row, because the rows with the set right
        // delete the value at their end.
        ASSERT_EQ(RegSetValueExA(full, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>("v"), 2), ERROR_SUCCESS);
        HKEY key = NULL;
        // Other letter case, a forward slash, a doubled backslash and a trailing one all have to
        // lead to the key created above.
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE/kw\\\\access\\", 0, c.access, &key), ERROR_SUCCESS);
        DWORD size = 0;
        EXPECT_EQ(RegQueryValueExA(key, "v", NULL, NULL, NULL, &size), c.query);
        EXPECT_EQ(RegSetValueExA(key, "V", 0, REG_SZ, reinterpret_cast<const BYTE*>("w"), 2), c.set);
        // Deleting comes last, since the query before it needs the value to be there.
        EXPECT_EQ(RegDeleteValueA(key, "V"), c.remove);
        RegCloseKey(key);
    }
    // No subkey: the key itself, again; deleting needs one.
    HKEY same = NULL;
    ASSERT_EQ(RegOpenKeyExA(full, "", 0, KEY_ALL_ACCESS, &same), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(same, "X", 0, REG_SZ, reinterpret_cast<const BYTE*>("x"), 2), ERROR_SUCCESS);
    RegCloseKey(same);
    // The value was set through the second handle and is found by path, so both handles stand for
    // one key and not a copy.
    EXPECT_EQ(QueryText(HKEY_CURRENT_USER, "Software\\Kw\\Access", "X"), "x");
    EXPECT_EQ(RegDeleteKeyA(full, ""), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "software\\KW\\ACCESS"), ERROR_SUCCESS);
    // The key was deleted by path while this handle was open; the handle itself stays valid and
    // still has to be closed.
    EXPECT_EQ(RegCloseKey(full), ERROR_SUCCESS);
}

} // namespace
