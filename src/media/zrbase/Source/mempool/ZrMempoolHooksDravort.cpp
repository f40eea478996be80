// The media runtime's build of the pools: double frees go to the standard error stream.
#include <cinttypes>
#include <cstdio>

#include "ZrLog.h"
#include "ZrMempoolHooks.h"

void ZrMempoolLog(int aLevel, const char* aFormat, ...)
{
    char message[1024];
    va_list args;
    va_start(args, aFormat);
    vsnprintf(message, sizeof(message), aFormat, args);
    va_end(args);
    ZR_LOG_WRITE_A(aLevel, "%s", message);
}

void ZrMempoolReportDoubleFree(const void* aBlock)
{
    fprintf(stderr, "Attempt to free already freed memory block %016" PRIXPTR " - aborting!\n",
            reinterpret_cast<uintptr_t>(aBlock));
}

bool ZrMempoolForeignFirstHeapRaises()
{
    return true;
}
