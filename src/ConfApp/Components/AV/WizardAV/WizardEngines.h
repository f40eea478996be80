#pragma once
// How the wizard reaches the voice engine and the PTZ adapter (by import; tests put doubles in their place).
#include "KwMeetCoreExport.h"

class IVoiceEngine;
class IKWPTZInterface;

// As CreateIVoiceEngine with no transport: the count of users after this call; the engine or null in aEngine.
KW_MEETCORE_EXPORT int KwWizardCreateVoiceEngine(IVoiceEngine** aEngine);
KW_MEETCORE_EXPORT void KwWizardDestroyVoiceEngine(IVoiceEngine* aEngine);
KW_MEETCORE_EXPORT IKWPTZInterface* KwWizardCreatePtz();
