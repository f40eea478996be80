#pragma once
// COM start-up per thread. No COM objects live behind it yet: it keeps the per-thread start count so that
// callers see the Win32 answers (S_OK for the first start on a thread, S_FALSE for each further one).
#include "KwPlatformTypes.h"

#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_MULTITHREADED 0x0

extern "C" {
KW_PLATFORM_EXPORT HRESULT CoInitialize(LPVOID aReserved);
KW_PLATFORM_EXPORT HRESULT CoInitializeEx(LPVOID aReserved, DWORD aCoInit);
// Undoes one start on the calling thread; a call with no start left does nothing.
KW_PLATFORM_EXPORT void CoUninitialize();
// OLE start-up: a COM start (CoInitializeEx's answer) and one OLE start on the calling thread.
KW_PLATFORM_EXPORT HRESULT OleInitialize(LPVOID aReserved);
// Undoes one OLE start if the thread holds one, and one COM start: callers that started with CoInitialize end
// with it too, so the thread's COM count still comes back to zero.
KW_PLATFORM_EXPORT void OleUninitialize();
// The task allocator: memory that one side hands to the other (item lists of the folder picker). Any thread;
// freeing NULL does nothing.
KW_PLATFORM_EXPORT LPVOID CoTaskMemAlloc(SIZE_T aSize);
KW_PLATFORM_EXPORT void CoTaskMemFree(LPVOID aMemory);
}

// Test hook: how many starts the calling thread holds.
KW_PLATFORM_EXPORT ULONG KwPlatformComInitCount();
KW_PLATFORM_EXPORT ULONG KwPlatformOleInitCount();
