#pragma once
// The page walk behind the memory-region probes of both media libraries (header-only, so each builds its own).
#include <cstddef>
#include <cstdint>

namespace ZrRegionProbe {

// 1 when aProbe accepts one location in every page from the page of the first byte through the page of the last
// (the first byte itself, then each following page's start), 0 at the first refusal. A size of 0 answers 1; a null
// address with a size, or a range that wraps past the top of the address space, answers 0. aPageSize is a power
// of two.
template <class Probe>
int ProbePages(uintptr_t aFirst, size_t aSize, uintptr_t aPageSize, Probe aProbe)
{
    if (aSize == 0) {
        return 1;
    }
    const uintptr_t last = aFirst + (aSize - 1);
    if (aFirst == 0 || last < aFirst) {
        return 0;
    }
    if (!aProbe(aFirst)) {
        return 0;
    }
    for (uintptr_t p = (aFirst & ~(aPageSize - 1)) + aPageSize; p != 0 && p <= last; p += aPageSize) {
        if (!aProbe(p)) {
            return 0;
        }
    }
    return 1;
}

} // namespace ZrRegionProbe
