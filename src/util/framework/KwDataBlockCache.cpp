/*
 * Keeps released large blocks in one singly linked free list per size class and hands them out
 * again, last released first. Allocate and Release both derive the class from the byte count
 * through ClassOf, so the two must be given the same count. The lists and the running total share
 * one process-wide state behind one mutex; the heap itself is called outside that lock.
 */
#include "KwDataBlockCache.h"

#include <bit>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KW_DATA_BLOCK_CACHE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KW_DATA_BLOCK_CACHE_ASAN 1
#endif
#endif
#ifdef KW_DATA_BLOCK_CACHE_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

constexpr unsigned kFirstPower = 15; // requests above 2^15 bytes
constexpr unsigned kLastPower = 18; // up to 2^19 bytes
constexpr unsigned kStepsPerPower = 4;
constexpr size_t kClassCount = (kLastPower - kFirstPower + 1) * kStepsPerPower;

static_assert(CKwDataBlockCache::kMinCached == (size_t)1 << kFirstPower);
static_assert(CKwDataBlockCache::kMaxCached == (size_t)1 << (kLastPower + 1));

// Lies in the first bytes of the kept block itself, so a list needs no memory of its own.
struct CKeptNode
{
    CKeptNode* m_pNext;
};

struct CCacheState
{
    std::mutex m_Mutex;
    CKeptNode* m_pHeads[kClassCount] = {};
    size_t m_nKeptBytes = 0;
};

CCacheState& State()
{
    // Never destroyed: blocks still come back while the process exits.
    alignas(CCacheState) static unsigned char s_Storage[sizeof(CCacheState)];
    static CCacheState* s_pState = ::new (s_Storage) CCacheState;
    return *s_pState;
}

bool IsCached(size_t aBytes)
{
    return aBytes > CKwDataBlockCache::kMinCached && aBytes <= CKwDataBlockCache::kMaxCached;
}

// For a cached request: its class and that class's capacity. 2^k < aBytes <= 2^(k+1), in steps of 2^k / 4.
size_t ClassOf(size_t aBytes, size_t& aCapacity)
{
    // With aBytes = 100000, k is 16 and shift is 14, which gives 7 steps, a capacity of 114688 and
    // class 6. The - 1 keeps an exact power of two in the lower range: 65536 gives k = 15, 8 steps
    // and class 3, with nothing wasted.
    const unsigned k = (unsigned)std::bit_width(aBytes - 1) - 1;
    const unsigned shift = k - 2;
    const size_t steps = (aBytes + ((size_t)1 << shift) - 1) >> shift; // 5 to 8
    aCapacity = steps << shift;
    return (k - kFirstPower) * kStepsPerPower + (steps - 5);
}

// Kept storage stays unaddressable to the sanitizer, so a block used after its release is still reported. The link
// stays addressable: the leak checker follows no pointer kept in poisoned bytes.
void Poison(CKeptNode* aNode, size_t aBytes)
{
#ifdef KW_DATA_BLOCK_CACHE_ASAN
    ASAN_POISON_MEMORY_REGION(aNode + 1, aBytes - sizeof(CKeptNode));
#else
    (void)aNode;
    (void)aBytes;
#endif
}

void Unpoison(CKeptNode* aNode, size_t aBytes)
{
#ifdef KW_DATA_BLOCK_CACHE_ASAN
    ASAN_UNPOISON_MEMORY_REGION(aNode + 1, aBytes - sizeof(CKeptNode));
#else
    (void)aNode;
    (void)aBytes;
#endif
}

} // namespace

size_t CKwDataBlockCache::GetCapacity(size_t aBytes) noexcept
{
    if (!IsCached(aBytes))
        return aBytes;
    size_t capacity = 0;
    ClassOf(aBytes, capacity);
    return capacity;
}

void* CKwDataBlockCache::Allocate(size_t aBytes) noexcept
{
    if (!IsCached(aBytes))
        return ::operator new(aBytes, std::nothrow);
    size_t capacity = 0;
    const size_t index = ClassOf(aBytes, capacity);
    CCacheState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        CKeptNode* pNode = state.m_pHeads[index];
        if (pNode) {
            Unpoison(pNode, capacity);
            state.m_pHeads[index] = pNode->m_pNext;
            state.m_nKeptBytes -= capacity;
            return pNode;
        }
    }
    // The whole capacity is taken, not aBytes, because once released this block may serve a larger
    // request of the same class.
    return ::operator new(capacity, std::nothrow);
}

void CKwDataBlockCache::Release(void* aMemory, size_t aBytes) noexcept
{
    if (!aMemory)
        return;
    if (IsCached(aBytes)) {
        size_t capacity = 0;
        const size_t index = ClassOf(aBytes, capacity);
        CCacheState& state = State();
        std::lock_guard<std::mutex> lock(state.m_Mutex);
        // Capacities are counted, not requested sizes: sixteen blocks of 524288 bytes fill the
        // budget, and the next release falls through to the heap after the lock is dropped.
        if (state.m_nKeptBytes + capacity <= kKeptBudget) {
            CKeptNode* pNode = static_cast<CKeptNode*>(aMemory);
            pNode->m_pNext = state.m_pHeads[index];
            Poison(pNode, capacity);
            state.m_pHeads[index] = pNode;
            state.m_nKeptBytes += capacity;
            return;
        }
    }
    ::operator delete(aMemory);
}

size_t CKwDataBlockCache::GetKeptBytes() noexcept
{
    CCacheState& state = State();
    std::lock_guard<std::mutex> lock(state.m_Mutex);
    return state.m_nKeptBytes;
}
