// Start-up and shutdown of the library, run by the loader as its entry's process attach and detach.
#include "internal/UNModule.h"

#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwUserImages.h"
#include "KwUserResources.h"

namespace {

struct CUNLibraryState
{
    HINSTANCE m_ModuleInstance = nullptr;
    HINSTANCE m_ResourceInstance = nullptr;
    HMODULE m_RichEdit = nullptr;
    bool m_Started = false;
};

CUNLibraryState& State()
{
    static CUNLibraryState state;
    return state;
}

constexpr DWORD kMaxOwnPath = 259; // characters of the library's own path that are looked at

__attribute__((constructor)) void UNProcessAttach()
{
    HMODULE self = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&UNProcessAttach));
    char path[kMaxOwnPath + 1] = {};
    GetModuleFileNameA(self, path, kMaxOwnPath + 1);
    if (!UNStartUp(self, path)) {
        KwPlatformModuleAttachFailed("wideuilib");
    }
}

__attribute__((destructor)) void UNProcessDetach()
{
    UNShutDown();
}

// Made on first use (the entry code may run before the library's static constructors) and deleted by the shutdown
// or a refused start-up, so that an unloaded library leaves nothing behind.
KwAtl::CAppModule*& ModuleObject()
{
    static KwAtl::CAppModule* module = nullptr;
    return module;
}

void DeleteModuleObject()
{
    delete ModuleObject();
    ModuleObject() = nullptr;
}

} // namespace

KwAtl::CAppModule& UNModule()
{
    if (ModuleObject() == nullptr) {
        ModuleObject() = new KwAtl::CAppModule;
    }
    return *ModuleObject();
}

HINSTANCE UNGetModuleInstance()
{
    return State().m_ModuleInstance;
}

HINSTANCE UNGetResourceInstance()
{
    return State().m_ResourceInstance;
}

HBITMAP UNLoadBitmap(UINT aId)
{
    HINSTANCE resources = UNGetResourceInstance();
    return aId != 0 && resources != nullptr ? LoadBitmapW(resources, MAKEINTRESOURCEW(aId)) : nullptr;
}

HMODULE UNGetRichEditModule()
{
    return State().m_RichEdit;
}

BOOL UNStartUp(HINSTANCE aOwnInstance, const char* aOwnPath)
{
    CUNLibraryState& state = State();
    UNModule().Init(nullptr, aOwnInstance);
    state.m_ModuleInstance = aOwnInstance;
    // Without it the rich edit class is missing; the library still loads.
    state.m_RichEdit = LoadLibraryA("RICHED20.DLL");

    HMODULE resourceModule = KwPlatformLoadLibraryBeside(aOwnPath, "kwcomptres.dll");
    if (resourceModule == nullptr) {
        // The library refuses to load; what it loaded goes with it (its exit code does not run after a refusal).
        if (state.m_RichEdit != nullptr) {
            FreeLibrary(state.m_RichEdit);
            state.m_RichEdit = nullptr;
        }
        DeleteModuleObject();
        return FALSE;
    }
    state.m_ResourceInstance = resourceModule;
    UNModule().SetResourceInstance(resourceModule);
    state.m_Started = true;
    return TRUE;
}

void UNShutDown()
{
    CUNLibraryState& state = State();
    if (!state.m_Started) {
        return;
    }
    state.m_Started = false;
    if (state.m_RichEdit != nullptr) {
        FreeLibrary(state.m_RichEdit);
        state.m_RichEdit = nullptr;
    }
    if (state.m_ResourceInstance != nullptr) {
        FreeLibrary(state.m_ResourceInstance);
        state.m_ResourceInstance = nullptr;
    }
    UNModule().SetResourceInstance(nullptr);
    UNModule().Term();
    DeleteModuleObject();
}
