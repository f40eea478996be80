#include "ZrRandom.h"

#include <cstring>

#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"
#include "ZrMempool.h"

namespace {

constexpr uint32_t kN = 624;
constexpr uint32_t kM = 397;
constexpr uint32_t kMatrix = 0x9908B0DFu;
constexpr uint32_t kUpper = 0x80000000u;
constexpr uint32_t kLower = 0x7FFFFFFFu;

static_assert(sizeof(ZrRandom) == 2500, "the state words and the index");

void InitGenrand(ZrRandom* aRandom, uint32_t aSeed)
{
    uint32_t* mt = aRandom->state;
    mt[0] = aSeed;
    for (uint32_t i = 1; i < kN; ++i) {
        mt[i] = 1812433253u * (mt[i - 1] ^ (mt[i - 1] >> 30)) + i;
    }
    aRandom->index = kN;
}

void InitByArray(ZrRandom* aRandom, const uint32_t* aKey, uint32_t aCount)
{
    InitGenrand(aRandom, 19650218u);
    uint32_t* mt = aRandom->state;
    uint32_t i = 1;
    uint32_t j = 0;
    for (uint32_t k = kN > aCount ? kN : aCount; k != 0; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1664525u)) + (aCount != 0 ? aKey[j] : 0) + j;
        ++i;
        ++j;
        if (i >= kN) {
            mt[0] = mt[kN - 1];
            i = 1;
        }
        if (j >= aCount) {
            j = 0;
        }
    }
    for (uint32_t k = kN - 1; k != 0; --k) {
        mt[i] = (mt[i] ^ ((mt[i - 1] ^ (mt[i - 1] >> 30)) * 1566083941u)) - i;
        ++i;
        if (i >= kN) {
            mt[0] = mt[kN - 1];
            i = 1;
        }
    }
    mt[0] = 0x80000000u;
    aRandom->index = kN;
}

void Regenerate(ZrRandom* aRandom)
{
    uint32_t* mt = aRandom->state;
    for (uint32_t k = 0; k < kN; ++k) {
        const uint32_t y = (mt[k] & kUpper) | (mt[(k + 1) % kN] & kLower);
        mt[k] = mt[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1) != 0 ? kMatrix : 0);
    }
    aRandom->index = 0;
}

ZrRandom* NewBlock()
{
    return static_cast<ZrRandom*>(Zr_MempoolAlloc(nullptr, sizeof(ZrRandom)));
}

} // namespace

extern "C" {

ZrRandom* Zr_CreateDefaultRandom()
{
    ZrRandom* random = NewBlock();
    if (random == nullptr) {
        return nullptr;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const uint64_t ticks = (uint64_t(now.dwHighDateTime) << 32) | now.dwLowDateTime; // 100 ns since 1601
    const uint64_t sinceEpoch = (ticks - 116444736000000000ull) / 10;
    const uint32_t seeds[4] = {static_cast<uint32_t>(sinceEpoch / 1000000), static_cast<uint32_t>(sinceEpoch % 1000000),
                               GetCurrentProcessId(), GetCurrentThreadId()};
    InitByArray(random, seeds, 4);
    return random;
}

ZrRandom* Zr_CreateRandomWithSeed(uint32_t aSeed)
{
    ZrRandom* random = NewBlock();
    if (random != nullptr) {
        InitGenrand(random, aSeed);
    }
    return random;
}

ZrRandom* Zr_CreateRandomWithSeedsArray(const uint32_t* aSeeds, uint32_t aCount)
{
    ZrRandom* random = NewBlock();
    if (random != nullptr) {
        InitByArray(random, aSeeds, aCount);
    }
    return random;
}

ZrRandom* Zr_CopyRandom(const ZrRandom* aRandom)
{
    ZrRandom* copy = NewBlock();
    if (copy != nullptr) {
        std::memcpy(copy, aRandom, sizeof(ZrRandom));
    }
    return copy;
}

void Zr_DestroyRandom(ZrRandom* aRandom)
{
    Zr_MempoolFree(nullptr, aRandom);
}

void Zr_SetSeedToRandom(ZrRandom* aRandom, uint32_t aSeed)
{
    InitGenrand(aRandom, aSeed);
}

void Zr_SetSeedsArrayToRandom(ZrRandom* aRandom, const uint32_t* aSeeds, uint32_t aCount)
{
    InitByArray(aRandom, aSeeds, aCount);
}

uint32_t Zr_RandomInt(ZrRandom* aRandom)
{
    if (aRandom->index >= kN) {
        Regenerate(aRandom);
    }
    uint32_t y = aRandom->state[aRandom->index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

uint32_t Zr_RandomIntRange(ZrRandom* aRandom, uint32_t aLow, uint32_t aHigh)
{
    if (aLow == aHigh) {
        return aLow;
    }
    const uint32_t d = aHigh - aLow;
    // Draws above the limit would favour the low residues.
    const uint32_t limit = d > 0x80000000u ? d - 1 : 0xFFFFFFFFu - static_cast<uint32_t>((uint64_t(1) << 32) % d);
    uint32_t draw;
    do {
        draw = Zr_RandomInt(aRandom);
    } while (draw > limit);
    return aLow + draw % d;
}

double Zr_RandomDouble(ZrRandom* aRandom)
{
    for (;;) {
        const uint32_t a = Zr_RandomInt(aRandom);
        const uint32_t b = Zr_RandomInt(aRandom);
        const long double scale = 1.0L / 4294967296.0L;
        const double value =
            static_cast<double>((static_cast<long double>(b) + static_cast<long double>(a) * scale) * scale);
        if (value < 1.0) {
            return value;
        }
    }
}

} // extern "C"
