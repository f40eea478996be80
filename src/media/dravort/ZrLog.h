#pragma once
// The media log: one process-wide object that every media library writes its diagnostic lines through. A line is
// "[MM/DD/YYYY hh:mm:ss.mmm pid=P tid=T] Level: message" and CR LF, cut at 2047 characters before the CR LF, and
// goes to the log file a client opened with ZR_CREATE_FILE_LOG, or to the debugger output while none is open.
// Formatting uses the runtime's own formatter in buffers taken once, so writing a line allocates nothing.
//
// Threads: any thread may call every export. One lock makes each line, each binary dump, and opening and closing
// the file atomic with respect to each other. The exception line takes no lock and uses no shared buffer, so that
// a crashing thread can write it whatever the others hold.
#include <cstdarg>
#include <cstdio>

#include "DravortExport.h"
#include "KwPlatformDebug.h"
#include "KwPlatformThreads.h"
#include "KwPlatformTypes.h"

enum ZrLogLevelValues
{
    ZrLogLevelFatalError = 0,
    ZrLogLevelError = 1,
    ZrLogLevelWarning = 2,
    ZrLogLevelStatus = 3,
    ZrLogLevelInfo = 4,
};

extern "C" {
// TRUE when the file is open. Each call closes the previous file; a path that cannot be created leaves the log on,
// writing to the debugger output.
DRAVORT_EXPORT BOOL ZR_CREATE_FILE_LOG(const char* aPath);
// Closes the file and drops text lines from now on; binary dumps and exception lines still reach the debugger.
DRAVORT_EXPORT void ZR_DISABLE_LOG();
DRAVORT_EXPORT void ZR_LOG_WRITE_A(int aLevel, const char* aFormat, ...);
DRAVORT_EXPORT void ZR_LOG_WRITE_W(int aLevel, const WCHAR* aFormat, ...);
// A header line and hex lines of 32 bytes; written even while text lines are off. Unreadable data stops the dump
// with an exception line.
DRAVORT_EXPORT void ZR_LOG_WRITE_B(int aLevel, const void* aData, int aCount);
DRAVORT_EXPORT void ZR_LOG_WRITE_STRING_A(int aLevel, const char* aText, int aLength);
// aLength in code units, or -1 for a NUL-terminated text.
DRAVORT_EXPORT void ZR_LOG_WRITE_STRING_W(int aLevel, const WCHAR* aText, int aLength);
// A level-1 line naming the file (without its folders), the line, the failed expression, the code and its text.
DRAVORT_EXPORT void ZR_DBGLOG_WRITE_API_ERROR_IMPL(const char* aFile, int aLine, const char* aExpression, DWORD aCode);

// Test hooks: the clock of the line prefix (NULL restores the local time), and the dump folder (ANSI).
typedef void (*ZrLogClock)(SYSTEMTIME* aTime);
DRAVORT_EXPORT void ZrLog_SetClock(ZrLogClock aClock);
DRAVORT_EXPORT void ZrLog_GetDumpFolder(char* aBuffer, int aSize);
}

// The log object. Fields keep the order of the original record; the buffers lie in one block taken at set-up.
class ZrLog
{
public:
    static constexpr int kLineSize = 2048;
    static constexpr int kFolderSize = 260;
    typedef void (*Writer)(void* aContext, const char* aText, int aCount);

    // The one object; built on first use and never destroyed, so that lines from static destructors are safe.
    static ZrLog& Instance();

    BOOL CreateFileLog(const char* aPath);
    void Disable();
    void WriteLineV(int aLevel, const char* aFormat, va_list aArgs);
    void WriteLineWV(int aLevel, const WCHAR* aFormat, va_list aArgs);
    void WriteString(int aLevel, const char* aText, int aLength);
    void WriteStringW(int aLevel, const WCHAR* aText, int aLength);
    void WriteBinary(int aLevel, const void* aData, int aCount);
    void WriteApiError(const char* aFile, int aLine, const char* aExpression, DWORD aCode);
    // No lock, no shared buffer, whatever the on/off state.
    void WriteException(const char* aName, const EXCEPTION_POINTERS* aPointers);

    // For the assertion and fatal-error reports, which format into the line buffer under the lock.
    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }
    char* Line() { return m_pLine; }
    // The dump folder buffer (kFolderSize bytes, NUL-terminated), read and rewritten by the dump writer.
    char* Folder() { return m_pFolder; }
    void CurrentWrite(const char* aText, int aCount) { m_pfnWriter(m_pWriterContext, aText, aCount); }

    void SetClock(ZrLogClock aClock) { m_pfnClock = aClock; }

private:
    ZrLog();
    ZrLog(const ZrLog&) = delete;
    ZrLog& operator=(const ZrLog&) = delete;

    int FormatPrefix(int aLevel); // into the line buffer; returns its length
    void EndLine(int aLength); // CR LF NUL at aLength, then the writer
    void CloseFile();
    void SetDefaultFolder();
    static void FileWriter(void* aContext, const char* aText, int aCount);
    static void DebuggerWriter(void* aContext, const char* aText, int aCount);

    char* m_pLine = nullptr;
    char* m_pFolder = nullptr;
    WCHAR* m_pWideLine = nullptr;
    unsigned m_nLineSize = kLineSize;
    FILE* m_hFile = nullptr;
    void* m_pWriterContext = nullptr;
    Writer m_pfnWriter = nullptr;
    BOOL m_bEnabled = TRUE;
    CRITICAL_SECTION m_lock;
    ZrLogClock m_pfnClock = nullptr;
};
