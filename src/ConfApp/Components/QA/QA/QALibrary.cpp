// The library's entry points and its start-up: the resource library beside this one (never one of the current
// folder, which may hold anything), or no load at all.
#include "CQAMainDlg.h"
#include "KwAtlComponentModule.h"
#include "KwControls.h"
#include "KwLog.h"
#include "KwPlatformModules.h"
#include "KwUserStrings.h"
#include "QAResources.h"

namespace {

// Built on first call, so QAProcessAttach can use it whatever order the library's static objects
// are initialised in.
KwAtl::CComponentModule& Module()
{
    static KwAtl::CComponentModule module;
    return module;
}

__attribute__((constructor)) void QAProcessAttach()
{
    if (!Module().StartHere(reinterpret_cast<const void*>(&QAProcessAttach))) {
        KW_ERROR_TRACE("QA, DllMain, no kwcomptres beside " << Module().Path());
        // Reports the failed attach and returns before the common controls are registered.
        KwPlatformModuleAttachFailed("kwqa");
        return;
    }
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_BAR_CLASSES | ICC_COOL_CLASSES};
    InitCommonControlsEx(&controls);
}

__attribute__((destructor)) void QAProcessDetach()
{
    Module().Stop();
}

} // namespace

HINSTANCE QAResourceInstance()
{
    return Module().Resources();
}

std::u16string QALoadString(UINT aId)
{
    return Module().LoadText(aId);
}

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    CQAMainDlg* window = new (std::nothrow) CQAMainDlg;
    if (window == nullptr)
        return 0;
    // A failed Create is only traced: the caller still gets a non-zero instance and must release
    // it with VTDeleteInstance. Zero means that the allocation failed.
    if (window->Create(aParent) == nullptr)
        KW_ERROR_TRACE("QA, VTNewInstance, the window was not created, error " << GetLastError());
    return reinterpret_cast<DWORD_PTR>(window);
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return;
    CQAMainDlg* window = reinterpret_cast<CQAMainDlg*>(aInstance);
    // The window may be gone already, for instance destroyed along with its parent, hence both
    // checks. It is destroyed before the delete so that messages sent during destruction still
    // find a live object.
    if (window->m_hWnd != nullptr && ::IsWindow(window->m_hWnd))
        ::DestroyWindow(window->m_hWnd);
    delete window;
}

KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return nullptr;
    // Starts as null, so a query that sets nothing yields null.
    void* base = nullptr;
    reinterpret_cast<CQAMainDlg*>(aInstance)->Component().QueryInterface(KW_IID_COMPONENT_BASE, &base);
    return static_cast<IComponentBase*>(base);
}
