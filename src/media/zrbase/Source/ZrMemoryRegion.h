#pragma once
// The page size the region probes walk by; the attach step records it before anything can probe.
#include <cstdint>

void ZrSetRegionPageSize(uint32_t aPageSize);
