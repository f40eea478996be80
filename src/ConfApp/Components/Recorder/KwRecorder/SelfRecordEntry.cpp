// The self recorder's entry: one self recorder at a time across processes, and none while a meeting records.

#include "CAsfSelfRecordMainDlg.h"
#include "CRecorderUi.h"
#include "ComponentContract.h"
#include "KwPlatformThreads.h"
#include "KwTrace.h"
#include "KwUserInput.h"
#include "RecorderResources.h"

KW_COMPONENT_ENTRY void VTSelfRecordInstance()
{
    KW_INFO_TRACE("Self Record Begin");
    // Both stay held until the process ends: that is what keeps a second recorder out.
    SetLastError(0);
    HANDLE module = CreateMutexA(nullptr, TRUE, "Asf_Record_Module");
    if (module == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        if (module != nullptr)
            CloseHandle(module);
        return;
    }
    SetLastError(0);
    HANDLE inUse = CreateMutexA(nullptr, TRUE, "Asf_Record_Module_InUse");
    if (inUse == nullptr || GetLastError() == ERROR_ALREADY_EXISTS) {
        CRecorderUi::ShowText(nullptr, KwRecorderRes::kConferenceUsesText);
        KW_INFO_TRACE("Self Record Exit Because Conference Use the Module");
        return;
    }
    CAsfSelfRecordMainDlg* window = new CAsfSelfRecordMainDlg;
    window->DoModal(GetActiveWindow());
    delete window;
    KW_INFO_TRACE("Self Record End");
}
