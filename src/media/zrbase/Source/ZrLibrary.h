#pragma once
// The base library's attach and detach, the release of what it acquired lazily, and its two debugging aids.
// Any thread may call these; the debugging aids take no lock.
#include "KwPlatformModules.h" // DLL_PROCESS_ATTACH, DLL_PROCESS_DETACH
#include "KwPlatformTypes.h"
#include "ZrbaseExport.h"

extern "C" {
// Runs from the library's constructor and destructor. Attach fills the system information and the processor
// record and points the kernel variables; detach closes a file log. Always TRUE.
ZRBASE_EXPORT BOOL DllMain(HMODULE aModule, DWORD aReason, LPVOID aReserved);
// Releases the character set converters and their factory, then closes a file log; calling it again is harmless,
// and a conversion afterwards works again.
ZRBASE_EXPORT void Zr_TerminateLibrary();
// An assertion box with the program's full path; the message (when not empty) goes to the debugger output first.
// Abort ends the process with exit code 3; TRUE when the answer was Retry.
ZRBASE_EXPORT BOOL Zr_DebugAssert(const char* aFile, int aLine, const char* aExpression, const char* aMessage);
// The formatted text to the debugger output, with a line feed added when it has none.
ZRBASE_EXPORT void Zr_DebugTrace(const char* aFormat, ...);
}
