#include "ConfLoadMeter.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

#include "KwLog.h"
#include "KwPlatformClock.h"
#include "KwPlatformModules.h"
#include "KwPlatformProcess.h"
#include "KwPlatformSysInfo.h"
#include "KwPlatformToolhelp.h"

namespace {

constexpr ULONG kBasicClass = SYSTEM_BASIC_INFORMATION_CLASS;
constexpr ULONG kPerformanceClass = SYSTEM_PERFORMANCE_INFORMATION_CLASS;
constexpr ULONG kTimeOfDayClass = SYSTEM_TIME_OF_DAY_INFORMATION_CLASS;
constexpr ULONG kProcessClass = SYSTEM_PROCESS_INFORMATION_CLASS;
constexpr ULONG kProcessBufferSize = 0x20000;

// The record fields read, at their offsets in the native layouts.
constexpr size_t kBasicProcessors = 40;
constexpr size_t kTimeOfDayCurrent = 8;
constexpr size_t kProcessNext = offsetof(KW_SYSTEM_PROCESS_RECORD, uNextEntryOffset);
constexpr size_t kProcessUserTime = offsetof(KW_SYSTEM_PROCESS_RECORD, qwUserTime);
constexpr size_t kProcessKernelTime = offsetof(KW_SYSTEM_PROCESS_RECORD, qwKernelTime);
constexpr size_t kProcessId = offsetof(KW_SYSTEM_PROCESS_RECORD, qwUniqueProcessId);
constexpr size_t kProcessRecordEnd = sizeof(KW_SYSTEM_PROCESS_RECORD);

template <class T>
T At(const unsigned char* aBuffer, size_t aOffset)
{
    T value{};
    std::memcpy(&value, aBuffer + aOffset, sizeof(T));
    return value;
}

// Shared by every bar of the process: the last process sample.
struct CSharedSample
{
    ULONGLONG m_qwTotal = 0;
    ULONGLONG m_qwOwn = 0;
    std::map<DWORD, DWORD> m_Previous;
};

CSharedSample& Shared()
{
    static CSharedSample sample;
    return sample;
}

std::string ProcessName(DWORD aId)
{
    std::string name;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return name;
    }
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (entry.th32ProcessID == aId) {
            name = entry.szExeFile;
            break;
        }
    }
    CloseHandle(snapshot);
    return name;
}

} // namespace

CConfLoadMeter::CConfLoadMeter()
{
    // Bound by name: a system without the call shows no load.
    HMODULE ntdll = LoadLibraryA("ntdll");
    m_pQuery = ntdll != nullptr ? reinterpret_cast<Query>(GetProcAddress(ntdll, "NtQuerySystemInformation")) : nullptr;
    unsigned char basic[44] = {};
    if (m_pQuery == nullptr || m_pQuery(kBasicClass, basic, sizeof(basic), nullptr) != 0) {
        m_bMeasuring = FALSE;
        return;
    }
    m_nProcessors = basic[kBasicProcessors];
}

int CConfLoadMeter::Sample()
{
    if (!m_bMeasuring) {
        return -1;
    }
    unsigned char day[32] = {};
    unsigned char performance[312] = {};
    if (m_pQuery(kTimeOfDayClass, day, sizeof(day), nullptr) != 0 ||
        m_pQuery(kPerformanceClass, performance, sizeof(performance), nullptr) != 0) {
        m_bMeasuring = FALSE;
        return 0;
    }
    const ULONGLONG time = At<ULONGLONG>(day, kTimeOfDayCurrent);
    const ULONGLONG idle = At<ULONGLONG>(performance, 0);
    double load = 0.0;
    // No time gone by or no processors: the sample is skipped, never divided by.
    if (m_qwPrevIdle != 0 && time > m_qwPrevTime && m_nProcessors > 0) {
        const double idleShare =
            static_cast<double>(idle - m_qwPrevIdle) / static_cast<double>(time - m_qwPrevTime) * 100.0;
        load = std::clamp(100.0 - idleShare / m_nProcessors + 0.5, 0.0, 100.0);
        std::memmove(m_History, m_History + 1, sizeof(int) * (kHistory - 1));
        m_History[kHistory - 1] = static_cast<int>(load);
    }
    m_qwPrevIdle = idle;
    m_qwPrevTime = time;
    const int result = static_cast<int>(load);
    if (result >= kHighLoad) {
        int max = 0;
        std::string name;
        int own = ProcessLoad(GetCurrentProcessId(), max, name);
        const DWORD now = GetTickCount();
        if (m_bHadHigh && now - m_dwLastHigh < kHighLoadWindow) {
            KW_WARNING_TRACE(" " << result << "%, Conf= " << own << "%, Max Process Name= " << name
                                 << ", Max CpuUse= " << max << "%");
        }
        m_dwLastHigh = now;
        m_bHadHigh = TRUE;
    }
    return result;
}

int CConfLoadMeter::ProcessLoad(DWORD aOwnId, int& aMax, std::string& aName)
{
    aMax = -1;
    aName.clear();
    std::vector<unsigned char> buffer(kProcessBufferSize);
    if (!m_pQuery || m_pQuery(kProcessClass, buffer.data(), kProcessBufferSize, nullptr) != 0) {
        m_bMeasuring = FALSE;
        return 0;
    }
    ULONGLONG total = 0;
    ULONGLONG own = 0;
    std::vector<std::pair<DWORD, DWORD>> sample;
    for (size_t at = 0; at + kProcessRecordEnd <= buffer.size();) {
        const unsigned char* record = buffer.data() + at;
        const ULONGLONG t = At<ULONGLONG>(record, kProcessUserTime) + At<ULONGLONG>(record, kProcessKernelTime);
        const DWORD id = static_cast<DWORD>(At<ULONGLONG>(record, kProcessId));
        total += t;
        if (id == aOwnId) {
            own += t;
        }
        if (id != 0) {
            sample.emplace_back(id, static_cast<DWORD>(t));
        }
        const ULONG next = At<ULONG>(record, kProcessNext);
        if (next == 0) {
            break;
        }
        at += next;
    }
    // Each process's time since the last sample (all of it for one not seen before). The share is of what they
    // gained together: the difference of the two totals would lose the time of processes that ended in between,
    // and with it turn negative, so every share would read 0.
    CSharedSample& shared = Shared();
    const bool first = shared.m_Previous.empty();
    std::vector<DWORD> gains;
    gains.reserve(sample.size());
    ULONGLONG totalChange = 0;
    for (const auto& [id, value] : sample) {
        auto found = shared.m_Previous.find(id);
        const DWORD gain =
            first || found == shared.m_Previous.end() ? value : static_cast<DWORD>(value - found->second);
        gains.push_back(gain);
        totalChange += gain;
    }
    const DWORD ownChange = static_cast<DWORD>(own - shared.m_qwOwn);
    shared.m_qwTotal = total;
    shared.m_qwOwn = own;
    int ownLoad = 0;
    DWORD busiest = 0;
    if (totalChange != 0) {
        ownLoad = static_cast<int>(static_cast<ULONGLONG>(ownChange) * 100 / totalChange);
        for (size_t i = 0; i < sample.size(); ++i) {
            const int load = static_cast<int>(static_cast<ULONGLONG>(gains[i]) * 100 / totalChange);
            shared.m_Previous[sample[i].first] = sample[i].second;
            if (load > aMax) {
                aMax = load;
                busiest = sample[i].first;
            }
        }
    }
    if (busiest != 0) {
        aName = ProcessName(busiest);
    }
    aMax = std::clamp(aMax, 0, 100);
    return std::clamp(ownLoad, 0, 100);
}

int CConfLoadMeter::GraphY(int aValue, int aHeight)
{
    if (aValue >= 1 && aValue <= 4) {
        return aHeight - 1;
    }
    if (aValue <= 10) {
        return aHeight - (aHeight * aValue) / 50;
    }
    if (aValue <= 20) {
        return aHeight - (aHeight * aValue) / 60;
    }
    return aHeight - (aHeight * aValue) / 100;
}

std::string CConfLoadMeter::FormatRate(DWORD aBitsPerSecond)
{
    char text[32] = {};
    if (aBitsPerSecond < 1024) {
        std::snprintf(text, sizeof(text), "%ubps", aBitsPerSecond);
    } else {
        std::snprintf(text, sizeof(text), "%ukbps", aBitsPerSecond >> 10);
    }
    return text;
}

std::string CConfLoadMeter::FormatElapsed(ULONGLONG aSeconds)
{
    char text[32] = {};
    std::snprintf(text, sizeof(text), "%02d:%02d", static_cast<int>(aSeconds / 3600),
                  static_cast<int>(aSeconds / 60 % 60));
    return text;
}

void CConfLoadMeter::ResetSharedSample()
{
    Shared() = CSharedSample();
}
