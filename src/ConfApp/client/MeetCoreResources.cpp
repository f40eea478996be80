#include "MeetCoreResources.h"

#include "KwAtlWindow.h"
#include "KwMeetCtlResources.h"

void KwMeetCoreSetResourceInstance(HINSTANCE aResources)
{
    if (KwAtl::CAppModule::Current() == nullptr) {
        // Before the entry points made the module object: one of our own, kept for the process.
        static auto* module = new KwAtl::CAppModule;
        module->Init(nullptr, nullptr);
    }
    KwAtl::CAppModule::Current()->SetResourceInstance(aResources);
    KwMeetCtlSetResourceModule(aResources);
}

HINSTANCE KwMeetCoreResourceInstance()
{
    return KwAtl::ResourceInstance();
}
