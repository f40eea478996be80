/*
 * Reads strings, a bitmap, a menu and an accelerator table back through the Win32 resource calls
 * and compares them with the values written in the resource source. The first three tests each
 * load the test module, use it and free it, so handles and pointers into it must not outlive the
 * test. The last test works on the other end: it runs the resource tool on bad sources and looks
 * for the expected message in its error output.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "KwPlatformModules.h"
#include "KwUserInput.h"
#include "KwUserMenus.h"
#include "KwUserResources.h"
#include "KwTestFolders.h"

namespace KwUserResourcesCases {

// The module the build makes from tests/res/KwUserTestRes.kwres, loaded by its Windows name.
HMODULE TestModule()
{
    HMODULE module = LoadLibraryA("KwUserTestRes.dll");
    // EXPECT and not ASSERT, because a function that returns a value cannot use ASSERT. Callers
    // therefore check for null themselves before going on.
    EXPECT_NE(module, nullptr) << "libKwUserTestRes.so beside the test program";
    return module;
}

TEST(KwUserResourcesTest, StringsComeBackAsWritten)
{
    HMODULE module = TestModule();
    ASSERT_NE(module, nullptr);
    WCHAR wide[64];
    // Counts UTF-16 units without the terminator: 4 letters, a space, 2 ideographs, a space and
    // the euro sign make 9.
    EXPECT_EQ(LoadStringW(module, 40300, wide, 64), 9);
    EXPECT_EQ(std::u16string(wide), u"caf\u00e9 \u4e2d\u6587 \u20ac");
    char ansi[64];
    EXPECT_EQ(LoadStringA(module, 40270, ansi, sizeof ansi), 39);
    EXPECT_STREQ(ansi, "The meeting \"Weekly\" ended.\nJoin again?");
    // Cut to the buffer; the read-only form; a missing one.
    EXPECT_EQ(LoadStringA(module, 40270, ansi, 4), 3);
    EXPECT_STREQ(ansi, "The");
    // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text instead of
    // copying. That text need not end in a NUL, so the string below is built from the returned
    // length.
    const WCHAR* direct = nullptr;
    EXPECT_EQ(LoadStringW(module, 40300, reinterpret_cast<LPWSTR>(&direct), 0), 9);
    EXPECT_EQ(std::u16string(direct, 9), u"caf\u00e9 \u4e2d\u6587 \u20ac");
    SetLastError(0);
    EXPECT_EQ(LoadStringA(module, 1, ansi, sizeof ansi), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
    // A module without a table has no resources.
    EXPECT_EQ(LoadStringA(nullptr, 40270, ansi, sizeof ansi), 0);
    FreeLibrary(module);
}

TEST(KwUserResourcesTest, BitmapBytesAreTheFileBeside)
{
    HMODULE module = TestModule();
    ASSERT_NE(module, nullptr);
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(101), RT_BITMAP);
    ASSERT_NE(found, nullptr);
    std::ifstream in(KwTestSourceDir() + "/res/KwUserTestPicture.bmp", std::ios::binary);
    std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(SizeofResource(module, found), file.size());
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(module, found)));
    EXPECT_EQ(std::string(bytes, file.size()), file);
    // The type is part of the key: the same id under another type must not be found.
    EXPECT_EQ(FindResourceA(module, MAKEINTRESOURCEA(101), RT_ICON), nullptr);
    FreeLibrary(module);
}

TEST(KwUserResourcesTest, MenuAndAcceleratorsComeBackAsWritten)
{
    HMODULE module = TestModule();
    ASSERT_NE(module, nullptr);
    HMENU menu = LoadMenuA(module, MAKEINTRESOURCEA(200));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(GetMenuItemCount(menu), 2);
    HMENU file = GetSubMenu(menu, 0);
    ASSERT_NE(file, nullptr);
    // The popup belongs to the menu, so its handle is good until DestroyMenu on the parent, and
    // the items are read before that.
    std::vector<KwPlatformMenuItemRecord> items = KwPlatformMenuItems(file);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].m_Id, 1001u);
    EXPECT_EQ(items[0].m_Text, "&Open\tCtrl+O");
    EXPECT_EQ(items[0].m_State, MF_DEFAULT);
    EXPECT_EQ(items[1].m_State, MF_SEPARATOR);
    EXPECT_EQ(items[2].m_State, MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 1003, MF_BYCOMMAND), MF_CHECKED);
    char text[32];
    EXPECT_EQ(GetMenuStringA(menu, 0, text, sizeof text, MF_BYPOSITION), 5);
    EXPECT_STREQ(text, "&File");
    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(file)); // with its popups

    HACCEL accel = LoadAcceleratorsA(module, MAKEINTRESOURCEA(300));
    ASSERT_NE(accel, nullptr);
    ACCEL entries[4];
    ASSERT_EQ(CopyAcceleratorTableA(accel, entries, 4), 2);
    EXPECT_EQ(entries[0].key, 'O');
    EXPECT_EQ(entries[0].cmd, 1001);
    EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL);
    EXPECT_EQ(entries[1].key, VK_F1);
    DestroyAcceleratorTable(accel);
    FreeLibrary(module);
}

TEST(KwUserResourcesTest, ToolRefusesBadSourcesWithTheirLine)
{
    // The runner has to set this variable to the directory that holds the built tool; without it
    // the test fails here and no command is run.
    const char* tool = std::getenv("KW_TEST_BIN_DIR");
    ASSERT_NE(tool, nullptr);
    struct CKwCase
    {
        const char* m_Source;
        const char* m_Expected; // in the tool's message
    };
    const CKwCase cases[] = {
        {"string 1 \"ok\"\nstring 1 \"twice\"\n", ":2: resource 1 is there twice"},
        {"string 0 \"zero\"\n", ":1: number out of range"},
        {"bitmap 5 \"../outside.bmp\"\n", ":1: pictures lie beside the source"},
        {"menu 3\n  item 1 \"a\"\n", "expected item, separator, popup or end"},
        {"string 2 \"open\n", ":1: text without its closing quote"},
    };
    std::string dir = KwTestScratchDir() + "/kwrc";
    ASSERT_EQ(std::system(("mkdir -p " + dir).c_str()), 0);
    for (const CKwCase& c : cases) {
        SCOPED_TRACE(c.m_Source);
        {
            // The inner block closes the stream, so the source is fully on disk before the tool
            // opens it.
            std::ofstream src(dir + "/bad.kwres");
            src << c.m_Source;
        }
        // Sends the tool's error output to a file, since std::system hands back just the exit
        // status.
        std::string command = std::string(tool) + "/kwrc " + dir + "/bad.kwres " + dir + "/bad.cpp 2> " + dir + "/err";
        EXPECT_NE(std::system(command.c_str()), 0);
        std::ifstream err(dir + "/err");
        std::string message((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
        EXPECT_NE(message.find(c.m_Expected), std::string::npos) << message;
    }
}

} // namespace KwUserResourcesCases
