#include "KwPlatformVirtualMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <mutex>

namespace {

uintptr_t PageSize()
{
    static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    return size;
}

// Base -> size of every region handed out. Regions never overlap, so the one holding an address is the last one
// starting at or below it.
struct CKwRegions
{
    std::mutex m_lock;
    std::map<uintptr_t, size_t> m_regions;
};

CKwRegions& Regions()
{
    static CKwRegions* regions = new CKwRegions; // never destroyed: frees may come from static destructors
    return *regions;
}

} // namespace

extern "C" {

LPVOID VirtualAlloc(LPVOID aAddress, SIZE_T aSize, DWORD aType, DWORD aProtect)
{
    const DWORD type = aType & ~MEM_TOP_DOWN;
    const uintptr_t page = PageSize();
    if ((reinterpret_cast<uintptr_t>(aAddress) & (page - 1)) != 0 || aSize == 0 || type != (MEM_RESERVE | MEM_COMMIT) ||
        aProtect != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (aSize > ~static_cast<SIZE_T>(0) - page) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    const size_t size = (aSize + page - 1) & ~(page - 1);
    const int fixed = aAddress != nullptr ? MAP_FIXED_NOREPLACE : 0;
    void* base = mmap(aAddress, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | fixed, -1, 0);
    if (base == MAP_FAILED) {
        SetLastError(aAddress != nullptr ? ERROR_INVALID_ADDRESS : ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    if (aAddress != nullptr && base != aAddress) { // a kernel that does not know the flag took it as a hint
        munmap(base, size);
        SetLastError(ERROR_INVALID_ADDRESS);
        return nullptr;
    }
    CKwRegions& regions = Regions();
    std::lock_guard<std::mutex> guard(regions.m_lock);
    regions.m_regions[reinterpret_cast<uintptr_t>(base)] = size;
    return base;
}

BOOL VirtualFree(LPVOID aAddress, SIZE_T aSize, DWORD aType)
{
    if (aType != MEM_RELEASE || aSize != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t size = 0;
    {
        CKwRegions& regions = Regions();
        std::lock_guard<std::mutex> guard(regions.m_lock);
        auto it = regions.m_regions.find(reinterpret_cast<uintptr_t>(aAddress));
        if (it == regions.m_regions.end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        size = it->second;
        regions.m_regions.erase(it);
        // Unmapped under the lock, so that the address range cannot be handed out and entered again before it
        // has really gone.
        munmap(aAddress, size);
    }
    return TRUE;
}

SIZE_T VirtualQuery(LPCVOID aAddress, PMEMORY_BASIC_INFORMATION aInfo, SIZE_T aLength)
{
    if (aInfo == nullptr || aLength < sizeof(MEMORY_BASIC_INFORMATION)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const uintptr_t page = PageSize();
    const uintptr_t address = reinterpret_cast<uintptr_t>(aAddress) & ~(page - 1);
    MEMORY_BASIC_INFORMATION info{};
    CKwRegions& regions = Regions();
    std::lock_guard<std::mutex> guard(regions.m_lock);
    auto next = regions.m_regions.upper_bound(address);
    if (next != regions.m_regions.begin()) {
        auto holder = std::prev(next);
        if (address < holder->first + holder->second) {
            info.BaseAddress = reinterpret_cast<LPVOID>(holder->first);
            info.AllocationBase = info.BaseAddress;
            info.AllocationProtect = PAGE_READWRITE;
            info.RegionSize = holder->second;
            info.State = MEM_COMMIT;
            info.Protect = PAGE_READWRITE;
            info.Type = MEM_PRIVATE;
            *aInfo = info;
            return sizeof(info);
        }
    }
    info.BaseAddress = reinterpret_cast<LPVOID>(address);
    info.RegionSize = next != regions.m_regions.end() ? next->first - address : page;
    info.State = MEM_FREE;
    info.Protect = PAGE_NOACCESS;
    *aInfo = info;
    return sizeof(info);
}

} // extern "C"
