#pragma once
// The settings wizard's entry points for the main frame: run it modally, then close it so that every run gets a
// fresh wizard. UI thread only.
#include "KwMeetCoreExport.h"
#include "KwPlatformTypes.h"

class CWizardMainDlg;

// aOpenFlag (may be null) is cleared by OK and Cancel; aMask bit 1 the voice component, bit 2 the video component.
// 1, or 0 when no wizard could be made.
KW_MEETCORE_EXPORT int AVWizardRun(HWND aParent, DWORD* aOpenFlag, DWORD aMask);
KW_MEETCORE_EXPORT int AVWizardClose();
// The wizard now, or null.
KW_MEETCORE_EXPORT CWizardMainDlg* AVWizardCurrent();
