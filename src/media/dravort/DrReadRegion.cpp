#include "DrReadRegion.h"

#include "DrRegionProbe.h"
#include "KwPlatformMemory.h"

namespace {

uintptr_t PageSize() {
  static const uintptr_t size = [] {
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return static_cast<uintptr_t>(info.dwPageSize);
  }();
  return size;
}

}  // namespace

int Zr_IsValidReadRegion(const void* aAddress, size_t aSize) {
  return ZrRegionProbe::ProbePages(reinterpret_cast<uintptr_t>(aAddress), aSize, PageSize(), [](uintptr_t aAt) {
    return !IsBadReadPtr(reinterpret_cast<const void*>(aAt), 1);
  });
}
