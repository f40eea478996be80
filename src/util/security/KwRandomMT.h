#pragma once
// The process-wide Mersenne Twister (MT19937). seedMT fills the state with Knuth's linear generator
// (x0 = seed | 1, x(i) = 69069 x(i-1)), so a seed and the seed plus one give the same sequence; a draw before
// any seed uses the seed 4357. The state is guarded by a lock, so any thread may draw.
//
// Not for secrets: the sequence is predictable from its seed. Random bytes that reach a peer come from the
// operating system's generator instead.
#include <cstdint>

#include "KwSecurityExport.h"

extern "C" {
KW_SECURITY_EXPORT void seedMT(uint32_t aSeed);
// Regenerates the state (seeding it with 4357 when it was never seeded) and returns its first output.
KW_SECURITY_EXPORT uint32_t reloadMT();
KW_SECURITY_EXPORT uint32_t randomMT();
// randomMT() / 2^32: in [0, 1).
KW_SECURITY_EXPORT double frandomMT();
}
