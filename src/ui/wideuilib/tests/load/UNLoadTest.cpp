// Loading the library by file name: from a folder without the resource module beside it the load fails (the
// library's start-up refuses it); with kwcomptres beside it the load succeeds and the resource module is loaded.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KwControls.h"
#include "KwPlatformErrors.h"
#include "KwPlatformModules.h"
#include "KwTestTempDir.h"

namespace {

std::string BinDir()
{
    const char* dir = getenv("KW_TEST_BIN_DIR");
    return dir != nullptr ? dir : "";
}

// A folder holding a copy of the library, and of the resource module when asked.
std::string Folder(bool aWithResources)
{
    std::string folder = KwTestMakeTempDir("wideuilib-load-");
    std::filesystem::copy_file(BinDir() + "/libwideuilib.so", folder + "/libwideuilib.so");
    if (aWithResources) {
        std::filesystem::copy_file(BinDir() + "/libkwcomptres.so", folder + "/libkwcomptres.so");
    }
    return folder;
}

} // namespace

TEST(UNLoadTest, LoadingNeedsTheResourceModuleBesideTheLibrary)
{
    // The libraries the copy needs are those of this program (it finds them loaded).
    InitCommonControls();
    ASSERT_FALSE(BinDir().empty());

    std::string bare = Folder(false);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA((bare + "/libwideuilib.so").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(GetModuleHandleA("kwcomptres.dll"), nullptr);

    std::string full = Folder(true);
    HMODULE library = LoadLibraryA((full + "/libwideuilib.so").c_str());
    ASSERT_NE(library, nullptr);
    HMODULE resources = GetModuleHandleA("kwcomptres.dll");
    ASSERT_NE(resources, nullptr);
    EXPECT_EQ(KwPlatformModulePath(resources), full + "/libkwcomptres.so");
    EXPECT_NE(GetModuleHandleA("RICHED20.DLL"), nullptr);
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(GetModuleHandleA("kwcomptres.dll"), nullptr); // the library's exit freed it

    KwTestRemoveTree(bare);
    KwTestRemoveTree(full);
}
