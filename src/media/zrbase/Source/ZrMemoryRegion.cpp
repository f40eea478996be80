#include "ZrMemoryRegion.h"

#include <atomic>

#include "DrRegionProbe.h"
#include "KwPlatformMemory.h"
#include "ZrCpuKernels.h"

namespace {

std::atomic<uintptr_t> g_ZrRegionPageSize{4096};

uintptr_t PageSize()
{
    return g_ZrRegionPageSize.load(std::memory_order_relaxed);
}

} // namespace

void ZrSetRegionPageSize(uint32_t aPageSize)
{
    // A page size is a power of two; anything else would make the walk skip pages.
    if (aPageSize != 0 && (aPageSize & (aPageSize - 1)) == 0) {
        g_ZrRegionPageSize.store(aPageSize, std::memory_order_relaxed);
    }
}

int Zr_IsValidReadRegion(const void* aAddress, size_t aSize)
{
    return ZrRegionProbe::ProbePages(reinterpret_cast<uintptr_t>(aAddress), aSize, PageSize(), [](uintptr_t aAt) {
        return !IsBadReadPtr(reinterpret_cast<const void*>(aAt), 1);
    });
}

// The probed location is the 32-bit word at the address rounded down to a multiple of 4.
int Zr_IsValidWriteRegion(void* aAddress, size_t aSize)
{
    return ZrRegionProbe::ProbePages(reinterpret_cast<uintptr_t>(aAddress), aSize, PageSize(), [](uintptr_t aAt) {
        return !IsBadWritePtr(reinterpret_cast<void*>(aAt & ~static_cast<uintptr_t>(3)), 4);
    });
}
