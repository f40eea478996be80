#pragma once
// The runtime's own read probe for its pixmap checks (not exported): 1 when every byte of the range can be read,
// 0 otherwise; a size of 0 answers 1, a null address with a size 0. One byte per page is probed, nothing is
// logged. Any thread.
#include <cstddef>

extern "C" int Zr_IsValidReadRegion(const void* aAddress, size_t aSize);
