#include "DsLibrary.h"

#include "CScreenCapture.h"
#include "DsMetafileRaster.h"
#include "KwAtlComponentModule.h"
#include "KwControls.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"

namespace {

constexpr DWORD kMaxOwnPath = 259;

KwAtl::CComponentModule& Module()
{
    static KwAtl::CComponentModule module;
    return module;
}

__attribute__((constructor)) void DsProcessAttach()
{
    HMODULE self = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&DsProcessAttach));
    char path[kMaxOwnPath + 1] = {};
    GetModuleFileNameA(self, path, kMaxOwnPath + 1);
    if (!DsStartUp(self, path))
        KwPlatformModuleAttachFailed("kwds");
}

__attribute__((destructor)) void DsProcessDetach()
{
    DsShutDown();
}

} // namespace

BOOL DsStartUp(HINSTANCE aSelf, const char* aOwnPath)
{
    if (Module().Started())
        return TRUE;
    if (!Module().Start(aSelf, aOwnPath)) {
        KW_ERROR_TRACE("DsStartUp. no kwcomptres beside " << Module().Path());
        return FALSE;
    }
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_COOL_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    DsReferenceDC();
    return TRUE;
}

void DsShutDown()
{
    if (!Module().Started())
        return;
    CScrnCapDestructorMgr::ShutDown();
    Module().Stop();
    DsReleaseReferenceDC();
}

HMODULE DsResourceInstance()
{
    return Module().Resources();
}
