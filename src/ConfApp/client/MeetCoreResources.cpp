/*
 * Keeps the module object and the control family on the same resource library, and reads strings
 * through the module object's current handle.
 */
#include "MeetCoreResources.h"

#include "KwAtlWindow.h"
#include "KwMeetCtlResources.h"
#include "KwUserResources.h"
#include "MeetCoreModule.h"

void KwMeetCoreSetResourceInstance(HINSTANCE aResources)
{
    // Both are told, also with null before the library is freed.
    CMeetCoreModule::Instance().AppModule().SetResourceInstance(aResources);
    KwMeetCtlSetResourceModule(aResources);
}

HINSTANCE KwMeetCoreResourceInstance()
{
    return KwAtl::ResourceInstance();
}

CKwString KwMeetCoreString(UINT aId)
{
    char text[512] = {};
    const int n = ::LoadStringA(KwMeetCoreResourceInstance(), aId, text, sizeof(text));
    return CKwString(text, static_cast<size_t>(n > 0 ? n : 0));
}
