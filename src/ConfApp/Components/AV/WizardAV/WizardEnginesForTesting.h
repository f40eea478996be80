#pragma once
// Test seams: voice engine doubles in place of the engine's factory (null functions: the real one again), and the
// PTZ adapter let go.
#include "KwMeetCoreExport.h"

class IVoiceEngine;

typedef int (*KwWizardCreateVoiceFunc)(IVoiceEngine** aEngine);
typedef void (*KwWizardDestroyVoiceFunc)(IVoiceEngine* aEngine);
KW_MEETCORE_EXPORT void KwWizardSetVoiceEngineForTesting(KwWizardCreateVoiceFunc aCreate,
                                                         KwWizardDestroyVoiceFunc aDestroy);
// Lets the adapter that the PTZ tabs hold go (a test program's end leaves nothing behind).
KW_MEETCORE_EXPORT void KwWizardReleasePtzForTesting();
