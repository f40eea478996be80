#include "KwPlatformSysInfo.h"

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <time.h>
#include <unistd.h>

namespace {

std::mutex g_pathLock;
std::string g_statPath;

std::string StatPath()
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    return g_statPath.empty() ? std::string("/proc/stat") : g_statPath;
}

// The idle and iowait ticks of the "cpu " line; false when the line is missing or malformed.
bool ReadIdleTicks(unsigned long long& aTicks)
{
    FILE* file = fopen(StatPath().c_str(), "re");
    if (!file)
        return false;
    char line[512];
    bool found = false;
    while (fgets(line, sizeof(line), file)) {
        if (strncmp(line, "cpu ", 4) != 0)
            continue;
        unsigned long long user = 0, nice = 0, system = 0, idle = 0, iowait = 0;
        if (sscanf(line + 4, "%llu %llu %llu %llu %llu", &user, &nice, &system, &idle, &iowait) >= 4) {
            aTicks = idle + iowait;
            found = true;
        }
        break;
    }
    fclose(file);
    return found;
}

void PutU64(void* aBuffer, size_t aOffset, unsigned long long aValue)
{
    memcpy(static_cast<unsigned char*>(aBuffer) + aOffset, &aValue, sizeof(aValue));
}

} // namespace

void KwPlatformSysInfoSetStatPath(const char* aPath)
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    g_statPath = aPath ? aPath : "";
}

extern "C" LONG NtQuerySystemInformation(ULONG aClass, void* aBuffer, ULONG aLength, ULONG* aReturnLength)
{
    ULONG need = 0;
    switch (aClass) {
    case SYSTEM_BASIC_INFORMATION_CLASS:
        need = 44;
        break;
    case SYSTEM_PERFORMANCE_INFORMATION_CLASS:
        need = 312;
        break;
    case SYSTEM_TIME_OF_DAY_INFORMATION_CLASS:
        need = 32;
        break;
    default:
        return STATUS_NOT_IMPLEMENTED;
    }
    if (aReturnLength)
        *aReturnLength = need;
    if (!aBuffer)
        return STATUS_INVALID_PARAMETER;
    if (aLength < need)
        return STATUS_INFO_LENGTH_MISMATCH;
    memset(aBuffer, 0, need);

    if (aClass == SYSTEM_BASIC_INFORMATION_CLASS) {
        long cpus = sysconf(_SC_NPROCESSORS_ONLN);
        if (cpus < 1)
            return STATUS_UNSUCCESSFUL;
        static_cast<unsigned char*>(aBuffer)[40] = (unsigned char)(cpus > 255 ? 255 : cpus);
        return 0;
    }
    if (aClass == SYSTEM_TIME_OF_DAY_INFORMATION_CLASS) {
        timespec now = {};
        if (clock_gettime(CLOCK_MONOTONIC, &now) != 0)
            return STATUS_UNSUCCESSFUL;
        PutU64(aBuffer, 8, (unsigned long long)now.tv_sec * 10000000ull + (unsigned long long)now.tv_nsec / 100ull);
        return 0;
    }
    unsigned long long ticks = 0;
    long hz = sysconf(_SC_CLK_TCK);
    if (hz <= 0 || !ReadIdleTicks(ticks))
        return STATUS_UNSUCCESSFUL;
    PutU64(aBuffer, 0, ticks * (10000000ull / (unsigned long long)hz));
    return 0;
}
