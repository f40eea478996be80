#pragma once
// The audio/video settings file "quenav.ini" (at the voice engine's one path for it), its integer keys, and the
// other files the wizard keeps beside the host program (the running executable). Any thread.
#include "KwMeetCoreExport.h"
#include "KwString.h"

constexpr const char* kWizardSection = "AVsetting";

// The host program's folder, ending with its separator.
KW_MEETCORE_EXPORT CKwString KwWizardHostFolder();
// "quenav.ini", where every library that reads it finds it.
KW_MEETCORE_EXPORT CKwString KwWizardSettingsPath();
// aName in the host program's folder.
KW_MEETCORE_EXPORT CKwString KwWizardHostFile(const char* aName);
KW_MEETCORE_EXPORT int KwWizardReadInt(const char* aSection, const char* aKey, int aDefault);
// key = the decimal text of aValue; nothing when aSection is null.
KW_MEETCORE_EXPORT void KwWizardWriteInt(const char* aSection, const char* aKey, int aValue);
KW_MEETCORE_EXPORT void KwWizardWriteString(const char* aSection, const char* aKey, const char* aValue);
KW_MEETCORE_EXPORT CKwString KwWizardReadString(const char* aSection, const char* aKey, const char* aDefault);
