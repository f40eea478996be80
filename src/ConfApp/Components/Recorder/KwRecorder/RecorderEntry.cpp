// The library's entry points and its start-up: the resource library beside it, or no load at all.

#include "CRecorderMainDlg.h"
#include "ComponentContract.h"
#include "KwAtlComponentModule.h"
#include "KwMeetCtlResources.h"
#include "KwPlatformFiles.h"
#include "KwPlatformModules.h"
#include "KwTrace.h"

namespace {

// Built on first use, because the load-time function below may run before this file's ordinary
// static objects would be constructed.
KwAtl::CComponentModule& Module()
{
    static KwAtl::CComponentModule module;
    return module;
}

// Runs when the library is loaded, before any entry point can be called. The address of this very
// function tells StartHere which library it is in. When the start fails, the control family is
// given no resource module.
__attribute__((constructor)) void RecorderProcessAttach()
{
    if (!Module().StartHere(reinterpret_cast<const void*>(&RecorderProcessAttach))) {
        KwPlatformModuleAttachFailed("kwrecorder");
        return;
    }
    // The control family's pictures (the volume slider's thumb) come from the same library.
    KwMeetCtlSetResourceModule(Module().Resources());
}

// The control family's resource module is cleared only when Stop reports true.
__attribute__((destructor)) void RecorderProcessDetach()
{
    if (Module().Stop())
        KwMeetCtlSetResourceModule(nullptr);
}

// A handle is the address of the IComponentRecorder part, so the cast goes through that type to
// let the compiler adjust the pointer to the whole dialog. A handle of 0 comes out as null, which
// the callers test for.
CRecorderMainDlg* FromHandle(DWORD_PTR aHandle)
{
    return static_cast<CRecorderMainDlg*>(reinterpret_cast<IComponentRecorder*>(aHandle));
}

} // namespace

// The caller owns the result and gives it back through VTDeleteInstance. 0 means the window could
// not be created, and nothing is left to delete.
KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    CRecorderMainDlg* dialog = new CRecorderMainDlg;
    if (dialog->Create(aParent) == nullptr) {
        delete dialog;
        return 0;
    }
    KW_INFO_TRACE("Asf Record VTNewInstance()... Dlg Pointer : " << (void*)dialog);
    return reinterpret_cast<DWORD_PTR>(static_cast<IComponentRecorder*>(dialog));
}

KW_COMPONENT_ENTRY void VTShowInstance(DWORD_PTR aHandle, int aShow)
{
    CRecorderMainDlg* dialog = FromHandle(aHandle);
    KW_INFO_TRACE("Asf Record VTShowInstance()... Dlg Pointer : " << (void*)dialog);
    if (dialog != nullptr && dialog->IsWindow())
        dialog->ShowWindow(aShow != 0 ? SW_SHOW : SW_HIDE);
}

// The window goes before the object, since its messages are handled by that object. The handle is
// dead afterwards.
KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aHandle)
{
    CRecorderMainDlg* dialog = FromHandle(aHandle);
    KW_INFO_TRACE("Asf Record VTDeleteInstance()... Dlg Pointer : " << (void*)dialog);
    if (dialog == nullptr)
        return;
    if (dialog->IsWindow())
        dialog->DestroyWindow();
    delete dialog;
}

KW_COMPONENT_ENTRY void VTPutConfInfo(DWORD_PTR aHandle, const CRecorderConfInfo* aInfo)
{
    CRecorderMainDlg* dialog = FromHandle(aHandle);
    KW_INFO_TRACE("Asf Record VTPutConfInfo()... Dlg Pointer : " << (void*)dialog);
    if (dialog != nullptr)
        dialog->PutConfInfo(aInfo);
}
