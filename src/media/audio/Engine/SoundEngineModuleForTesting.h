#pragma once
// Test seams of the module: the notify window and system flags a test sets in place of an attach.
#include "KwPlatformTypes.h"

void SoundEngine_SetNotifyWindowForTesting(HWND aWindow);
void SoundEngine_SetSystemFlagsForTesting(int aNT, int aVista);
