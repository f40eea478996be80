#pragma once
// Crash dumps written from an exception filter: an exception line in the log, then a dump file named
// "<folder><program base up to its last dot>pid<P>-tid<T>-<N>.dmp", N the first counter from 1 whose name is free.
// The folder is that of the open log file, else a per-user folder ("<local app data>\dravort\dumps\", mode 0700).
// The dump library ("dbghelp.dll") is taken only from the runtime's own folder, never searched for; without it only
// the exception line is written. A dump that fails leaves no file behind, and nothing but the dump's own new file
// is ever created, replaced or removed. No lock is taken (the crashing thread may hold the log's); each call uses
// buffers of its own, so two threads may dump at once.
#include "DravortExport.h"
#include "KwPlatformDebug.h"
#include "KwPlatformTypes.h"

extern "C" {
DRAVORT_EXPORT void Zr_WriteMiniDump(const char* aName, EXCEPTION_POINTERS* aPointers);
}

// The per-user dump folder in Windows form with its final separator, cut to nothing when it does not fit aSize.
// The per-user base folder is always made when missing; with aCreate its dravort\dumps folders too (mode 0700).
void Zr_DefaultDumpFolder(char* aFolder, int aSize, BOOL aCreate);
