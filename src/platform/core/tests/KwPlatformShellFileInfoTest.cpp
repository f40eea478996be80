// SHGetFileInfoW's type names: from the registry's classes, else "EXT File", else "File".
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "KwPlatformRegistry.h"
#include "KwPlatformShell.h"
#include "KwTestTempDir.h"

// A type name is found in two steps: the extension's key names a class, and the default value of
// the class's key is the text, so ".txt" leads to "txtfile" and then "Text Document". The
// extension ".odd" names a class that has no key here, so it falls back to "ODD File".
TEST(KwPlatformShellFileInfoTest, TypeNamesComeFromTheRegistrysClasses)
{
    const std::string dir = KwTestMakeTempDir("kwshgfi");
    ASSERT_FALSE(dir.empty());
    KwPlatformRegistryUseFile(dir + "/registry.txt");
    auto put = [](const char* aKey, const char* aValue) {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS,
                  RegCreateKeyExA(HKEY_CLASSES_ROOT, aKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr));
        // The size counts the terminating zero: "txtfile" is stored as 8 bytes.
        ASSERT_EQ(ERROR_SUCCESS, RegSetValueExA(key, "", 0, REG_SZ, reinterpret_cast<const BYTE*>(aValue),
                                                DWORD(std::strlen(aValue) + 1)));
        RegCloseKey(key);
    };
    put(".txt", "txtfile");
    put("txtfile", "Text Document");
    put(".odd", "noclass");
    struct Case
    {
        const char16_t* m_path;
        const char16_t* m_type;
    };
    // The rows also settle what an extension is: a dot in a folder name does not count, a trailing
    // dot gives none, and of "tar.gz" just the last part is used.
    const Case cases[] = {
        {u"C:\\docs\\notes.txt", u"Text Document"},
        {u"C:\\docs\\NOTES.TXT", u"Text Document"},
        {u"C:\\docs\\plan.xyz", u"XYZ File"},
        {u"C:\\docs\\thing.odd", u"ODD File"},
        {u"C:\\docs\\readme", u"File"},
        {u"C:\\dir.old\\readme", u"File"},
        {u"trailing.", u"File"},
        {u"/home/a/archive.tar.gz", u"GZ File"},
    };
    for (const Case& c : cases) {
        SHFILEINFOW info{};
        ASSERT_NE(0u, SHGetFileInfoW(c.m_path, 0, &info, sizeof(info), SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES));
        EXPECT_EQ(std::u16string(c.m_type), std::u16string(info.szTypeName));
    }
    SHFILEINFOW info{};
    EXPECT_EQ(0u, SHGetFileInfoW(nullptr, 0, &info, sizeof(info), SHGFI_TYPENAME));
    EXPECT_EQ(0u, SHGetFileInfoW(u"a.txt", 0, nullptr, sizeof(info), SHGFI_TYPENAME));
    EXPECT_EQ(0u, SHGetFileInfoW(u"a.txt", 0, &info, sizeof(info), 0x4000));
    // Points the registry away from the file before the folder that holds it is removed.
    KwPlatformRegistryUseFile(std::string());
    KwTestRemoveTree(dir);
}
