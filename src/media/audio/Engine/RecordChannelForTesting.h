#pragma once
// Test seam: called with the thread that tears an echo canceller down.
#include "KwPlatformTypes.h"

void RecordChannel_SetEchoTeardownHookForTesting(void (*aHook)(DWORD aThreadId));
