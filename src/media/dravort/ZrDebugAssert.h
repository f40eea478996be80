#pragma once
// Reports of the media libraries: an assertion box (Abort ends the process with exit code 3, Retry asks the
// caller to break into the debugger, Ignore goes on), a trace line, and a fatal error that ends the process.
// Any thread may call them. The box text is formatted under the log's lock, but the box is shown after the lock is
// released, so that other threads go on logging while it waits for an answer. A fatal error takes the log's lock
// for good: no other thread logs after it.
#include "DravortExport.h"
#include "KwPlatformTypes.h"

extern "C" {
// TRUE when the answer was Retry. aMessage may be NULL.
DRAVORT_EXPORT BOOL Zr_DebugAssert(const char* aFile, int aLine, const char* aExpression, const char* aMessage);
// One log line at level 3 ("Status"), as ZR_LOG_WRITE_A writes it.
DRAVORT_EXPORT void Zr_DebugTrace(const char* aFormat, ...);
[[noreturn]] DRAVORT_EXPORT void Zr_FatalError(const char* aFile, int aLine, const char* aMessage);
}
