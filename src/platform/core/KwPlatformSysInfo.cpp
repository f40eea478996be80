#include "KwPlatformSysInfo.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "KwPlatformClock.h"
#include "KwPlatformModules.h"

namespace {

std::mutex g_pathLock;
std::string g_statPath;
std::string g_procPath;
int g_processors = 0;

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

std::string ProcPath()
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    return g_procPath.empty() ? std::string("/proc") : g_procPath;
}

long Processors()
{
    {
        std::lock_guard<std::mutex> guard(g_pathLock);
        if (g_processors > 0)
            return g_processors;
    }
    return sysconf(_SC_NPROCESSORS_ONLN);
}

// One record per readable process folder; false when the folder cannot be read.
bool ReadProcesses(std::vector<KW_SYSTEM_PROCESS_RECORD>& aOut, unsigned long long aUnit)
{
    const std::string root = ProcPath();
    DIR* folder = opendir(root.c_str());
    if (!folder)
        return false;
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        unsigned long pid = strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0')
            continue;
        FILE* file = fopen((root + "/" + entry->d_name + "/stat").c_str(), "re");
        if (!file)
            continue; // gone meanwhile
        char line[1024] = {};
        bool read = fgets(line, sizeof(line), file) != nullptr;
        fclose(file);
        // The name in parentheses may hold spaces and parentheses: the fields start after the last ')'.
        const char* close = read ? strrchr(line, ')') : nullptr;
        unsigned long long user = 0, kernel = 0;
        if (!close || sscanf(close + 1, " %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &user, &kernel) != 2)
            continue;
        KW_SYSTEM_PROCESS_RECORD record{};
        record.uNumberOfThreads = 1;
        record.qwUserTime = user * aUnit;
        record.qwKernelTime = kernel * aUnit;
        record.qwUniqueProcessId = pid;
        aOut.push_back(record);
    }
    closedir(folder);
    return true;
}

LONG QueryProcesses(void* aBuffer, ULONG aLength, ULONG* aReturnLength)
{
    long hz = sysconf(_SC_CLK_TCK);
    std::vector<KW_SYSTEM_PROCESS_RECORD> records;
    if (hz <= 0 || !ReadProcesses(records, 10000000ull / (unsigned long long)hz) || records.empty())
        return STATUS_UNSUCCESSFUL;
    const ULONG need = (ULONG)(records.size() * sizeof(KW_SYSTEM_PROCESS_RECORD));
    if (aReturnLength)
        *aReturnLength = need;
    if (!aBuffer)
        return STATUS_INVALID_PARAMETER;
    if (aLength < need)
        return STATUS_INFO_LENGTH_MISMATCH;
    for (size_t i = 0; i < records.size(); ++i) {
        records[i].uNextEntryOffset = i + 1 < records.size() ? (ULONG)sizeof(KW_SYSTEM_PROCESS_RECORD) : 0;
        memcpy(static_cast<unsigned char*>(aBuffer) + i * sizeof(KW_SYSTEM_PROCESS_RECORD), &records[i],
               sizeof(KW_SYSTEM_PROCESS_RECORD));
    }
    return 0;
}

// Bound by name as the system's would be.
__attribute__((constructor)) void RegisterNtdll()
{
    KwPlatformRegisterFakeModule("ntdll", {{"NtQuerySystemInformation", (FARPROC)&NtQuerySystemInformation}});
}

} // namespace

void KwPlatformSysInfoSetStatPath(const char* aPath)
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    g_statPath = aPath ? aPath : "";
}

void KwPlatformSysInfoSetProcPath(const char* aPath)
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    g_procPath = aPath ? aPath : "";
}

void KwPlatformSysInfoSetProcessorCount(int aCount)
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    g_processors = aCount > 0 ? aCount : 0;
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
    case SYSTEM_PROCESS_INFORMATION_CLASS:
        return QueryProcesses(aBuffer, aLength, aReturnLength);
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
        long cpus = Processors();
        if (cpus < 1)
            return STATUS_UNSUCCESSFUL;
        static_cast<unsigned char*>(aBuffer)[40] = (unsigned char)(cpus > 255 ? 255 : cpus);
        return 0;
    }
    if (aClass == SYSTEM_TIME_OF_DAY_INFORMATION_CLASS) {
        LARGE_INTEGER now{};
        if (!QueryPerformanceCounter(&now))
            return STATUS_UNSUCCESSFUL;
        PutU64(aBuffer, 8, (unsigned long long)now.QuadPart);
        return 0;
    }
    unsigned long long ticks = 0;
    long hz = sysconf(_SC_CLK_TCK);
    if (hz <= 0 || !ReadIdleTicks(ticks))
        return STATUS_UNSUCCESSFUL;
    PutU64(aBuffer, 0, ticks * (10000000ull / (unsigned long long)hz));
    return 0;
}
