/*
 * Draws 32-bit numbers from one shared state of 624 words, regenerated as a whole when it runs
 * out. The exported functions that touch the state take its lock, and the _i helpers expect it to
 * be held, since a std::mutex must not be locked twice by the same thread.
 */
#include "KwRandomMT.h"

#include <mutex>

namespace {

constexpr int kN = 624;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908B0DFu;

struct CMTState
{
    std::mutex lock;
    uint32_t words[kN];
    bool seeded = false;
    int left = 0; // words to draw before the next regeneration
    int next = 0;
};

CMTState& State()
{
    static CMTState s_state;
    return s_state;
}

void Seed_i(CMTState& aState, uint32_t aSeed)
{
    uint32_t x = aSeed | 1u;
    for (int i = 0; i < kN; ++i) {
        aState.words[i] = x;
        x *= 69069u;
    }
    // With nothing left, the next randomMT regenerates first, so raw seed words are not handed
    // out.
    aState.left = 0;
    aState.seeded = true;
}

uint32_t Temper(uint32_t aY)
{
    aY ^= aY >> 11;
    aY ^= (aY << 7) & 0x9D2C5680u;
    aY ^= (aY << 15) & 0xEFC60000u;
    return aY ^ (aY >> 18);
}

uint32_t Reload_i(CMTState& aState)
{
    if (!aState.seeded)
        Seed_i(aState, 4357u);
    uint32_t* w = aState.words;
    auto twist = [](uint32_t aUpper, uint32_t aLower, uint32_t aFar) {
        const uint32_t y = (aUpper & 0x80000000u) | (aLower & 0x7FFFFFFFu);
        return aFar ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    };
    int i = 0;
    for (; i < kN - kM; ++i)
        w[i] = twist(w[i], w[i + 1], w[i + kM]);
    // From i = 227 on, the far word wraps round to one already regenerated in this pass, w[0]
    // first, so the words must be done in ascending order.
    for (; i < kN - 1; ++i)
        w[i] = twist(w[i], w[i + 1], w[i + kM - kN]);
    w[kN - 1] = twist(w[kN - 1], w[0], w[kM - 1]);
    // Word 0 is returned here, so 623 remain, starting at index 1.
    aState.left = kN - 1;
    aState.next = 1;
    return Temper(w[0]);
}

} // namespace

void seedMT(uint32_t aSeed)
{
    CMTState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    Seed_i(state, aSeed);
}

uint32_t reloadMT()
{
    CMTState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return Reload_i(state);
}

uint32_t randomMT()
{
    CMTState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (state.left <= 0)
        return Reload_i(state);
    --state.left;
    return Temper(state.words[state.next++]);
}

double frandomMT()
{
    return randomMT() * (1.0 / 4294967296.0);
}
