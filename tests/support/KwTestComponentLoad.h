#pragma once
// Loading a component library by file name, as the client core does: its resource module comes from the library's
// own folder, never the current one; without it there the load fails. Each component's load test runs this.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ComponentContract.h"
#include "KwPlatformErrors.h"
#include "KwPlatformModules.h"
#include "KwTestTempDir.h"

// aName: the library's name without "lib" and ".so" (kwchat).
inline void KwTestComponentTakesItsResourcesFromItsOwnFolder(const std::string& aName)
{
    const char* bin = getenv("KW_TEST_BIN_DIR");
    ASSERT_NE(bin, nullptr);
    const std::string file = "/lib" + aName + ".so";
    auto folder = [&](bool aWithResources) {
        std::string made = KwTestMakeTempDir(aName + "-load-");
        std::filesystem::copy_file(bin + file, made + file);
        if (aWithResources)
            std::filesystem::copy_file(std::string(bin) + "/libkwcomptres.so", made + "/libkwcomptres.so");
        return made;
    };
    const std::string bare = folder(false);
    const std::string full = folder(true);
    char here[4096] = {};
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);

    // A resource module in the current folder is not taken.
    ASSERT_EQ(chdir(full.c_str()), 0);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA((bare + file).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    ASSERT_EQ(chdir(bare.c_str()), 0);

    HMODULE library = LoadLibraryA((full + file).c_str());
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(KwPlatformModulePath(GetModuleHandleA("kwcomptres.dll")), full + "/libkwcomptres.so");
    auto create = reinterpret_cast<PFN_VTNewInstance>(GetProcAddress(library, "VTNewInstance"));
    auto remove = reinterpret_cast<PFN_VTDeleteInstance>(GetProcAddress(library, "VTDeleteInstance"));
    auto base = reinterpret_cast<PFN_VTGetComponentBase>(GetProcAddress(library, "VTGetComponentBase"));
    ASSERT_TRUE(create != nullptr && remove != nullptr && base != nullptr);
    EXPECT_EQ(base(0), nullptr);
    remove(0);
    ASSERT_EQ(chdir(here), 0);
    EXPECT_TRUE(FreeLibrary(library));
    // The copy beside the component went with it (the control library it links keeps its own, from its folder).
    HMODULE left = GetModuleHandleA("kwcomptres.dll");
    EXPECT_TRUE(left == nullptr || KwPlatformModulePath(left).rfind(full, 0) != 0) << KwPlatformModulePath(left);
    KwTestRemoveTree(bare);
    KwTestRemoveTree(full);
}
