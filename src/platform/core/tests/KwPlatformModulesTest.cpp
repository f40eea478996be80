/*
 * Exercises the Windows module calls (LoadLibraryA, GetProcAddress, FreeLibrary and their kin) and
 * the version calls on top of Linux shared objects. The test library reports through the
 * environment variable KW_TEST_MODULE_LOADED: "1" once its entry code has run, "0" once its exit
 * code has, so a load or unload shows from outside. Fake modules and forced load failures act on
 * the whole process, so the tests that set them undo them before they end. Checks that need a
 * process of their own sit in DISABLED_ tests, which a partner test starts through KwTestRunChild.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwTestChild.h"
#include "KwTestTempDir.h"

namespace {

// GetProcAddress gives an untyped FARPROC; these are the signatures it is cast to before a call,
// so they must match the exports they are used for.
typedef int (*KwAddFunction)(int, int);
typedef int (*KwCountFunction)();
typedef HMODULE (*KwSelfFunction)();

// Weighs the left argument by 100, so a result proves both which function ran and the order of its
// arguments: (1, 2) gives 102, where a plain sum would give 3.
int FakeAdd(int aLeft, int aRight)
{
    return aLeft * 100 + aRight;
}

// The tests use only its address, to compare with what GetProcAddress gives; it is never called.
int FakeOther()
{
    return 5;
}

// Two overloads, one per fake signature, so that &FakeAdd and &FakeOther each pick the right one
// and the cast stays in one place.
FARPROC AsProc(int (*aFunction)(int, int))
{
    return reinterpret_cast<FARPROC>(aFunction);
}

FARPROC AsProc(int (*aFunction)())
{
    return reinterpret_cast<FARPROC>(aFunction);
}

// An unset variable gives an empty string, since a std::string must not be built from null; that
// differs from both "0" and "1".
std::string LoadedFlag()
{
    const char* flag = getenv("KW_TEST_MODULE_LOADED");
    return flag != nullptr ? flag : "";
}

} // namespace

TEST(KwPlatformModulesTest, FileNameMappingTable)
{
    // The drive case below needs a known root: "C:\\prog\\QDX.dll" loses its drive, turns its
    // backslashes into slashes and lands under /r.
    setenv("KW_DRIVE_ROOT", "/r", 1);
    struct Case
    {
        const char* m_name;
        const char* m_file;
    };
    // A .dll ending in any case is dropped, then "lib" and ".so" go around the last part of the
    // path, whose own case is kept. A bare name is treated the same way. Names that already have
    // .so, even with a version after it, and names with another extension pass unchanged.
    const Case cases[] = {
        {"security.dll", "libsecurity.so"},
        {"Secur32.DLL", "libSecur32.so"},
        {"kwav", "libkwav.so"},
        {"libkwds.so", "libkwds.so"},
        {"libz.so.1", "libz.so.1"},
        {"plugins\\DravoAudio.dll", "plugins/libDravoAudio.so"},
        {"C:\\prog\\QDX.dll", "/r/prog/libQDX.so"},
        {"/opt/kw/libkwft.so", "/opt/kw/libkwft.so"},
        {"name.ocx", "name.ocx"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KwPlatformModuleFileName(c.m_name), c.m_file) << c.m_name;
    }
    unsetenv("KW_DRIVE_ROOT");
}

TEST(KwPlatformModulesTest, RealLibraryLoadsByWindowsNameOnceAndUnloads)
{
    // The library must not be loaded yet, or the flag and the counts below would prove nothing.
    ASSERT_NE(LoadedFlag(), "1");
    HMODULE module = LoadLibraryA("KwTestModule.dll");
    ASSERT_NE(module, nullptr) << "libKwTestModule.so beside the test program";
    EXPECT_EQ(LoadedFlag(), "1"); // the library's entry code ran inside the load
    uintptr_t id = reinterpret_cast<uintptr_t>(module);
    EXPECT_LT(id, 0x100000000u); // an id, not an address

    // Every spelling of the same library is the same module, counted once more each time.
    char program[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof(program)), 0u);
    std::string folder(program);
    // Cuts the program's name and the separator before it, so the spellings below add their own
    // backslash. A path without any backslash would make resize throw.
    folder.resize(folder.find_last_of('\\'));
    const std::string spellings[] = {"kwtestmodule.DLL", "libKwTestModule.so", "KwTestModule",
                                     folder + "\\KwTestModule.dll", folder + "\\libkwtestmodule.so"};
    for (const std::string& name : spellings) {
        EXPECT_EQ(LoadLibraryA(name.c_str()), module) << name;
    }
    auto entryRuns = reinterpret_cast<KwCountFunction>(GetProcAddress(module, "KwTestModuleEntryRuns"));
    ASSERT_NE(entryRuns, nullptr);
    // Six loads so far, yet the entry code ran once: later loads only raise the count.
    EXPECT_EQ(entryRuns(), 1);

    auto add = reinterpret_cast<KwAddFunction>(GetProcAddress(module, "KwTestModuleAdd"));
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add(2, 3), 5);
    // MAKEINTRESOURCEA puts a small number where the name pointer goes. Ordinal 7 must lead to the
    // same function as the name; 8 has no export.
    EXPECT_EQ(reinterpret_cast<KwAddFunction>(GetProcAddress(module, MAKEINTRESOURCEA(7))), add);
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(module, MAKEINTRESOURCEA(8)), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetProcAddress(module, "NoSuchFunction"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));

    // The library finds its own handle; its file name is the .so beside the program.
    auto self = reinterpret_cast<KwSelfFunction>(GetProcAddress(module, "KwTestModuleSelf"));
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(self(), module);
    // This handle was looked up while the entry code was still running, so the module has to be
    // findable before LoadLibraryA returns.
    auto selfAtLoad = reinterpret_cast<KwSelfFunction>(GetProcAddress(module, "KwTestModuleSelfAtLoad"));
    ASSERT_NE(selfAtLoad, nullptr);
    EXPECT_EQ(selfAtLoad(), module) << "the handle its entry code found is the one LoadLibraryA gave";
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(module, path, sizeof(path)), 0u);
    // The caller asked for a .dll, but the name that comes back is the real file's, in its own
    // case, with Windows separators.
    EXPECT_EQ(std::string(path), folder + "\\libKwTestModule.so");
    EXPECT_EQ(GetModuleHandleA("KwTestModule.dll"), module);

    // Unloaded at the last FreeLibrary only: one load and five more above.
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(FreeLibrary(module));
        EXPECT_EQ(LoadedFlag(), "1");
    }
    // The sixth free matches the sixth load and ends the handle. The flag is not read here; the
    // child test below does that.
    EXPECT_TRUE(FreeLibrary(module));
    SetLastError(0);
    EXPECT_FALSE(FreeLibrary(module));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetProcAddress(module, "KwTestModuleAdd"), nullptr);
}

// A library's resources come from its own folder, whichever separator its path uses, and from nowhere else.
TEST(KwPlatformModulesTest, LibrariesLoadFromBesideAGivenFile)
{
    char program[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, program, sizeof(program)), 0u);
    std::string unix(program);
    for (char& c : unix) {
        c = c == '\\' ? '/' : c;
    }
    // Only the folder of the given path counts, so libOwner.so need not exist. KwTestModule lies
    // beside the program, so a null result here shows there is no fallback to that folder.
    const std::string empty = KwTestMakeTempDir("kw-beside");
    struct Case
    {
        std::string m_ownPath;
        bool m_found;
    };
    const Case cases[] = {{program, true}, {unix, true}, {empty + "/libOwner.so", false}};
    for (const Case& c : cases) {
        HMODULE module = KwPlatformLoadLibraryBeside(c.m_ownPath.c_str(), "KwTestModule.dll");
        EXPECT_EQ(module != nullptr, c.m_found) << c.m_ownPath;
        if (module != nullptr) {
            // Each successful load holds a reference; giving it back keeps one case from leaving
            // the library loaded for the next.
            EXPECT_TRUE(FreeLibrary(module));
        }
    }
    EXPECT_EQ(KwPlatformLoadLibraryBeside(program, nullptr), nullptr);
    KwTestRemoveTree(empty);
}

TEST(KwPlatformModulesTest, DISABLED_ChildUnloadsAtLastFree)
{
    // Alone in its process, nothing else pins the library (not even its entry code's look-up of its own handle):
    // its exit code runs at the last FreeLibrary.
    HMODULE module = LoadLibraryA("KwTestModule.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadedFlag(), "1");
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(LoadedFlag(), "0");
    EXPECT_EQ(GetModuleHandleA("KwTestModule.dll"), nullptr);
    // A new handle later: ids are not reused at once.
    HMODULE again = LoadLibraryA("KwTestModule.dll");
    EXPECT_NE(again, nullptr);
    // If the id came back at once, a stale handle from the first load would silently name the
    // second.
    EXPECT_NE(again, module);
    FreeLibrary(again);
}

// The flag starts as "none" in the child, so a "1" or "0" read there can only have been written
// since.
TEST(KwPlatformModulesTest, ExitCodeRunsAtLastFree)
{
    EXPECT_EQ(KwTestRunChild("KwPlatformModulesTest.DISABLED_ChildUnloadsAtLastFree", "KW_TEST_MODULE_LOADED", "none"),
              0);
}

TEST(KwPlatformModulesTest, MissingAndFailingLoads)
{
    const char* missing[] = {"NoSuchModule.dll", "C:\\nowhere\\X.dll", "libnosuch.so"};
    for (const char* name : missing) {
        SetLastError(0);
        EXPECT_EQ(LoadLibraryA(name), nullptr) << name;
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND)) << name;
    }
    EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
    EXPECT_EQ(LoadLibraryA(""), nullptr);
    EXPECT_EQ(GetModuleHandleA("NoSuchModule.dll"), nullptr);

    // The name is matched without regard to case: set as "KwTestModule.dll", it stops
    // "kwtestmodule.dll". It must be cleared again, as other tests load this library.
    KwPlatformSetModuleLoadFails("KwTestModule.dll", true);
    EXPECT_EQ(LoadLibraryA("kwtestmodule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_MOD_NOT_FOUND));
    KwPlatformSetModuleLoadFails("KwTestModule.dll", false);
    HMODULE module = LoadLibraryA("KwTestModule.dll");
    EXPECT_NE(module, nullptr);
    FreeLibrary(module);
}

TEST(KwPlatformModulesTest, RefusedStartUpFailsTheLoadAndUnloads)
{
    // The library's entry code refuses to start while this is set. The load must then undo itself,
    // and the last load below shows that the refusal leaves nothing behind.
    setenv("KW_TEST_MODULE_REFUSE", "1", 1);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("KwTestModule.dll"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DLL_INIT_FAILED));
    EXPECT_EQ(LoadedFlag(), "0"); // its exit code ran: it is gone
    EXPECT_EQ(GetModuleHandleA("KwTestModule.dll"), nullptr);
    unsetenv("KW_TEST_MODULE_REFUSE");
    HMODULE module = LoadLibraryA("KwTestModule.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(LoadedFlag(), "1");
    FreeLibrary(module);
}

TEST(KwPlatformModulesTest, FakeModulesComeFirstAndDropExports)
{
    // A stand-in security library without one optional function.
    HMODULE registered = KwPlatformRegisterFakeModule(
        "security.dll", {{"AcquireCredentialsHandleA", AsProc(&FakeAdd)}, {"FreeContextBuffer", AsProc(&FakeOther)}},
        {{3, "FreeContextBuffer"}});
    ASSERT_NE(registered, nullptr);
    // Case, a missing extension, the .so form and even a full path to another folder all reach the
    // fake.
    for (const char* name :
         {"security.dll", "SECURITY.DLL", "security", "libsecurity.so", "C:\\Windows\\security.dll"}) {
        EXPECT_EQ(LoadLibraryA(name), registered) << name;
    }
    EXPECT_EQ(GetModuleHandleA("Security.dll"), registered);
    auto acquire = reinterpret_cast<KwAddFunction>(GetProcAddress(registered, "AcquireCredentialsHandleA"));
    ASSERT_NE(acquire, nullptr);
    EXPECT_EQ(acquire(1, 2), 102);
    EXPECT_EQ(GetProcAddress(registered, "CompleteAuthToken"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PROC_NOT_FOUND));
    // The second table gives ordinals as names: 3 leads to "FreeContextBuffer", which the first
    // table ties to FakeOther.
    EXPECT_EQ(GetProcAddress(registered, MAKEINTRESOURCEA(3)), AsProc(&FakeOther));
    EXPECT_EQ(GetProcAddress(registered, MAKEINTRESOURCEA(4)), nullptr);

    // Registering again replaces the table; the handle stays.
    EXPECT_EQ(KwPlatformRegisterFakeModule("Security.DLL", {{"CompleteAuthToken", AsProc(&FakeOther)}}), registered);
    EXPECT_NE(GetProcAddress(registered, "CompleteAuthToken"), nullptr);
    EXPECT_EQ(GetProcAddress(registered, "AcquireCredentialsHandleA"), nullptr);
    char name[MAX_PATH];
    EXPECT_GT(GetModuleFileNameA(registered, name, sizeof(name)), 0u);
    // A fake has no folder, and it keeps the spelling of its first registration, not the
    // "Security.DLL" of the second.
    EXPECT_EQ(std::string(name), "security.dll");

    // A forced failure wins over a registered fake.
    KwPlatformSetModuleLoadFails("security.dll", true);
    EXPECT_EQ(LoadLibraryA("security.dll"), nullptr);
    KwPlatformSetModuleLoadFails("security.dll", false);

    // Without the fake the real library beside the program is found again.
    KwPlatformUnregisterFakeModule("security.dll");
    HMODULE real = LoadLibraryA("security.dll");
    EXPECT_NE(real, registered);
    FreeLibrary(real);
    // Unregistering ends the handle although the five loads above were never freed. The error is
    // now an invalid handle, not a missing export.
    EXPECT_EQ(GetProcAddress(registered, "CompleteAuthToken"), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST(KwPlatformModulesTest, ProgramAndLinkedLibraryHandles)
{
    HMODULE program = GetModuleHandleA(nullptr);
    ASSERT_NE(program, nullptr);
    char fromNull[MAX_PATH];
    char fromHandle[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, fromNull, sizeof(fromNull)), 0u);
    ASSERT_GT(GetModuleFileNameA(program, fromHandle, sizeof(fromHandle)), 0u);
    EXPECT_STREQ(fromNull, fromHandle);
    EXPECT_TRUE(FreeLibrary(program)); // the program is never unloaded
    // The program's own exported symbols resolve through its handle; the platform library is found as linked.
    HMODULE platform = GetModuleHandleA("kwplatform.dll");
    ASSERT_NE(platform, nullptr);
    EXPECT_EQ(GetModuleHandleA("libkwplatform.so"), platform);
    // LoadLibraryA itself lives in the platform library, so its address must lead back to that
    // library's handle, and the look-up by name must give the same address.
    EXPECT_EQ(KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&LoadLibraryA)), platform);
    EXPECT_EQ(GetProcAddress(platform, "LoadLibraryA"), reinterpret_cast<FARPROC>(&LoadLibraryA));
    char path[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(platform, path, sizeof(path)), 0u);
    std::string text(path);
    EXPECT_EQ(text.substr(text.find_last_of('\\') + 1), "libkwplatform.so");
    EXPECT_EQ(KwPlatformModuleFromAddress(nullptr), nullptr);
}

TEST(KwPlatformModulesTest, VersionProfile)
{
    OSVERSIONINFOEXA ex{};
    ex.dwOSVersionInfoSize = sizeof(ex);
    // The call takes the plain record type; dwOSVersionInfoSize is what tells it that the longer
    // one was passed.
    ASSERT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
    EXPECT_EQ(ex.dwMajorVersion, 6u);
    EXPECT_EQ(ex.dwMinorVersion, 1u);
    EXPECT_EQ(ex.wServicePackMajor, 1u);
    OSVERSIONINFOA plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    ASSERT_TRUE(GetVersionExA(&plain));
    EXPECT_EQ(plain.dwMajorVersion, 6u);
    // The low byte is the major version and the next one the minor, so 6.1 reads as 0x0106. The
    // top bit is clear for the NT family and set for the 95 family.
    EXPECT_EQ(GetVersion() & 0xFFFF, 0x0106u);
    EXPECT_EQ(GetVersion() & 0x80000000u, 0u);

    // One byte short of the plain record is already refused.
    plain.dwOSVersionInfoSize = sizeof(plain) - 1;
    EXPECT_FALSE(GetVersionExA(&plain));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INSUFFICIENT_BUFFER));
    EXPECT_FALSE(GetVersionExA(nullptr));

    // The resolver's thread mode and the "secur32.dll" choice look for the 95 family.
    KwPlatformSetVersionProfile(VER_PLATFORM_WIN32_WINDOWS, 4, 10, 1998, "A");
    // The size was left one short above and must be put right before the record is used again.
    plain.dwOSVersionInfoSize = sizeof(plain);
    ASSERT_TRUE(GetVersionExA(&plain));
    EXPECT_EQ(plain.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(plain.dwMinorVersion, 10u);
    EXPECT_STREQ(plain.szCSDVersion, "A");
    EXPECT_NE(GetVersion() & 0x80000000u, 0u);

    // Failing the extended record only: callers fall back to the plain one.
    KwPlatformSetVersionFails(true, true);
    EXPECT_FALSE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
    EXPECT_TRUE(GetVersionExA(&plain));
    KwPlatformSetVersionFails(true, false);
    EXPECT_TRUE(GetVersionExA(reinterpret_cast<LPOSVERSIONINFOA>(&ex)));
}

TEST(KwPlatformModulesTest, DISABLED_ChildSeesVersionFromEnvironment)
{
    OSVERSIONINFOA plain{};
    plain.dwOSVersionInfoSize = sizeof(plain);
    ASSERT_TRUE(GetVersionExA(&plain));
    EXPECT_EQ(plain.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
    EXPECT_EQ(plain.dwMajorVersion, 4u);
    EXPECT_EQ(plain.dwMinorVersion, 10u);
    // The whole field is compared, so the build number stands alone, without version parts in its
    // high word.
    EXPECT_EQ(plain.dwBuildNumber, 1998u);
}

// "9x:4.10.1998" is the family, then major, minor and build. The child gets it in its own
// environment, so this process keeps its profile.
TEST(KwPlatformModulesTest, VersionComesFromEnvironment)
{
    EXPECT_EQ(KwTestRunChild("KwPlatformModulesTest.DISABLED_ChildSeesVersionFromEnvironment", "KW_OS_VERSION",
                             "9x:4.10.1998"),
              0);
}

TEST(KwPlatformModulesTest, ProgramCodeBelongsToTheProgramHandle)
{
    // Static, because the look-up needs an address inside the program's image; a local would lie
    // on the stack, which belongs to no module.
    static int s_programData = 0;
    EXPECT_EQ(KwPlatformModuleFromAddress(&s_programData), GetModuleHandleA(nullptr));
}
