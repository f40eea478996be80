#pragma once
// The runtime's entry point and its ordinal table. DllMain prepares the runtime when the library attaches and tears
// it down when it detaches; on Linux the library's constructor and destructor call it (the system loader cannot
// refuse a load, so a failed attach is reported at FatalError through the log and the library stays in a
// half-prepared state). Other libraries bind by ordinal through KwPlatformOrdinalTable and GetProcAddress.
//
// Threads: the entry point runs inside the loader (LoadLibrary, or process start and exit), before and after any
// other call into the runtime; what it sets up is read without a lock afterwards.
#include "DravortExport.h"
#include "KwPlatformModules.h" // DLL_PROCESS_ATTACH ...
#include "KwPlatformTypes.h"
#include "ZrModuleFolder.h"

extern "C" {
// Attach, in order: system information and the folder buffer, the log, the processor level (0 or below refuses),
// the processor record, the blit matrix, Zr_FastMemswap, the runtime's folder (an unreadable path refuses).
// Detach: the engines are unloaded, then the log is turned off, then the folder buffer is freed. Thread detach
// drops the ending thread's cache of the default pool. TRUE unless the attach was refused.
DRAVORT_EXPORT BOOL DllMain(HMODULE aModule, DWORD aReason, LPVOID aReserved);

// 84 ordinals; 70 and 71 name the same function, 82 is the data export Zr_FastMemswap. Ends with {0, NULL}.
DRAVORT_EXPORT extern const KwPlatformOrdinal KwPlatformOrdinalTable[];
}

// Test hook: the query the attach step reads the runtime's own path with (NULL: the library's own file).
DRAVORT_EXPORT void Dravort_SetModulePathQuery(ZrModulePathQuery aQuery);
