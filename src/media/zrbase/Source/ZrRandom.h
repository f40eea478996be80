#pragma once
// The pseudo-random generator: the Mersenne Twister MT19937 with its published seeding procedures, uniform
// integers in a range without bias, and doubles in [0, 1) from two draws. A generator is one block of the default
// memory pool, owned by the caller and given back with Zr_DestroyRandom; creation gives null when the pool has no
// memory. A generator has no lock: one thread at a time.
#include <cstdint>

#include "ZrbaseExport.h"

// The block: the 624 state words, then the index of the next word (624 or more: regenerate first).
struct ZrRandom
{
    uint32_t state[624];
    uint32_t index;
};

extern "C" {
// Seeded from the system time (seconds since 1970 and microseconds), the process id and the thread id.
ZRBASE_EXPORT ZrRandom* Zr_CreateDefaultRandom();
ZRBASE_EXPORT ZrRandom* Zr_CreateRandomWithSeed(uint32_t aSeed);
ZRBASE_EXPORT ZrRandom* Zr_CreateRandomWithSeedsArray(const uint32_t* aSeeds, uint32_t aCount);
// Same state, so the same future draws.
ZRBASE_EXPORT ZrRandom* Zr_CopyRandom(const ZrRandom* aRandom);
ZRBASE_EXPORT void Zr_DestroyRandom(ZrRandom* aRandom);
ZRBASE_EXPORT void Zr_SetSeedToRandom(ZrRandom* aRandom, uint32_t aSeed);
ZRBASE_EXPORT void Zr_SetSeedsArrayToRandom(ZrRandom* aRandom, const uint32_t* aSeeds, uint32_t aCount);
ZRBASE_EXPORT uint32_t Zr_RandomInt(ZrRandom* aRandom);
// Uniform in [aLow, aHigh) (a high below low wraps around); aLow without drawing when the two are equal.
ZRBASE_EXPORT uint32_t Zr_RandomIntRange(ZrRandom* aRandom, uint32_t aLow, uint32_t aHigh);
ZRBASE_EXPORT double Zr_RandomDouble(ZrRandom* aRandom);
}
