#include "KwPlatformToolhelp.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

struct CKwSnapshot
{
    std::mutex m_Lock;
    std::vector<PROCESSENTRY32> m_Entries;
    size_t m_Next = 0;
};

// Parent id and thread count from /proc/<pid>/stat; the name in brackets may hold blanks and brackets itself.
bool ReadStat(const std::string& aFolder, DWORD& aParent, DWORD& aThreads, std::string& aShortName)
{
    std::ifstream in(aFolder + "/stat");
    std::string text;
    if (!std::getline(in, text)) {
        return false;
    }
    size_t open = text.find('(');
    size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) {
        return false;
    }
    aShortName = text.substr(open + 1, close - open - 1);
    // After the name: state, ppid, then fields up to the 20th, the thread count.
    char state = 0;
    long parent = 0;
    long fields[16] = {};
    int n = sscanf(text.c_str() + close + 1, " %c %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld %ld",
                   &state, &parent, &fields[0], &fields[1], &fields[2], &fields[3], &fields[4], &fields[5], &fields[6],
                   &fields[7], &fields[8], &fields[9], &fields[10], &fields[11], &fields[12], &fields[13], &fields[14],
                   &fields[15]);
    if (n < 18) {
        return false;
    }
    aParent = static_cast<DWORD>(parent);
    aThreads = static_cast<DWORD>(fields[15]);
    return true;
}

std::string ImageName(const std::string& aFolder, const std::string& aShortName)
{
    char target[PATH_MAX];
    ssize_t n = readlink((aFolder + "/exe").c_str(), target, sizeof(target) - 1);
    if (n <= 0) {
        return aShortName; // a kernel thread, or a program that cannot be read
    }
    target[n] = '\0';
    std::string path = target;
    const char kDeleted[] = " (deleted)";
    if (path.size() > sizeof(kDeleted) - 1 &&
        path.compare(path.size() - (sizeof(kDeleted) - 1), std::string::npos, kDeleted) == 0) {
        path.resize(path.size() - (sizeof(kDeleted) - 1));
    }
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::vector<PROCESSENTRY32> ReadProcesses()
{
    std::vector<PROCESSENTRY32> entries;
    DIR* folder = opendir("/proc");
    if (folder == nullptr) {
        return entries;
    }
    uid_t me = getuid();
    while (dirent* entry = readdir(folder)) {
        char* end = nullptr;
        unsigned long pid = strtoul(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid == 0 || pid > UINT32_MAX) {
            continue;
        }
        std::string path = std::string("/proc/") + entry->d_name;
        struct stat st
        {};
        if (stat(path.c_str(), &st) != 0 || st.st_uid != me) {
            continue;
        }
        PROCESSENTRY32 record{};
        record.dwSize = sizeof(record);
        record.th32ProcessID = static_cast<DWORD>(pid);
        std::string shortName;
        if (!ReadStat(path, record.th32ParentProcessID, record.cntThreads, shortName)) {
            continue; // ended meanwhile
        }
        record.pcPriClassBase = 8; // normal priority class
        std::string image = ImageName(path, shortName);
        snprintf(record.szExeFile, sizeof(record.szExeFile), "%s", image.c_str());
        entries.push_back(record);
    }
    closedir(folder);
    std::sort(entries.begin(), entries.end(),
              [](const PROCESSENTRY32& aA, const PROCESSENTRY32& aB) { return aA.th32ProcessID < aB.th32ProcessID; });
    return entries;
}

BOOL Step(HANDLE aSnapshot, LPPROCESSENTRY32 aEntry, bool aFirst)
{
    auto snapshot =
        std::static_pointer_cast<CKwSnapshot>(KwPlatformHandleLookup(aSnapshot, KwPlatformHandleKindSnapshot));
    if (!snapshot) {
        return FALSE;
    }
    if (aEntry == nullptr || aEntry->dwSize < sizeof(PROCESSENTRY32)) {
        SetLastError(ERROR_BAD_LENGTH);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(snapshot->m_Lock);
    if (aFirst) {
        snapshot->m_Next = 0;
    }
    if (snapshot->m_Next >= snapshot->m_Entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    DWORD size = aEntry->dwSize;
    *aEntry = snapshot->m_Entries[snapshot->m_Next++];
    aEntry->dwSize = size;
    return TRUE;
}

} // namespace

HANDLE CreateToolhelp32Snapshot(DWORD aFlags, DWORD)
{
    if (aFlags != TH32CS_SNAPPROCESS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    auto snapshot = std::make_shared<CKwSnapshot>();
    snapshot->m_Entries = ReadProcesses();
    HANDLE handle = KwPlatformHandleInsert(snapshot, KwPlatformHandleKindSnapshot);
    return handle != nullptr ? handle : INVALID_HANDLE_VALUE;
}

BOOL Process32First(HANDLE aSnapshot, LPPROCESSENTRY32 aEntry)
{
    return Step(aSnapshot, aEntry, true);
}

BOOL Process32Next(HANDLE aSnapshot, LPPROCESSENTRY32 aEntry)
{
    return Step(aSnapshot, aEntry, false);
}
