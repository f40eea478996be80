// The media base library's build of the pools. Its lines go to the debugger output with the media log's line
// prefix, LF-ended, as the library's log writes them while no log file is open.
#include <cinttypes>
#include <cstdio>

#include "KwPlatformClock.h"
#include "KwPlatformDebug.h"
#include "KwPlatformThreads.h"
#include "ZrMempoolHooks.h"

namespace {

const char* LevelText(int aLevel)
{
    static const char* const kTexts[] = {"FatalError", "Error", "Warning", "Status", "Info"};
    return aLevel >= 0 && aLevel < 5 ? kTexts[aLevel] : "NA";
}

} // namespace

void ZrMempoolLog(int aLevel, const char* aFormat, ...)
{
    char message[1024];
    va_list args;
    va_start(args, aFormat);
    vsnprintf(message, sizeof(message), aFormat, args);
    va_end(args);
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[1200];
    snprintf(line, sizeof(line), "[%02d/%02d/%04d %02d:%02d:%02d.%03d pid=%d tid=%d] %s: %s\n", now.wMonth, now.wDay,
             now.wYear, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds, static_cast<int>(GetCurrentProcessId()),
             static_cast<int>(GetCurrentThreadId()), LevelText(aLevel), message);
    OutputDebugStringA(line);
}

void ZrMempoolReportDoubleFree(const void* aBlock)
{
    ZrMempoolLog(0, "Attempt to free already freed memory block 0x%016" PRIXPTR " - aborting!\n",
                 reinterpret_cast<uintptr_t>(aBlock));
}

bool ZrMempoolForeignFirstHeapRaises()
{
    return false;
}
