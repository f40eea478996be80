// The library's entry points and its start-up: the resource library beside it, or no load at all.
#include <dlfcn.h>

extern "C" {
#include <libavformat/avformat.h>
}

#include "CMPSession.h"
#include "KwAtlComponentModule.h"
#include "KwControls.h"
#include "KwLog.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"

namespace {

KwAtl::CComponentModule& Module()
{
    static KwAtl::CComponentModule module;
    return module;
}

// libavformat and what it brings in (glib's type system, the TLS and XML libraries) keep process-wide state from
// their load that their unload does not undo; once this library brought them in, they stay for the process.
void PinMediaLibraries()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&avformat_version), &info) != 0 && info.dli_fname != nullptr)
        dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
}

__attribute__((constructor)) void MPProcessAttach()
{
    PinMediaLibraries();
    if (!Module().StartHere(reinterpret_cast<const void*>(&MPProcessAttach))) {
        KW_ERROR_TRACE("MediaPlayer::MPStartUp, no kwcomptres beside " << Module().Path());
        KwPlatformModuleAttachFailed("kwmp");
        return;
    }
    INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_LISTVIEW_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
}

__attribute__((destructor)) void MPProcessDetach()
{
    Module().Stop();
}

} // namespace

HINSTANCE MPResourceInstance()
{
    return Module().Resources();
}

std::u16string MPLoadString(UINT aId)
{
    return Module().LoadText(aId);
}

KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    KW_INFO_TRACE("MediaPlayer::VTNewInstance, ParentWnd = " << static_cast<const void*>(aParent));
    CMPSession* session = new (std::nothrow) CMPSession;
    if (session == nullptr)
        return 0;
    if (session->Create(aParent) == nullptr) {
        KW_INFO_TRACE("MediaPlayer::VTNewInstance, Create Wnd Error = " << GetLastError());
        delete session;
        return 0;
    }
    RECT client{};
    if (aParent != nullptr && ::GetClientRect(aParent, &client))
        ::MoveWindow(session->m_hWnd, 0, 0, client.right - client.left, client.bottom - client.top, TRUE);
    ::ShowWindow(session->m_hWnd, SW_SHOW);
    return reinterpret_cast<DWORD_PTR>(session);
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    KW_INFO_TRACE("MediaPlayer::VTDeleteInstance, Handle = " << reinterpret_cast<const void*>(aInstance));
    if (aInstance == 0)
        return;
    CMPSession* session = reinterpret_cast<CMPSession*>(aInstance);
    if (session->m_hWnd != nullptr && ::IsWindow(session->m_hWnd))
        ::DestroyWindow(session->m_hWnd);
    delete session;
}

KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    KW_INFO_TRACE("MediaPlayer::VTGetComponentBase, Handle = " << reinterpret_cast<const void*>(aInstance));
    if (aInstance == 0)
        return nullptr;
    return static_cast<IComponentBase*>(reinterpret_cast<CMPSession*>(aInstance));
}
