// Loading the library by file name, as the client core does: without kwcomptres beside it the load fails; with it
// the entry points are there and make a voice component.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ComponentContract.h"
#include "KwPlatformErrors.h"
#include "KwPlatformModules.h"
#include "KwTestTempDir.h"

namespace {

std::string BinDir()
{
    // getenv gives null for an unset variable, and a std::string can't be built from null, so that
    // case becomes an empty string, which the test rejects before it copies anything.
    const char* dir = getenv("KW_TEST_BIN_DIR");
    return dir != nullptr ? dir : "";
}

// Makes a new scratch folder on each call, so the bare and the full case load from different
// paths. The caller removes the folder.
std::string Folder(bool aWithResources)
{
    std::string folder = KwTestMakeTempDir("kwav-load-");
    std::filesystem::copy_file(BinDir() + "/libkwav.so", folder + "/libkwav.so");
    if (aWithResources) {
        std::filesystem::copy_file(BinDir() + "/libkwcomptres.so", folder + "/libkwcomptres.so");
    }
    return folder;
}

} // namespace

TEST(AVLoad, LoadingNeedsTheResourceModuleBesideTheLibrary)
{
    ASSERT_FALSE(BinDir().empty());
    std::string settings = KwTestMakeTempDir("kwav-load-settings-");
    setenv("KW_QUENAV_INI", (settings + "/quenav.ini").c_str(), 1);

    std::string bare = Folder(false);
    // Cleared first, so that the code checked below can only come from this load.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA((bare + "/libkwav.so").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));

    std::string full = Folder(true);
    HMODULE library = LoadLibraryA((full + "/libkwav.so").c_str());
    ASSERT_NE(library, nullptr);
    // The module is looked up by its .dll name, yet its path must be the .so copied into this
    // folder, which shows that the neighbouring copy was the one loaded.
    EXPECT_EQ(KwPlatformModulePath(GetModuleHandleA("kwcomptres.dll")), full + "/libkwcomptres.so");
    auto create = reinterpret_cast<PFN_VTNewInstance>(GetProcAddress(library, "VTNewInstance"));
    auto remove = reinterpret_cast<PFN_VTDeleteInstance>(GetProcAddress(library, "VTDeleteInstance"));
    auto base = reinterpret_cast<PFN_VTGetComponentBase>(GetProcAddress(library, "VTGetComponentBase"));
    ASSERT_TRUE(create != nullptr && remove != nullptr && base != nullptr);
    DWORD_PTR instance = create(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x4242)), 4);
    ASSERT_NE(instance, 0u);
    void* av = nullptr;
    EXPECT_EQ(base(instance)->QueryInterface(KW_IID_COMPONENT_AV, &av), 0);
    EXPECT_NE(av, nullptr);
    // The reference from QueryInterface is given back while the instance still exists; remove and
    // the other entry points are library code, so FreeLibrary comes last.
    base(instance)->Release();
    remove(instance);
    EXPECT_TRUE(FreeLibrary(library));
    // The test never loaded the resource module itself, so unloading the library must have let it
    // go too.
    EXPECT_EQ(GetModuleHandleA("kwcomptres.dll"), nullptr);

    unsetenv("KW_QUENAV_INI");
    KwTestRemoveTree(bare);
    KwTestRemoveTree(full);
    KwTestRemoveTree(settings);
}
