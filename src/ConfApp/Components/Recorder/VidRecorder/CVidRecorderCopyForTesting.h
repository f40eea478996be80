#pragma once
// Test seam: the 5-6-5 widening kernels of the screen copies, each on its own (aWide: the sixteen-at-a-time one).
// False, and nothing written, when the processor lacks the kernel asked for.
#include <cstddef>

#include "KwPlatformTypes.h"

bool KwRecorderWiden565ForTesting(bool aWide, BYTE* aOut, ptrdiff_t aOutStep, const BYTE* aIn, size_t aInStep,
                                  int aCount, int aRows);
