#include "MeetCoreResources.h"

#include "KwAtlWindow.h"
#include "KwMeetCtlResources.h"
#include "MeetCoreModule.h"

void KwMeetCoreSetResourceInstance(HINSTANCE aResources)
{
    CMeetCoreModule::Instance().AppModule().SetResourceInstance(aResources);
    KwMeetCtlSetResourceModule(aResources);
}

HINSTANCE KwMeetCoreResourceInstance()
{
    return KwAtl::ResourceInstance();
}
