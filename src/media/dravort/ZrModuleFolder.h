#pragma once
// The runtime's process-wide system information and the folder of its own library file (UTF-16, ending with its
// separator). Both are set up once while the library attaches, before any other call can run, and read without a
// lock afterwards. The folder buffer is also a scratch path: Zr_AppendModuleFolder writes a file name after the
// folder and Zr_ResetModuleFolder cuts it off again; the pair is used by one thread at a time (the engine
// loader), as the buffer has no lock. Exported for the runtime's tests only.
#include "DravortExport.h"
#include "KwPlatformTypes.h"

// Static buffer size in code units; a longer module path moves the folder into a heap buffer of twice that.
constexpr int kZrModuleFolderStaticSize = 276;
constexpr int kZrModuleFolderHeapSize = 552;

// Asks for the module path as GetModuleFileNameW does: the units written without the NUL, 0 on failure, or aSize
// with ERROR_INSUFFICIENT_BUFFER when the path was cut.
typedef DWORD (*ZrModulePathQuery)(WCHAR* aBuffer, DWORD aSize);

extern "C" {
DRAVORT_EXPORT DWORD Zr_GetPageSize();
DRAVORT_EXPORT WCHAR* Zr_GetModuleFolder();
DRAVORT_EXPORT int Zr_GetModuleFolderLength();
// Appends aName after the folder and returns the buffer, now a full path; NULL (buffer unchanged) when the full
// path would not fit.
DRAVORT_EXPORT WCHAR* Zr_AppendModuleFolder(const WCHAR* aName);
DRAVORT_EXPORT void Zr_ResetModuleFolder();

// Attach and detach steps (the library's entry code runs them; tests may run them again).
DRAVORT_EXPORT void Zr_InitSystemInfo();
// FALSE when the module path cannot be read (the attach then fails). A path still cut in the larger buffer, or a
// larger buffer that cannot be had, leaves the runtime without a folder (length 0).
DRAVORT_EXPORT BOOL Zr_InitModuleFolder(ZrModulePathQuery aQuery);
DRAVORT_EXPORT void Zr_FreeModuleFolder();
// The query of the real library: its own file, from the platform.
DRAVORT_EXPORT DWORD Zr_QueryOwnModulePath(WCHAR* aBuffer, DWORD aSize);
}
