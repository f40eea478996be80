// The library's entry points and its start-up: the resource library beside it, or no load at all.

#include "ComponentContract.h"
#include "KwAtlComponentModule.h"
#include "KwMeetCtlResources.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "avComponentVideo.h"
#include "avResources.h"
#include "avComponentVoip.h"

namespace {

// Built on first use, so the attach function below finds a finished module even when it runs
// before namespace-scope objects are initialised.
KwAtl::CComponentModule& Module()
{
    static KwAtl::CComponentModule module;
    return module;
}

// Process attach: the resource library comes from this library's own folder.
__attribute__((constructor)) void AVProcessAttach()
{
    if (!Module().StartHere(reinterpret_cast<const void*>(&AVProcessAttach))) {
        KwPlatformModuleAttachFailed("kwav");
        return;
    }
    // The carried controls take their pictures from the same module.
    KwMeetCtlSetResourceModule(Module().Resources());
}

__attribute__((destructor)) void AVProcessDetach()
{
    if (Module().Stop())
        KwMeetCtlSetResourceModule(nullptr);
}

} // namespace

HINSTANCE KwAVResourceInstance()
{
    return Module().Resources();
}

// A string longer than 255 bytes comes back cut, since the buffer keeps one byte for the
// terminator.
std::string KwAVLoadText(UINT aId)
{
    char text[256] = {};
    HINSTANCE resources = KwAVResourceInstance();
    if (resources == nullptr || LoadStringA(resources, aId, text, static_cast<int>(sizeof(text))) <= 0) {
        return std::string();
    }
    return text;
}

// Hands out the new component as an integer handle that the caller gives back to VTDeleteInstance.
// The handle holds a CAVComponentBase pointer, and the two functions below cast it back to exactly
// that type; storing a derived pointer instead would break them wherever the base lies at another
// address.
KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int aType)
{
    if (aParent == nullptr) {
        KW_ERROR_TRACE("VTNewInstance, hWndParent is NULL.");
        return 0;
    }
    CAVComponentBase* component = nullptr;
    // The low 16 bits alone choose the class: 0x10000 plus the voice type still makes a voice
    // component.
    if (static_cast<WORD>(aType) == KW_COMPONENT_TYPE_VOICE) {
        component = new (std::nothrow) CVoipComponent(aParent);
    } else if (static_cast<WORD>(aType) == KW_COMPONENT_TYPE_VIDEO) {
        component = new (std::nothrow) CVideoComponent(aParent);
    }
    // Reached for an unknown type as well as for a failed allocation, since nothrow new yields
    // null instead of throwing.
    if (component == nullptr) {
        KW_ERROR_TRACE("VTNewInstance, new CAVComponentBase is NULL.");
        return 0;
    }
    KW_INFO_TRACE("VTNewInstance, create new instance pSession:" << (const void*)component);
    return reinterpret_cast<DWORD_PTR>(component);
}

KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    if (aInstance == 0) {
        KW_INFO_TRACE("VTGetComponentBase, the instance is NULL.");
        return nullptr;
    }
    return static_cast<IComponentBase*>(reinterpret_cast<CAVComponentBase*>(aInstance));
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    if (aInstance == 0) {
        KW_INFO_TRACE("DestoryAVcompSession, Error for the interface already NULL");
        return;
    }
    KW_INFO_TRACE("DestoryAVcompSession, enter: " << (const void*)aInstance);
    delete reinterpret_cast<CAVComponentBase*>(aInstance);
    KW_INFO_TRACE("DestoryAVcompSession, leave.");
}
