/*
 * Answers Win32 questions about the processor, the physical memory and whether an address range
 * can be accessed. The range checks let the kernel touch the memory through futex calls, so a bad
 * address comes back as EFAULT instead of raising a signal. Such an answer holds only for that
 * moment, as another thread may unmap the range afterwards.
 */
#include "KwPlatformMemory.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

namespace {

uintptr_t PageSize()
{
    static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

long Futex(uint32_t* aWord, int aOp, uint32_t aValue, const void* aTimeout, uint32_t* aWord2, uint32_t aValue3)
{
    return syscall(SYS_futex, aWord, aOp, aValue, aTimeout, aWord2, aValue3);
}

// The kernel reads the word: EFAULT when it cannot, otherwise a mismatch (EAGAIN) or an at-once time-out.
bool CanRead(uintptr_t aWord)
{
    uint32_t* word = reinterpret_cast<uint32_t*>(aWord);
    const timespec noWait{0, 0};
    const long rc = Futex(word, FUTEX_WAIT | FUTEX_PRIVATE_FLAG, 0, &noWait, nullptr, 0);
    return rc == 0 || errno != EFAULT;
}

// The kernel ORs 0 into the word atomically (wake nobody): EFAULT when the page cannot be written.
bool CanWrite(uintptr_t aWord)
{
    uint32_t* word = reinterpret_cast<uint32_t*>(aWord);
    const long rc =
        Futex(word, FUTEX_WAKE_OP | FUTEX_PRIVATE_FLAG, 0, nullptr, word, FUTEX_OP(FUTEX_OP_OR, 0, FUTEX_OP_CMP_EQ, 0));
    return rc >= 0 || errno != EFAULT;
}

// One aligned word in every page the range touches: the first one's word, then each following page's first word.
BOOL IsBadRange(uintptr_t aFirst, UINT_PTR aSize, bool (*aProbe)(uintptr_t))
{
    if (aSize == 0) {
        return FALSE;
    }
    // The last byte, not the one after it, so a range that ends at the top of the address space
    // does not wrap; a smaller result than aFirst means overflow.
    const uintptr_t last = aFirst + (aSize - 1);
    if (aFirst == 0 || last < aFirst) {
        return TRUE;
    }
    // The probes change errno, which callers of the IsBad functions do not expect.
    const int savedErrno = errno;
    // A futex word must be 4-byte aligned; otherwise the kernel answers EINVAL, which the probes
    // would count as accessible. Rounding down stays in the same page.
    BOOL bad = aProbe(aFirst & ~static_cast<uintptr_t>(3)) ? FALSE : TRUE;
    const uintptr_t page = PageSize();
    // With 4096-byte pages, 4 bytes at 0x1FFE end at 0x2001: 0x1FFC was probed above, 0x2000 is
    // probed here, and 0x3000 ends the loop. The test for 0 stops a wrap past the last page.
    for (uintptr_t p = (aFirst & ~(page - 1)) + page; !bad && p != 0 && p <= last; p += page) {
        bad = aProbe(p) ? FALSE : TRUE;
    }
    errno = savedErrno;
    return bad;
}

} // namespace

void GetSystemInfo(LPSYSTEM_INFO aInfo)
{
    if (aInfo == nullptr) {
        return;
    }
    std::memset(aInfo, 0, sizeof(*aInfo));
    aInfo->wProcessorArchitecture = PROCESSOR_ARCHITECTURE_AMD64;
    aInfo->dwPageSize = static_cast<DWORD>(PageSize());
    aInfo->lpMinimumApplicationAddress = reinterpret_cast<LPVOID>(0x10000);
    aInfo->lpMaximumApplicationAddress = reinterpret_cast<LPVOID>(0x7FFFFFFEFFFFull);
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    aInfo->dwNumberOfProcessors = cpus > 0 ? static_cast<DWORD>(cpus) : 1u;
    // Eight processors give 0xFF. Shifting a 64-bit value by 64 is undefined, hence the separate
    // case.
    aInfo->dwActiveProcessorMask =
        aInfo->dwNumberOfProcessors >= 64 ? ~DWORD_PTR{0} : (DWORD_PTR{1} << aInfo->dwNumberOfProcessors) - 1;
    aInfo->dwProcessorType = 8664; // AMD64
    aInfo->dwAllocationGranularity = 0x10000;
    aInfo->wProcessorLevel = 6;
}

BOOL IsBadReadPtr(const void* aAddress, UINT_PTR aSize)
{
    return IsBadRange(reinterpret_cast<uintptr_t>(aAddress), aSize, &CanRead);
}

BOOL IsBadWritePtr(LPVOID aAddress, UINT_PTR aSize)
{
    return IsBadRange(reinterpret_cast<uintptr_t>(aAddress), aSize, &CanWrite);
}

namespace {

// Empty means /proc/meminfo. There is no lock, so it must not be set while another thread is in
// GlobalMemoryStatus.
std::string g_memInfoPath;

// The value of one "Name:   N kB" line, in bytes; 0 when it is not there.
unsigned long long MemInfoBytes(const char* aText, const char* aName)
{
    const char* at = strstr(aText, aName);
    if (!at)
        return 0;
    unsigned long long kb = 0;
    if (sscanf(at + strlen(aName), " %llu", &kb) != 1)
        return 0;
    return kb * 1024ull;
}

} // namespace

void GlobalMemoryStatus(LPMEMORYSTATUS aStatus)
{
    if (!aStatus)
        return;
    // Cleared first, so when the file cannot be read the caller finds zeros and a valid dwLength.
    memset(aStatus, 0, sizeof(*aStatus));
    aStatus->dwLength = sizeof(*aStatus);
    FILE* file = fopen(g_memInfoPath.empty() ? "/proc/meminfo" : g_memInfoPath.c_str(), "re");
    if (!file)
        return;
    char text[8192];
    // One byte stays free for the terminator that strstr needs; a longer file is cut.
    const size_t got = fread(text, 1, sizeof(text) - 1, file);
    fclose(file);
    text[got] = '\0';
    const unsigned long long total = MemInfoBytes(text, "MemTotal:");
    unsigned long long avail = MemInfoBytes(text, "MemAvailable:");
    // Without a total the load below would divide by zero.
    if (total == 0)
        return;
    // The subtraction below is unsigned and would wrap if more were available than there is in
    // total.
    if (avail > total)
        avail = total;
    aStatus->dwTotalPhys = static_cast<SIZE_T>(total);
    aStatus->dwAvailPhys = static_cast<SIZE_T>(avail);
    // With 8 GB in total and 2 GB available the load is 75.
    aStatus->dwMemoryLoad = static_cast<DWORD>((total - avail) * 100ull / total);
}

void KwPlatformMemorySetInfoPath(const char* aPath)
{
    g_memInfoPath = aPath ? aPath : "";
}
