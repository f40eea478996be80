// The library's entry points and its start-up: the resource library beside it, or no load at all.
#include <iterator>
#include <new>

#include "AsLibrary.h"
#include "CAsComponent.h"
#include "KwAtlComponentModule.h"
#include "KwControls.h"
#include "KwLog.h"
#include "KwMeetCtlResources.h"
#include "KwPlatformModules.h"
#include "KwUserResources.h"

namespace {

// The module object is built on the first call, so the start-up function can use it whatever the
// order in which other statics are initialised.
KwAtl::CComponentModule& Module()
{
    static KwAtl::CComponentModule module;
    return module;
}

// The one live component: set by VTNewInstance, cleared by VTDeleteInstance, and null in between.
CAsComponent* g_pComponent = nullptr;

__attribute__((constructor)) void AsProcessAttach()
{
    // The function's own address tells the module which loaded library it is in. On failure the
    // rest of the start-up is skipped, so the controls are given no resource module.
    if (!Module().StartHere(reinterpret_cast<const void*>(&AsProcessAttach))) {
        KW_ERROR_TRACE("AS.AsStartUp, no kwcomptres beside " << Module().Path());
        KwPlatformModuleAttachFailed("kwas");
        return;
    }
    // The carried controls take their pictures from the same module.
    KwMeetCtlSetResourceModule(Module().Resources());
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX),
                                  ICC_COOL_CLASSES | ICC_BAR_CLASSES | ICC_LISTVIEW_CLASSES};
    InitCommonControlsEx(&controls);
}

__attribute__((destructor)) void AsProcessDetach()
{
    if (Module().Stop())
        KwMeetCtlSetResourceModule(nullptr);
}

} // namespace

HINSTANCE AsResourceInstance()
{
    return Module().Resources();
}

std::u16string AsLoadString(UINT aId)
{
    // The buffer bounds the result: a string longer than 511 units is cut, since LoadStringW keeps
    // the last place for the terminator.
    WCHAR text[512] = {};
    HINSTANCE resources = AsResourceInstance();
    if (resources == nullptr || LoadStringW(resources, aId, text, static_cast<int>(std::size(text))) <= 0)
        return std::u16string();
    return text;
}

// Hands out at most one component at a time. A second call before VTDeleteInstance returns 0, as
// does a failed allocation.
KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    KW_INFO_TRACE("AS.VTNewInstance");
    if (g_pComponent != nullptr) {
        KW_WARNING_TRACE("AS.VTNewInstance Fail");
        return 0;
    }
    g_pComponent = new (std::nothrow) CAsComponent(aParent);
    if (g_pComponent == nullptr)
        KW_WARNING_TRACE("AS.VTNewInstance Fail");
    // The cast to IComponentBase comes before the cast to an integer because a base may lie at
    // another address than the whole object. VTGetComponentBase turns the integer back into that
    // same pointer type.
    return reinterpret_cast<DWORD_PTR>(static_cast<IComponentBase*>(g_pComponent));
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    KW_INFO_TRACE("AS.VTDeleteInstance");
    if (g_pComponent == nullptr)
        return;
    if (aInstance != 0) {
        CAsComponent* component = g_pComponent;
        // The global is cleared before Release, so an entry point called during the teardown finds
        // no component.
        g_pComponent = nullptr;
        component->Release();
        delete component;
    }
    KW_INFO_TRACE("AS.VTDeleteInstance out");
}

KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    KW_INFO_TRACE("AS.VTGetComponentBase");
    return reinterpret_cast<IComponentBase*>(aInstance);
}
