/*
 * Keeps one hidden dialog as the target for the serial port's messages. Create makes the window
 * and passes this object along, DialogProc ties the two together at WM_INITDIALOG, and later
 * messages find the object through the window. As the window holds a plain pointer to the object,
 * the destructor destroys it.
 */
#include "PtzControlDlg.h"

#include <string>

#include "KwPlatformDebug.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserDialogs.h"
#include "KwUserResources.h"
#include "KwUserWindows.h"

CPtzControlDlg::~CPtzControlDlg()
{
    DestroyWindow();
}

HWND CPtzControlDlg::Create()
{
    if (m_hWnd != nullptr) {
        return m_hWnd;
    }
    // The template travels inside this library.
    HMODULE self = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&CPtzControlDlg::DialogProc));
    m_hWnd = CreateDialogParamA(self, MAKEINTRESOURCEA(IDD), nullptr, &CPtzControlDlg::DialogProc,
                                reinterpret_cast<LPARAM>(this));
    if (m_hWnd == nullptr) {
        OutputDebugStringA(("CPtzControlDlg: dialog " + std::to_string(IDD) + " could not be created (error " +
                            std::to_string(GetLastError()) + ")\n")
                               .c_str());
    }
    return m_hWnd;
}

void CPtzControlDlg::DestroyWindow()
{
    // The handle may already be stale if the window was destroyed from elsewhere, hence IsWindow.
    if (m_hWnd != nullptr && IsWindow(m_hWnd)) {
        ::DestroyWindow(m_hWnd);
    }
    m_hWnd = nullptr;
}

INT_PTR CALLBACK CPtzControlDlg::DialogProc(HWND aDialog, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == WM_INITDIALOG) {
        SetWindowLongPtrA(aDialog, DWLP_USER, aLParam);
        return TRUE;
    }
    // Null for messages that arrive before WM_INITDIALOG has stored the pointer, so each use below
    // checks it.
    auto* self = reinterpret_cast<CPtzControlDlg*>(GetWindowLongPtrA(aDialog, DWLP_USER));
    if (aMessage == WM_DESTROY) {
        if (self != nullptr) {
            // Forgetting the handle lets a later Create make a new window.
            self->m_hWnd = nullptr;
        }
        return TRUE;
    }
    if (aMessage >= WM_USER + 1 && aMessage <= WM_USER + 9) {
        if (self != nullptr) {
            self->m_notifications.push_back({aMessage, aWParam, aLParam});
        }
        // A dialog procedure's return value only says that the message was handled; the message's
        // own result goes through DWLP_MSGRESULT.
        SetWindowLongPtrA(aDialog, DWLP_MSGRESULT, 0);
        return TRUE;
    }
    return FALSE;
}
