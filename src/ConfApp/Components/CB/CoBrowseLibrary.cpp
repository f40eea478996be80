// The library's entry points and its start-up: the resource library beside this one (or no load at all), the
// control host's class and messages, and the browser control's class.
#include "CCoBrowseComp.h"
#include "CoBrowseResources.h"
#include "KwAtlComponentModule.h"
#include "KwLog.h"
#include "KwMeetCtlResources.h"
#include "KwPlatformAxHost.h"
#include "KwPlatformModules.h"
#include "KwUserRegisteredMessages.h"
#include "KwUserStrings.h"
#include "KwWebBrowser.h"

namespace {

KwAtl::CComponentModule& Module()
{
    static KwAtl::CComponentModule module;
    return module;
}

CCoBrowseComp* g_component = nullptr;

__attribute__((constructor)) void CoBrowseProcessAttach()
{
    // The resource library comes from this library's own folder, never the current one.
    if (!Module().StartHere(reinterpret_cast<const void*>(&CoBrowseProcessAttach))) {
        KW_ERROR_TRACE("CoBrowse, DllMain, no kwcomptres beside " << Module().Path());
        KwPlatformModuleAttachFailed("kwcb");
        return;
    }
    KwMeetCtlSetResourceModule(Module().Resources());
    RegisterWindowMessageA("WM_ATLGETHOST");
    RegisterWindowMessageA("WM_ATLGETCONTROL");
    AtlAxWinInit();
    KwWebViewRegister();
}

__attribute__((destructor)) void CoBrowseProcessDetach()
{
    if (Module().Stop())
        KwMeetCtlSetResourceModule(nullptr);
}

} // namespace

HINSTANCE CoBrowseResources()
{
    return Module().Resources();
}

std::string CoBrowseLoadString(UINT aId)
{
    char text[512] = {};
    HINSTANCE resources = CoBrowseResources();
    if (resources == nullptr || LoadStringA(resources, aId, text, static_cast<int>(sizeof(text))) <= 0)
        return std::string();
    return text;
}

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    KW_INFO_TRACE("CoBrowse::VTNewInstance, hWndParent = " << static_cast<const void*>(aParent));
    auto* component = new (std::nothrow) CCoBrowseComp(aParent);
    if (component == nullptr)
        return 0;
    if (component->CreateOver() == nullptr) {
        KW_ERROR_TRACE("CoBrowse::VTNewInstance, Create Wnd Error = " << GetLastError());
        delete component;
        return 0;
    }
    g_component = component;
    CoBrowseSetModuleOwner(component);
    return reinterpret_cast<DWORD_PTR>(component);
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return;
    KW_INFO_TRACE("CoBrowse::VTDeleteInstance.");
    auto* component = reinterpret_cast<CCoBrowseComp*>(aInstance);
    if (g_component == component) {
        g_component = nullptr;
        CoBrowseSetModuleOwner(nullptr);
    }
    component->Destroy();
    delete component;
}

KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return nullptr;
    return static_cast<IComponentBase*>(reinterpret_cast<CCoBrowseComp*>(aInstance));
}
