// Start-up and shutdown of the library, run by the loader as its entry's process attach and detach.
#include "internal/AtnModule.h"

#include "KwControls.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"

namespace {

struct CAtnLibraryState
{
    HINSTANCE m_ModuleInstance = nullptr;
    HINSTANCE m_ResourceInstance = nullptr;
};

// The state is built on first use, so AtnProcessAttach can rely on it however early the loader
// runs it, without depending on the order in which globals are initialised.
CAtnLibraryState& State()
{
    static CAtnLibraryState state;
    return state;
}

// Counts characters without the terminating zero, for which the buffer adds one.
constexpr DWORD kMaxOwnPath = 259;

__attribute__((constructor)) void AtnProcessAttach()
{
    // The address of a function in this library identifies the library itself rather than the
    // program that loaded it; the resource library is then sought beside that path.
    HMODULE self = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&AtnProcessAttach));
    char path[kMaxOwnPath + 1] = {};
    GetModuleFileNameA(self, path, kMaxOwnPath + 1);
    if (!AtnStartUp(self, path)) {
        KwPlatformModuleAttachFailed("kwannotations");
    }
}

__attribute__((destructor)) void AtnProcessDetach()
{
    AtnShutDown();
}

} // namespace

HINSTANCE AtnGetResourceInstance()
{
    return State().m_ResourceInstance;
}

HINSTANCE AtnGetModuleInstance()
{
    return State().m_ModuleInstance;
}

BOOL AtnStartUp(HINSTANCE aOwnInstance, const char* aOwnPath)
{
    HMODULE resources = KwPlatformLoadLibraryBeside(aOwnPath, "kwcomptres.dll");
    if (resources == nullptr) {
        return FALSE;
    }
    // Both handles are stored only after the load succeeded, so a failed start leaves the state as
    // it was.
    State().m_ModuleInstance = aOwnInstance;
    State().m_ResourceInstance = resources;
    INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_COOL_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&classes);
    return TRUE;
}

void AtnShutDown()
{
    CAtnLibraryState& state = State();
    // The check and the reset let this run after a failed start or a second time without freeing
    // the resource library twice.
    if (state.m_ResourceInstance != nullptr) {
        FreeLibrary(state.m_ResourceInstance);
        state.m_ResourceInstance = nullptr;
    }
    state.m_ModuleInstance = nullptr;
}
