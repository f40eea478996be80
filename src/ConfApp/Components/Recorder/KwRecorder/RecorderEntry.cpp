// The library's entry points and its start-up: the resource library beside it, or no load at all.

#include "CRecorderMainDlg.h"
#include "ComponentContract.h"
#include "KwAtlWindow.h"
#include "KwMeetCtlResources.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwTrace.h"

namespace {

constexpr DWORD kMaxOwnPath = 259;

struct CRecorderLibraryState
{
    KwAtl::CAppModule* m_pModule = nullptr;
    HMODULE m_hResources = nullptr;
};

CRecorderLibraryState& State()
{
    static CRecorderLibraryState state;
    return state;
}

BOOL RecorderStartUp(HINSTANCE aSelf, const char* aOwnPath)
{
    CRecorderLibraryState& state = State();
    state.m_pModule = new KwAtl::CAppModule;
    state.m_pModule->Init(nullptr, aSelf);
    state.m_hResources = KwPlatformLoadLibraryBeside(aOwnPath, "kwcomptres.dll");
    if (state.m_hResources == nullptr) {
        state.m_pModule->Term();
        delete state.m_pModule;
        state.m_pModule = nullptr;
        return FALSE;
    }
    state.m_pModule->SetResourceInstance(state.m_hResources);
    // The control family's pictures (the volume slider's thumb) come from the same library.
    KwMeetCtlSetResourceModule(state.m_hResources);
    return TRUE;
}

__attribute__((constructor)) void RecorderProcessAttach()
{
    HMODULE self = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&RecorderProcessAttach));
    char path[kMaxOwnPath + 1] = {};
    GetModuleFileNameA(self, path, kMaxOwnPath + 1);
    if (!RecorderStartUp(self, path))
        KwPlatformModuleAttachFailed("kwrecorder");
}

__attribute__((destructor)) void RecorderProcessDetach()
{
    CRecorderLibraryState& state = State();
    if (state.m_pModule == nullptr)
        return;
    if (state.m_hResources != nullptr) {
        FreeLibrary(state.m_hResources);
        state.m_hResources = nullptr;
    }
    KwMeetCtlSetResourceModule(nullptr);
    state.m_pModule->SetResourceInstance(nullptr);
    state.m_pModule->Term();
    delete state.m_pModule;
    state.m_pModule = nullptr;
}

CRecorderMainDlg* FromHandle(DWORD_PTR aHandle)
{
    return static_cast<CRecorderMainDlg*>(reinterpret_cast<IComponentRecorder*>(aHandle));
}

} // namespace

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    CRecorderMainDlg* dialog = new CRecorderMainDlg;
    if (dialog->Create(aParent) == nullptr) {
        delete dialog;
        return 0;
    }
    KW_INFO_TRACE("Asf Record VTNewInstance()... Dlg Pointer : " << (void*)dialog);
    return reinterpret_cast<DWORD_PTR>(static_cast<IComponentRecorder*>(dialog));
}

KW_COMPONENT_ENTRY void VTShowInstance(DWORD_PTR aHandle, int aShow)
{
    CRecorderMainDlg* dialog = FromHandle(aHandle);
    KW_INFO_TRACE("Asf Record VTShowInstance()... Dlg Pointer : " << (void*)dialog);
    if (dialog != nullptr && dialog->IsWindow())
        dialog->ShowWindow(aShow != 0 ? SW_SHOW : SW_HIDE);
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aHandle)
{
    CRecorderMainDlg* dialog = FromHandle(aHandle);
    KW_INFO_TRACE("Asf Record VTDeleteInstance()... Dlg Pointer : " << (void*)dialog);
    if (dialog == nullptr)
        return;
    if (dialog->IsWindow())
        dialog->DestroyWindow();
    delete dialog;
}

KW_COMPONENT_ENTRY void VTPutConfInfo(DWORD_PTR aHandle, const CRecorderConfInfo* aInfo)
{
    CRecorderMainDlg* dialog = FromHandle(aHandle);
    KW_INFO_TRACE("Asf Record VTPutConfInfo()... Dlg Pointer : " << (void*)dialog);
    if (dialog != nullptr)
        dialog->PutConfInfo(aInfo);
}
