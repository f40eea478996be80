// Loading the library by file name: without kwcomptres beside it the load fails, whatever the current folder
// holds; with it the library loads and takes that one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "KwPlatformErrors.h"
#include "KwPlatformModules.h"
#include "KwTestTempDir.h"

namespace {

// An unset variable becomes an empty string, since a std::string may not be built from a null
// pointer; the test's first assertion then stops it before it copies a file.
std::string BinDir()
{
    const char* dir = std::getenv("KW_TEST_BIN_DIR");
    return dir != nullptr ? dir : "";
}

} // namespace

TEST(DsLoad, LoadingNeedsTheResourceModuleBesideTheLibraryNotInTheCurrentFolder)
{
    ASSERT_FALSE(BinDir().empty());
    std::string bare = KwTestMakeTempDir("kwds-load-");
    std::string full = KwTestMakeTempDir("kwds-load-");
    std::string current = KwTestMakeTempDir("kwds-load-cwd-");
    std::filesystem::copy_file(BinDir() + "/libkwds.so", bare + "/libkwds.so");
    std::filesystem::copy_file(BinDir() + "/libkwds.so", full + "/libkwds.so");
    std::filesystem::copy_file(BinDir() + "/libkwcomptres.so", full + "/libkwcomptres.so");
    // The decoy: this folder holds the resource module but not the library, and it becomes the
    // current folder, so a search there would let the first load succeed.
    std::filesystem::copy_file(BinDir() + "/libkwcomptres.so", current + "/libkwcomptres.so");
    std::string was = std::filesystem::current_path().string();
    std::filesystem::current_path(current);

    // Cleared so that the code read after the failed load cannot be left over from an earlier
    // call.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA((bare + "/libkwds.so").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    // Were a module still loaded here, the path check after the second load would prove nothing.
    EXPECT_EQ(GetModuleHandleA("kwcomptres.dll"), nullptr);

    HMODULE library = LoadLibraryA((full + "/libkwds.so").c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(KwPlatformModulePath(GetModuleHandleA("kwcomptres.dll")), full + "/libkwcomptres.so");
    EXPECT_TRUE(FreeLibrary(library));
    EXPECT_EQ(GetModuleHandleA("kwcomptres.dll"), nullptr);

    // Restored before the removals, because the current folder is one of the trees to go.
    std::filesystem::current_path(was);
    KwTestRemoveTree(bare);
    KwTestRemoveTree(full);
    KwTestRemoveTree(current);
}
