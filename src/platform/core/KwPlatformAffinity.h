#pragma once
// Processor affinity of a thread of this process.
#include "KwPlatformTypes.h"

extern "C" {
// The thread's previous mask, or 0 with the last error set: ERROR_INVALID_HANDLE for an unknown handle,
// ERROR_INVALID_PARAMETER for a mask that names no processor the process may use. Processors past the 64th are
// not reachable through a mask.
KW_PLATFORM_EXPORT DWORD_PTR SetThreadAffinityMask(HANDLE aThread, DWORD_PTR aMask);
}
