/*
 * Keeps at most one settings wizard behind a static pointer shared by the three entry points.
 * AVWizardRun makes the dialog when there is none and blocks in DoModal, but leaves the object
 * alive afterwards. AVWizardClose ends a window that is still open and deletes the object.
 */
#include "WizardAV.h"

#include <exception>
#include <new>

#include "KwLog.h"
#include "WizardMainDlg.h"

namespace {

CWizardMainDlg* g_pWizard = nullptr;

} // namespace

CWizardMainDlg* AVWizardCurrent()
{
    return g_pWizard;
}

int AVWizardRun(HWND aParent, DWORD* aOpenFlag, DWORD aMask)
{
    KW_INFO_TRACE("AVWizardRun enter: " << static_cast<const void*>(aParent));
    try {
        // Without an AVWizardClose in between, the earlier object is used again with its members
        // as they were.
        if (g_pWizard == nullptr) {
            g_pWizard = new (std::nothrow) CWizardMainDlg;
            if (g_pWizard == nullptr) {
                KW_ERROR_TRACE("AVWizardRun pdlg is NULL.");
                return 0;
            }
        }
        if (aOpenFlag != nullptr) {
            g_pWizard->m_pOpenFlag = aOpenFlag;
        }
        g_pWizard->m_dwMask = aMask;
        // The active window becomes the parent; aParent serves the traces alone.
        const INT_PTR result = g_pWizard->DoModal(::GetActiveWindow());
        // Fetched at once, before another call can overwrite the thread's last error.
        const DWORD error = ::GetLastError();
        if (result != 1 && error != 0) {
            KW_INFO_TRACE("Wizard rv:" << error << ". hParentWnd: " << static_cast<const void*>(aParent));
        }
    } catch (const std::exception&) {
        KW_ERROR_TRACE("AVWizardRun catch error. return.");
    }
    return 1;
}

int AVWizardClose()
{
    KW_INFO_TRACE("AVWizardClose enter");
    try {
        if (g_pWizard != nullptr) {
            if (g_pWizard->m_hWnd != nullptr && ::IsWindow(g_pWizard->m_hWnd)) {
                g_pWizard->EndDialog(0);
            }
            delete g_pWizard;
            g_pWizard = nullptr;
        }
    } catch (const std::exception&) {
        KW_ERROR_TRACE("AVWizardClose catch error. return.");
    }
    KW_INFO_TRACE("AVWizardClose end");
    return 1;
}
