// A small library the module tests load by its Windows-style name: it counts its entry and exit runs and offers
// functions by name and by ordinal. With env KW_TEST_MODULE_REFUSE set its start-up fails.
#include <cstdlib>

#include "KwPlatformModules.h"

#define KW_TEST_MODULE_EXPORT __attribute__((visibility("default")))

namespace {
int g_entryRuns = 0;
HMODULE g_selfAtLoad = nullptr;

__attribute__((constructor)) void OnLoad()
{
    ++g_entryRuns;
    if (getenv("KW_TEST_MODULE_REFUSE") != nullptr) {
        // A start-up that fails, as a library missing a file it needs does.
        KwPlatformModuleAttachFailed("KwTestModule");
        return;
    }
    // Entry code asks for its own handle, as libraries that register themselves do.
    g_selfAtLoad = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&OnLoad));
    // The exit run is seen by a later load in the same process through the environment.
    setenv("KW_TEST_MODULE_LOADED", "1", 1);
}

__attribute__((destructor)) void OnUnload()
{
    setenv("KW_TEST_MODULE_LOADED", "0", 1);
}
} // namespace

extern "C" {
KW_TEST_MODULE_EXPORT int KwTestModuleEntryRuns()
{
    return g_entryRuns;
}

KW_TEST_MODULE_EXPORT int KwTestModuleAdd(int aLeft, int aRight)
{
    return aLeft + aRight;
}

KW_TEST_MODULE_EXPORT HMODULE KwTestModuleSelfAtLoad()
{
    return g_selfAtLoad;
}

KW_TEST_MODULE_EXPORT HMODULE KwTestModuleSelf()
{
    return KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&KwTestModuleSelf));
}
}

extern "C" KW_TEST_MODULE_EXPORT const KwPlatformOrdinal KwPlatformOrdinalTable[] = {{7, "KwTestModuleAdd"},
                                                                                     {0, nullptr}};
