// The library's entry points and its start-up: the resource library beside this one (never one of the current
// folder, which may hold anything), or no load at all.
#include "CFTMainWnd.h"
#include "KwAtlComponentModule.h"
#include "KwControls.h"
#include "KwLog.h"
#include "KwPlatformModules.h"
#include "KwUserResources.h"

namespace {

KwAtl::CComponentModule& Module()
{
    static KwAtl::CComponentModule module;
    return module;
}

__attribute__((constructor)) void FTProcessAttach()
{
    if (!Module().StartHere(reinterpret_cast<const void*>(&FTProcessAttach))) {
        KW_ERROR_TRACE("FT, DllMain, no kwcomptres beside " << Module().Path());
        KwPlatformModuleAttachFailed("kwft");
        return;
    }
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), 0x404 | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
}

__attribute__((destructor)) void FTProcessDetach()
{
    Module().Stop();
}

} // namespace

HINSTANCE FTResources()
{
    return Module().Resources();
}

std::u16string FTLoadString(UINT aId)
{
    return Module().LoadText(aId);
}

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    CFTMainWnd* window = new (std::nothrow) CFTMainWnd;
    if (window == nullptr)
        return 0;
    // A window that could not be made does not fail the call: the component still works.
    if (!window->Create(aParent))
        KW_ERROR_TRACE("FT, VTNewInstance, the window was not created, error " << GetLastError());
    return reinterpret_cast<DWORD_PTR>(window);
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return;
    CFTMainWnd* window = reinterpret_cast<CFTMainWnd*>(aInstance);
    if (window->m_hWnd != nullptr && ::IsWindow(window->m_hWnd))
        ::DestroyWindow(window->m_hWnd);
    delete window;
}

KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return nullptr;
    return reinterpret_cast<CFTMainWnd*>(aInstance)->Holder().GetComponentBase();
}
