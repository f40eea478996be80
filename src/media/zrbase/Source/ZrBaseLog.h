#pragma once
// The base library's own log, exported under the same names as the runtime's (each library binds to its own). A
// line is "[MM/DD/YYYY hh:mm:ss.mmm pid=P tid=T] Level: message" and LF, of any length, formatted into a string of
// the library; it goes to the file a client opened with ZR_CREATE_FILE_LOG, else to the debugger output. There is
// no on/off switch. The file has a size bound: once more than 40 MiB were written since it was opened or last
// wound back, it is flushed and written again from its start (overwritten, not truncated).
//
// Threads: any thread may call every export. Only the file writer takes a lock (one per line; a binary dump holds
// it for its whole length); writing to the debugger output takes none.
#include <cstdarg>

#include "KwPlatformTypes.h"
#include "ZrString.h"
#include "ZrbaseExport.h"

extern "C" {
// TRUE when the file is open. Each call closes the previous file; a null path only closes it.
ZRBASE_EXPORT BOOL ZR_CREATE_FILE_LOG(const char* aPath);
// Closes the file: lines go to the debugger output again.
ZRBASE_EXPORT void ZR_DISABLE_LOG();
ZRBASE_EXPORT void ZR_LOG_WRITE_A(int aLevel, const char* aFormat, ...);
// The message is formatted as UTF-16 first and written through the ANSI code page.
ZRBASE_EXPORT void ZR_LOG_WRITE_W(int aLevel, const WCHAR* aFormat, ...);
// A header line, hex lines of 32 bytes (upper case, one blank between bytes) and an end line.
ZRBASE_EXPORT void ZR_LOG_WRITE_B(int aLevel, const void* aData, int aCount);
// Always at level 1: the file (without its folders), the line, the expression, the code and its text ("(no text)"
// for a code the system has none for).
ZRBASE_EXPORT void ZR_DBGLOG_WRITE_API_ERROR_IMPL(const char* aFile, int aLine, const char* aExpression, DWORD aCode);

// Test hook: the clock of the line prefix (NULL restores the local time).
typedef void (*ZrBaseLogClock)(SYSTEMTIME* aTime);
ZRBASE_EXPORT void ZrBaseLog_SetClock(ZrBaseLogClock aClock);
}

ZRBASE_EXPORT void ZR_LOG_WRITE_STRING(int aLevel, const ZrStringT<char>& aText);
ZRBASE_EXPORT void ZR_LOG_WRITE_STRING(int aLevel, const ZrStringT<char16_t>& aText);
