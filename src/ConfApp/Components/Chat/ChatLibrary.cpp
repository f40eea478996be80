// The library's entry points and its start-up: the rich edit library and the resource library beside this one, or
// no load at all.
#include "CChatDlg.h"
#include "KwAtlComponentModule.h"
#include "KwControls.h"
#include "KwLog.h"
#include "KwPlatformModules.h"
#include "KwUserStrings.h"

namespace {

// A function-local static is built on first use, so it is ready when the load-time constructor
// below calls it, whatever the order of other static initialisation.
KwAtl::CComponentModule& Module()
{
    static KwAtl::CComponentModule module;
    return module;
}

HMODULE& RichEdit()
{
    static HMODULE module = nullptr;
    return module;
}

__attribute__((constructor)) void ChatProcessAttach()
{
    RichEdit() = LoadLibraryA("RICHED20.DLL");
    // The function's own address lies inside this library, which lets the module work out where it
    // was loaded from.
    if (!Module().StartHere(reinterpret_cast<const void*>(&ChatProcessAttach))) {
        KW_ERROR_TRACE("Chat, DllMain, no kwcomptres beside " << Module().Path());
        if (RichEdit() != nullptr)
            FreeLibrary(RichEdit());
        // Cleared so that ChatProcessDetach cannot free the same handle again.
        RichEdit() = nullptr;
        KwPlatformModuleAttachFailed("kwchat");
    }
}

__attribute__((destructor)) void ChatProcessDetach()
{
    Module().Stop();
    if (RichEdit() != nullptr)
        FreeLibrary(RichEdit());
    RichEdit() = nullptr;
}

} // namespace

HINSTANCE ChatResourceInstance()
{
    return Module().Resources();
}

std::u16string ChatLoadString(UINT aId)
{
    return Module().LoadText(aId);
}

// Returns 0 only when the allocation fails. If the window cannot be created, the dialog object is
// still handed out, so the caller must pass it to VTDeleteInstance in that case too.
KW_COMPONENT_ENTRY DWORD_PTR VTNewInstance(HWND aParent, int)
{
    CChatDlg* dialog = new (std::nothrow) CChatDlg;
    if (dialog == nullptr)
        return 0;
    if (dialog->Create(aParent) == nullptr)
        KW_ERROR_TRACE("Chat, VTNewInstance, the window was not created, error " << GetLastError());
    return reinterpret_cast<DWORD_PTR>(dialog);
}

KW_COMPONENT_ENTRY void VTDeleteInstance(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return;
    CChatDlg* dialog = reinterpret_cast<CChatDlg*>(aInstance);
    // The window goes first because its messages are handled by the object deleted next. IsWindow
    // covers a window that is already gone, for example destroyed along with its parent.
    if (dialog->m_hWnd != nullptr && ::IsWindow(dialog->m_hWnd))
        ::DestroyWindow(dialog->m_hWnd);
    delete dialog;
}

KW_COMPONENT_ENTRY IComponentBase* VTGetComponentBase(DWORD_PTR aInstance)
{
    if (aInstance == 0)
        return nullptr;
    // Stays null if QueryInterface supplies nothing, and the caller then gets null.
    void* base = nullptr;
    reinterpret_cast<CChatDlg*>(aInstance)->Component().QueryInterface(KW_IID_COMPONENT_BASE, &base);
    return static_cast<IComponentBase*>(base);
}
