/*
 * Supplies the animation's milliseconds and random numbers from state set up on first use: the
 * clock's base, and one shared generator, for which QDX_RANDOM_SEED is read once.
 */
#include "animation/QDXAnimationClock.h"

#include <cstdlib>
#include <random>

#include "KwPlatformClock.h"

namespace {

struct AnimationRandom
{
    std::minstd_rand engine{1};
    int64_t fixedSeed = -1;
    bool read = false;
};

// The remainder plus 1 keeps the seed within 1 to 2147483646, the generator's valid states: 0
// becomes 1, and 2147483646 wraps round to 1 as well.
void Seed(AnimationRandom& aRandom, int64_t aSeed)
{
    aRandom.engine.seed(std::minstd_rand::result_type(uint64_t(aSeed) % 2147483646u + 1u));
}

AnimationRandom& Random()
{
    static AnimationRandom random;
    if (!random.read) {
        random.read = true;
        if (const char* seed = std::getenv("QDX_RANDOM_SEED"); seed != nullptr && *seed != 0) {
            random.fixedSeed = std::strtoll(seed, nullptr, 10);
            Seed(random, random.fixedSeed);
        }
    }
    return random;
}

} // namespace

int64_t QDXAnimationNow()
{
    static const ULONGLONG base = GetTickCount64();
    return int64_t(GetTickCount64() - base);
}

void QDXSeedRandom()
{
    AnimationRandom& r = Random();
    if (r.fixedSeed < 0)
        Seed(r, int64_t(GetTickCount64()));
}

int QDXRand()
{
    return int(Random().engine() % 32768u);
}

void QDXSetRandomSeed(int64_t aSeed)
{
    AnimationRandom& r = Random();
    r.fixedSeed = aSeed;
    Seed(r, aSeed >= 0 ? aSeed : int64_t(GetTickCount64()));
}
