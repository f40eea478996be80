// The library's entry points and its start-up: the resource library beside this one, or no load at all.
#include <new>

#include "CMainWnd.h"
#include "ComponentContract.h"
#include "KwAtlComponentModule.h"
#include "KwLog.h"
#include "KwPlatformModules.h"
#include "KwUserStrings.h"
#include "PollingResources.h"

namespace {

KwAtl::CComponentModule& Module()
{
    static KwAtl::CComponentModule module;
    return module;
}

__attribute__((constructor)) void PollingProcessAttach()
{
    // Beside the library rather than "./": a library loaded as code from the current folder could be anyone's.
    if (!Module().StartHere(reinterpret_cast<const void*>(&PollingProcessAttach))) {
        KW_ERROR_TRACE("Polling, DllMain, no kwcomptres beside " << Module().Path());
        KwPlatformModuleAttachFailed("kwpolling");
    }
}

__attribute__((destructor)) void PollingProcessDetach()
{
    Module().Stop();
}

} // namespace

HINSTANCE PollingResourceInstance()
{
    return Module().Resources();
}

std::u16string PollingLoadString(UINT aId)
{
    return Module().LoadText(aId);
}

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    CMainWnd* window = new (std::nothrow) CMainWnd;
    if (window == nullptr)
        return 0;
    // A window that could not be made does not fail the call: the component still works.
    if (!window->CreatePollingWnd(aParent))
        KW_ERROR_TRACE("Polling, VTNewInstance, the window was not created, error " << GetLastError());
    return reinterpret_cast<DWORD_PTR>(window);
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return;
    CMainWnd* window = reinterpret_cast<CMainWnd*>(aInstance);
    if (window->m_hWnd != nullptr && ::IsWindow(window->m_hWnd))
        ::DestroyWindow(window->m_hWnd);
    delete window;
}

KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return nullptr;
    return reinterpret_cast<CMainWnd*>(aInstance)->GetComponentBase();
}
