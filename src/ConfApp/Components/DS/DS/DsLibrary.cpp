#include "DsLibrary.h"

#include "CScreenCapture.h"
#include "DsMetafileRaster.h"
#include "KwAtlWindow.h"
#include "KwControls.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"

namespace {

constexpr DWORD kMaxOwnPath = 259;

struct CDsLibraryState
{
    KwAtl::CAppModule* m_pModule = nullptr;
    HMODULE m_hResources = nullptr;
};

CDsLibraryState& State()
{
    static CDsLibraryState state;
    return state;
}

__attribute__((constructor)) void DsProcessAttach()
{
    HMODULE self = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&DsProcessAttach));
    char path[kMaxOwnPath + 1] = {};
    GetModuleFileNameA(self, path, kMaxOwnPath + 1);
    if (!DsStartUp(self, path))
        KwPlatformModuleAttachFailed("kwds");
}

__attribute__((destructor)) void DsProcessDetach()
{
    DsShutDown();
}

} // namespace

BOOL DsStartUp(HINSTANCE aSelf, const char* aOwnPath)
{
    CDsLibraryState& state = State();
    if (state.m_pModule != nullptr)
        return TRUE;
    state.m_pModule = new KwAtl::CAppModule;
    state.m_pModule->Init(nullptr, aSelf);
    // Beside this library: a folder the user happens to be in may hold anything.
    state.m_hResources = KwPlatformLoadLibraryBeside(aOwnPath, "kwcomptres.dll");
    if (state.m_hResources == nullptr) {
        KW_ERROR_TRACE("DsStartUp. no kwcomptres beside " << (aOwnPath != nullptr ? aOwnPath : ""));
        state.m_pModule->Term();
        delete state.m_pModule;
        state.m_pModule = nullptr;
        return FALSE;
    }
    state.m_pModule->SetResourceInstance(state.m_hResources);
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_COOL_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    DsReferenceDC();
    return TRUE;
}

void DsShutDown()
{
    CDsLibraryState& state = State();
    if (state.m_pModule == nullptr)
        return;
    CScrnCapDestructorMgr::ShutDown();
    if (state.m_hResources != nullptr) {
        FreeLibrary(state.m_hResources);
        state.m_hResources = nullptr;
    }
    state.m_pModule->SetResourceInstance(nullptr);
    state.m_pModule->Term();
    delete state.m_pModule;
    state.m_pModule = nullptr;
    DsReleaseReferenceDC();
}

HMODULE DsResourceInstance()
{
    return State().m_hResources;
}
