#pragma once
// Test seam: the folder that stands for the host program's (null: the executable's again).
#include "KwMeetCoreExport.h"

KW_MEETCORE_EXPORT void KwWizardSetHostFolderForTesting(const char* aFolder);
