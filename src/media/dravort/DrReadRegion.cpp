#include "internal/DrReadRegion.h"

#include "DrRegionProbe.h"
#include "KwPlatformMemory.h"
#include "ZrModuleFolder.h"

namespace {

// The page size of the runtime's system information record; the system's own before the attach has recorded it.
uintptr_t PageSize()
{
    const uintptr_t recorded = Zr_GetPageSize();
    if (recorded != 0 && (recorded & (recorded - 1)) == 0) {
        return recorded;
    }
    static const uintptr_t system = [] {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        return static_cast<uintptr_t>(info.dwPageSize);
    }();
    return system;
}

} // namespace

int Zr_IsValidReadRegion(const void* aAddress, size_t aSize)
{
    return ZrRegionProbe::ProbePages(reinterpret_cast<uintptr_t>(aAddress), aSize, PageSize(), [](uintptr_t aAt) {
        return !IsBadReadPtr(reinterpret_cast<const void*>(aAt), 1);
    });
}
