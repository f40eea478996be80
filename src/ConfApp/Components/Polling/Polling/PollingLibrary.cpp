// The library's start-up: the resource library beside this one, or no load at all.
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
    WCHAR text[512] = {};
    HINSTANCE resources = PollingResourceInstance();
    if (resources == nullptr || LoadStringW(resources, aId, text, static_cast<int>(std::size(text))) <= 0)
        return std::u16string();
    return text;
}
