#pragma once
// The animation's clock and random numbers. The clock counts milliseconds from the engine's first use of it, in
// 64 bits, so that no uptime makes start times negative; every random order (random effects, random transitions,
// dissolve cells and bars) comes from one generator whose seed a setting or a test can fix.
#include <cstdint>

// Milliseconds since the first call in this process (the monotonic clock, moved by tests' manual clock).
int64_t QDXAnimationNow();
// Seeds the generator from the clock, unless a fixed seed is set ("QDX_RANDOM_SEED" in the environment, or
// QDXSetRandomSeed): then the sequence that seed started goes on, so that every random order repeats from it.
void QDXSeedRandom();
// 0 .. 32767, like the standard library's rand().
int QDXRand();
// Starts the sequence of a fixed seed; a negative one lets the clock seed again.
void QDXSetRandomSeed(int64_t aSeed);
