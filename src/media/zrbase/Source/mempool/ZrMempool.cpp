#include "ZrMempool.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "ZrMempoolHooks.h"
#include "ZrMspace.h"

using namespace ZrHeap;

// Every export catches the no-memory exception: no exception leaves the library. The exports' fast paths hold no
// guard of their own, so that they need no stack frame: each slow path they lead to has its guard inside.
#define ZR_MEMPOOL_GUARD_BEGIN try {
#define ZR_MEMPOOL_GUARD_END(result) \
    }                                \
    catch (const ZrMempoolNoMemory&) \
    {                                \
        return result;               \
    }

// A thread's cache of one pool: ten bins of freed blocks recorded as 16 << i bytes. Used by its owner thread only.
struct ZrThreadCache
{
    int32_t preferredHeap; // -1 once dropped
    uint32_t ownerThread; // 0 once dropped
    uint32_t lookups;
    uint32_t freeClock; // blocks put so far; stamps each block
    uint32_t hits;
    uint32_t bytesHeld;
    struct Bin
    {
        void* newest;
        void* oldest;
    } bins[10];
    // The footer word (heap address XOR magic) of the heap of the pool that a freed block last named, so that the
    // next block of it needs no search of the pool's heap list. Set to the first heap's when the record is made.
    // A pool's heaps live as long as the pool, and so does this record.
    size_t knownFooter;
    // Per bin of up to 512 bytes: the next of the blocks that a refill took from a heap side by side and that are
    // not handed out yet, their count in the low four bits; 0 when there are none.
    uintptr_t fresh[6];
    // The owner thread's list of its caches, so that they are dropped when it ends; changed under the thread-end
    // lock only.
    ZrMempool* pool;
    int32_t slot;
    ZrThreadCache* threadNext;
    ZrThreadCache** threadLink; // the link that points at this record; null once off the list
};

namespace {

constexpr size_t kCacheMinUsable = 16;
constexpr size_t kCachePutMaxUsable = 8200;
constexpr size_t kCacheMaxRequest = 8192;
constexpr uint32_t kThinLimit = 0x7FFFF;
constexpr size_t kCacheLine = 64;
constexpr size_t kCacheRecordSize = (sizeof(ZrThreadCache) + kCacheLine - 1) / kCacheLine * kCacheLine;

// A refill takes its blocks from a heap in a run that starts a cache line, so that blocks of different threads never
// share a line. The small bins take the fewest blocks that fill whole lines (a block being its bin's size plus head
// and footer), at least half a KiB; from 1 KiB up a block comes alone, and the end of one leaves the next refill's
// run a gap before its line.
constexpr size_t kRunBins = sizeof(ZrThreadCache::fresh) / sizeof(uintptr_t);
constexpr uint8_t kRunCount[10] = {16, 12, 8, 4, 4, 4, 1, 1, 1, 1};
constexpr bool RunsFillLines()
{
    for (size_t bin = 0; bin < 10; ++bin) {
        if ((kRunCount[bin] > 1) != (bin < kRunBins) || kRunCount[bin] > 16 ||
            (kRunCount[bin] > 1 && ((size_t(16) << bin) + kOverhead) * kRunCount[bin] % ZrMspaceRunAlignment != 0)) {
            return false;
        }
    }
    return true;
}
static_assert(RunsFillLines(), "a run ends where a line's last 16 bytes start, and its count fits in four bits");
static_assert(ZrMspaceRunAlignment == kCacheLine, "runs are aligned to cache lines");

// A cached block's first 16 bytes: the link to the next older block of its bin, its stamp and a check word that
// tells a cached block from one in use, so that every second free of a cached block is seen.
// The stamp and the check word share one word (the check word in the low half, so that a free tests it with one
// compare), written and read in one access.
struct CachedBlock
{
    CachedBlock* older;
    uint64_t tag;
};
static_assert(sizeof(CachedBlock) == 16, "a cached block reuses the 16 bytes every block has");

inline uint32_t StampOf(const CachedBlock* aBlock)
{
    return static_cast<uint32_t>(__atomic_load_n(&aBlock->tag, __ATOMIC_RELAXED) >> 32);
}
inline void ClearTag(CachedBlock* aBlock)
{
    __atomic_store_n(&aBlock->tag, uint64_t(0), __ATOMIC_RELAXED);
}

ZrMempool g_defaultPool;
std::atomic<uint32_t> g_poolSerial{0};

// Guards every thread's list of its caches: a thread's end and a pool's destruction both take caches off them.
// Taken before a pool lock, never while holding one.
ZrSpinLock g_threadEndLock;

// The caches of the calling thread, dropped when the thread ends, whatever made the thread: a thread that ends
// with its caches would keep their slots, and their blocks, for good.
struct ThreadCaches
{
    ZrThreadCache* first = nullptr;
    ~ThreadCaches();
};
thread_local ThreadCaches t_caches;

// The calling thread's state word of the pool it used last, with that pool's cache, so that the common case reads
// no thread-local slot; beside it the test hook's counter. One thread-local record: the fast paths read it once.
// The default pool is never destroyed, so its cache is kept apart and needs no test of the pool's identity.
// Both caches are left out (null) while the test hook has a failure to come, so that every request takes the path
// that counts it.
struct ThreadView
{
    ZrThreadCache* defaultCache; // the default pool's cache, null without one
    const ZrMempool* pool;
    ZrThreadCache* cache; // null without one
    intptr_t value;
    uint32_t serial;
    int64_t failAfter; // test hook: requests that succeed before one fails; -1 when none is to fail
};
thread_local ThreadView t_view __attribute__((tls_model("initial-exec"))) = {nullptr, nullptr, nullptr, 0, 0, -1};

// Test hook: true for the one request of this thread that is to fail.
inline bool ZrInjectedFailure()
{
    ThreadView& view = t_view;
    return __builtin_expect(view.failAfter >= 0, 0) && view.failAfter-- == 0;
}

// The heap parameters are set before any pool is, so paths that start from a ready pool read them directly.
inline const Params& ReadyParams()
{
    return g_heapParams;
}

// The word after an in-use block whose head is aHead: its heap's address XOR the magic.
inline size_t FooterWord(const void* aBlock, size_t aHead)
{
    const char* chunk = static_cast<const char*>(aBlock) - 2 * kWord;
    return LoadWord(chunk + (aHead & ~kFlagBits));
}
// The heap named by the footer of an in-use block whose head is aHead.
inline ZrMspaceState* FooterHeap(const void* aBlock, size_t aHead)
{
    return reinterpret_cast<ZrMspaceState*>(FooterWord(aBlock, aHead) ^ ReadyParams().magic);
}

// Made of the block's address and its footer word, which holds the magic and stays while the block is in use.
inline uint32_t CheckWord(const void* aBlock, size_t aFooter)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(aBlock);
    return static_cast<uint32_t>(address >> 4) ^ static_cast<uint32_t>(aFooter) ^ 0x2F6A11C3u;
}
inline bool LooksCached(const void* aBlock, size_t aFooter)
{
    const uint64_t tag = __atomic_load_n(&static_cast<const CachedBlock*>(aBlock)->tag, __ATOMIC_RELAXED);
    return static_cast<uint32_t>(tag) == CheckWord(aBlock, aFooter);
}

// The highest set bit of aSize / 16 (aSize from 16 up).
inline size_t BinOf(size_t aSize)
{
    return static_cast<size_t>(__builtin_clzll(aSize >> 4)) ^ 63u;
}

inline bool PoolHasHeap(const ZrMempool* aPool, const ZrMspaceState* aHeap)
{
    for (int i = 0; i < ZrMempoolMaxHeaps; ++i) {
        const ZrMspaceState* h = aPool->heaps[i].load(std::memory_order_acquire);
        if (h == nullptr) {
            return false;
        }
        if (h == aHeap) {
            return true;
        }
    }
    return false;
}

int HeapCount(const ZrMempool* aPool)
{
    int n = 0;
    while (n < ZrMempoolMaxHeaps && aPool->heaps[n].load(std::memory_order_acquire) != nullptr) {
        ++n;
    }
    return n;
}

bool InitPool(ZrMempool* aPool, size_t aCapacity, int32_t aLimit)
{
    ZrSpinLockHold hold(ZrHeapParamsLock());
    if (aPool->heapLimit.load(std::memory_order_relaxed) != 0) {
        return true;
    }
    const DWORD key = TlsAlloc();
    if (key == TLS_OUT_OF_INDEXES) {
        return false;
    }
    ZrMspaceState* first = ZrMspaceCreate(aCapacity);
    if (first == nullptr) {
        TlsFree(key);
        return false;
    }
    ZrMspaceSetPool(first, aPool);
    aPool->tlsKey = key;
    aPool->serial = g_poolSerial.fetch_add(1, std::memory_order_relaxed) + 1;
    aPool->heaps[0].store(first, std::memory_order_release);
    aPool->heapLimit.store(aLimit < 1 || aLimit > ZrMempoolMaxHeaps ? ZrMempoolMaxHeaps : aLimit,
                           std::memory_order_release);
    return true;
}

ZrMempool* Ready(ZrMempool* aPool)
{
    if (aPool != nullptr) {
        return aPool;
    }
    if (g_defaultPool.heapLimit.load(std::memory_order_acquire) == 0 &&
        !InitPool(&g_defaultPool, 0, ZrMempoolMaxHeaps)) {
        ZrMempoolRaiseNoMemory();
    }
    return &g_defaultPool;
}

// Under the thread-end lock.
void LinkToThread(ZrThreadCache* aCache)
{
    ThreadCaches& mine = t_caches;
    aCache->threadNext = mine.first;
    aCache->threadLink = &mine.first;
    if (mine.first != nullptr) {
        mine.first->threadLink = &aCache->threadNext;
    }
    mine.first = aCache;
}

// Under the thread-end lock.
void UnlinkFromThread(ZrThreadCache* aCache)
{
    if (aCache->threadLink == nullptr) {
        return;
    }
    *aCache->threadLink = aCache->threadNext;
    if (aCache->threadNext != nullptr) {
        aCache->threadNext->threadLink = aCache->threadLink;
    }
    aCache->threadNext = nullptr;
    aCache->threadLink = nullptr;
}

ZrThreadCache* CacheOfValue(const ZrMempool* aPool, intptr_t aValue)
{
    return aValue >= 1 ? aPool->caches[aValue - 1].load(std::memory_order_relaxed) : nullptr;
}

void Remember(const ZrMempool* aPool, intptr_t aValue)
{
    ThreadView& view = t_view;
    const bool armed = view.failAfter >= 0;
    ZrThreadCache* cache = CacheOfValue(aPool, aValue);
    if (aPool == &g_defaultPool) {
        view.defaultCache = armed ? nullptr : cache;
    }
    view.pool = armed ? nullptr : aPool;
    view.cache = cache;
    view.value = aValue;
    view.serial = aPool->serial;
}

intptr_t ReadState(const ZrMempool* aPool)
{
    const ThreadView& view = t_view;
    if (view.pool == aPool && view.serial == aPool->serial) {
        return view.value;
    }
    const intptr_t value = reinterpret_cast<intptr_t>(TlsGetValue(aPool->tlsKey));
    Remember(aPool, value);
    return value;
}

void WriteState(const ZrMempool* aPool, intptr_t aValue)
{
    if (!TlsSetValue(aPool->tlsKey, reinterpret_cast<void*>(aValue))) {
        ZrMempoolRaiseNoMemory();
    }
    Remember(aPool, aValue);
}

// The calling thread's cache of the pool when the thread's view already names the pool, else null (no cache, or
// the slow lookup is needed).
inline ZrThreadCache* ViewedCache(const ThreadView& aView, const ZrMempool* aPool)
{
    return aView.pool == aPool && aView.serial == aPool->serial ? aView.cache : nullptr;
}
// The same for a pool as the caller passed it, null being the default pool.
inline ZrThreadCache* FastCache(const ThreadView& aView, const ZrMempool* aPool)
{
    return aPool == nullptr ? aView.defaultCache : ViewedCache(aView, aPool);
}

struct ThreadState
{
    ZrThreadCache* cache;
    int heap;
};

ThreadState LookUp(ZrMempool* aPool)
{
    const intptr_t value = ReadState(aPool);
    if (value >= 1) {
        ZrThreadCache* cache = aPool->caches[value - 1].load(std::memory_order_relaxed);
        return ThreadState{cache, cache->preferredHeap};
    }
    if (value < 0) {
        return ThreadState{nullptr, static_cast<int>(-value - 1)};
    }
    ZrThreadCache* cache = nullptr;
    int slot = -1;
    {
        ZrSpinLockHold hold(&aPool->lock);
        for (int i = 0; i < ZrMempoolCacheSlots; ++i) {
            if (aPool->caches[i].load(std::memory_order_relaxed) == nullptr) {
                slot = i;
                break;
            }
        }
        if (slot >= 0) {
            ZrMspaceState* first = aPool->heaps[0].load(std::memory_order_acquire);
            if (!ZrMspaceMagicOk(first)) {
                if (ZrMempoolForeignFirstHeapRaises()) {
                    ZrMempoolRaiseNoMemory();
                }
            } else {
                // Whole cache lines of its own: the owner writes its record on every call, and the records of
                // the pool's threads come from one heap side by side.
                cache = static_cast<ZrThreadCache*>(ZrMspaceMemalign(first, kCacheLine, kCacheRecordSize));
                if (cache != nullptr) {
                    std::memset(cache, 0, kCacheRecordSize);
                    cache->knownFooter = reinterpret_cast<size_t>(first) ^ ReadyParams().magic;
                }
            }
            if (cache != nullptr) {
                const uint32_t self = ZrSpinLockThreadId();
                cache->ownerThread = self;
                cache->preferredHeap = static_cast<int32_t>(self % static_cast<uint32_t>(HeapCount(aPool)));
                cache->pool = aPool;
                cache->slot = slot;
                aPool->caches[slot].store(cache, std::memory_order_release);
            }
        }
    }
    if (cache == nullptr) {
        WriteState(aPool, -1);
        return ThreadState{nullptr, 0};
    }
    {
        ZrSpinLockHold hold(&g_threadEndLock);
        LinkToThread(cache);
    }
    WriteState(aPool, slot + 1);
    return ThreadState{cache, cache->preferredHeap};
}

void SetPreferred(const ZrMempool* aPool, ThreadState& aState, int aHeap)
{
    aState.heap = aHeap;
    if (aState.cache != nullptr) {
        aState.cache->preferredHeap = aHeap;
    } else {
        WriteState(aPool, -(static_cast<intptr_t>(aHeap) + 1));
    }
}

// The thread's preferred heap aHeap, number aPreferred, is busy: another free one, a new one while the pool may grow,
// or else aHeap after waiting.
__attribute__((noinline)) ZrMspaceState* LockOtherHeap(ZrMempool* aPool, ThreadState& aState, size_t aCapacity,
                                                       int aPreferred, ZrMspaceState* aHeap)
{
    const int count = HeapCount(aPool);
    for (int pass = 0; pass < 2; ++pass) {
        const int from = pass == 0 ? aPreferred + 1 : 0;
        const int to = pass == 0 ? count : aPreferred;
        for (int i = from; i < to; ++i) {
            ZrMspaceState* other = aPool->heaps[i].load(std::memory_order_acquire);
            if (ZrSpinLockTryAcquire(ZrMspaceLock(other))) {
                SetPreferred(aPool, aState, i);
                return other;
            }
        }
    }
    if (count < aPool->heapLimit.load(std::memory_order_relaxed)) {
        if (ZrMspaceState* fresh = ZrMspaceCreate(aCapacity)) {
            ZrMspaceSetPool(fresh, aPool);
            ZrSpinLockAcquire(&aPool->lock);
            const int limit = aPool->heapLimit.load(std::memory_order_relaxed);
            int slot = -1;
            for (int i = 0; i < limit; ++i) {
                if (aPool->heaps[i].load(std::memory_order_relaxed) == nullptr) {
                    slot = i;
                    break;
                }
            }
            if (slot < 0) {
                ZrSpinLockRelease(&aPool->lock);
                ZrMspaceDestroy(fresh);
            } else {
                ZrSpinLockAcquire(ZrMspaceLock(fresh));
                aPool->heaps[slot].store(fresh, std::memory_order_release);
                ZrSpinLockRelease(&aPool->lock);
                SetPreferred(aPool, aState, slot);
                return fresh;
            }
        }
    }
    ZrSpinLockAcquire(ZrMspaceLock(aHeap));
    return aHeap;
}

// A heap of the pool, locked for the calling thread: its own if free, else as LockOtherHeap finds one. The caller
// releases the heap's lock.
inline ZrMspaceState* LockHeapFor(ZrMempool* aPool, ThreadState& aState, size_t aCapacity)
{
    // Heap slots fill from the front and stay filled while the pool lives: a preferred heap that is there is
    // below the count, which is needed only when that heap is busy.
    int preferred = aState.heap;
    ZrMspaceState* heap = nullptr;
    if (preferred >= 0 && preferred < ZrMempoolMaxHeaps) {
        heap = aPool->heaps[preferred].load(std::memory_order_acquire);
    }
    if (heap == nullptr) {
        preferred = 0;
        heap = aPool->heaps[0].load(std::memory_order_acquire);
    }
    if (ZrSpinLockTryAcquire(ZrMspaceLock(heap))) {
        return heap;
    }
    return LockOtherHeap(aPool, aState, aCapacity, preferred, heap);
}

class LockedHeap
{
public:
    LockedHeap(ZrMempool* aPool, ThreadState& aState, size_t aCapacity) : m_pHeap(LockHeapFor(aPool, aState, aCapacity))
    {}
    ~LockedHeap() { ZrSpinLockRelease(ZrMspaceLock(m_pHeap)); }
    LockedHeap(const LockedHeap&) = delete;
    LockedHeap& operator=(const LockedHeap&) = delete;
    ZrMspaceState* Get() const { return m_pHeap; }

private:
    ZrMspaceState* m_pHeap;
};

// ---- the thread cache -----------------------------------------------------------------------------------------------

inline void* TakeNewest(ZrThreadCache* aCache, size_t aBin)
{
    ZrThreadCache::Bin& b = aCache->bins[aBin];
    CachedBlock* block = static_cast<CachedBlock*>(b.newest);
    CachedBlock* older = block->older;
    b.newest = older;
    if (older == nullptr) {
        b.oldest = nullptr;
    }
    ++aCache->lookups;
    ++aCache->hits;
    aCache->bytesHeld -= uint32_t(16) << aBin;
    ClearTag(block);
    return block;
}

// The bin of the request is empty: the next larger one is looked at.
__attribute__((noinline)) void* TakeLarger(ZrThreadCache* aCache, size_t aBin)
{
    if (aBin < 9 && aCache->bins[aBin + 1].newest != nullptr) {
        return TakeNewest(aCache, aBin + 1);
    }
    ++aCache->lookups;
    return nullptr;
}

// Blocks from aSize (16 to 8192) up; aSize becomes the bin's size, which a heap is then asked for on a miss.
inline void* CacheTake(ZrThreadCache* aCache, size_t& aSize)
{
    // The bin whose size is aSize rounded up to a power of two: the highest bit of (2 * aSize - 1) / 16.
    const size_t bin = BinOf(2 * aSize - 1);
    aSize = size_t(16) << bin;
    if (__builtin_expect(aCache->bins[bin].newest == nullptr, 0)) {
        return TakeLarger(aCache, bin);
    }
    return TakeNewest(aCache, bin);
}

void FreeToHeap(void* aBlock)
{
    ZrMspaceFree(FooterHeap(aBlock, BlockHead(aBlock)), aBlock);
}

// Frees every cached block put at least aAge puts ago. A bin runs from its newest block to its oldest, so the old
// ones are the tail after the first block old enough.
void DropOlderThan(ZrThreadCache* aCache, uint32_t aAge)
{
    if (aCache->bytesHeld == 0) {
        return;
    }
    for (unsigned bin = 0; bin < 10; ++bin) {
        ZrThreadCache::Bin& b = aCache->bins[bin];
        CachedBlock* younger = nullptr;
        CachedBlock* block = static_cast<CachedBlock*>(b.newest);
        while (block != nullptr && aCache->freeClock - StampOf(block) < aAge) {
            younger = block;
            block = block->older;
        }
        if (block == nullptr) {
            continue;
        }
        if (younger != nullptr) {
            younger->older = nullptr;
        } else {
            b.newest = nullptr;
        }
        b.oldest = younger;
        while (block != nullptr) {
            CachedBlock* older = block->older;
            aCache->bytesHeld -= uint32_t(16) << bin;
            ClearTag(block);
            FreeToHeap(block);
            block = older;
        }
    }
}

__attribute__((noinline)) void Thin(ZrThreadCache* aCache)
{
    ZR_MEMPOOL_GUARD_BEGIN
    for (uint32_t age = 64; age != 0 && aCache->bytesHeld > kThinLimit; age >>= 1) {
        DropOlderThan(aCache, age);
    }
    ZR_MEMPOOL_GUARD_END()
}

// aFooter: the block's footer word.
inline void CachePut(ZrThreadCache* aCache, void* aBlock, size_t aUsable, size_t aFooter)
{
    const size_t bin = BinOf(aUsable);
    ZrThreadCache::Bin& b = aCache->bins[bin];
    CachedBlock* block = static_cast<CachedBlock*>(aBlock);
    const uint32_t clock = ++aCache->freeClock;
    block->older = static_cast<CachedBlock*>(b.newest);
    __atomic_store_n(&block->tag, CheckWord(aBlock, aFooter) | uint64_t(clock) << 32, __ATOMIC_RELAXED);
    b.newest = block;
    if (b.oldest == nullptr) {
        b.oldest = block;
    }
    aCache->bytesHeld += uint32_t(16) << bin;
    if (aCache->bytesHeld > kThinLimit) {
        Thin(aCache);
    }
}

// The next block of the bin's run, or null when the run is used up.
inline void* TakeFresh(ZrThreadCache* aCache, size_t aBin)
{
    const uintptr_t fresh = aCache->fresh[aBin];
    if (fresh == 0) {
        return nullptr;
    }
    char* block = reinterpret_cast<char*>(fresh & ~uintptr_t(15));
    const uintptr_t left = fresh & 15;
    aCache->fresh[aBin] =
        left > 1 ? reinterpret_cast<uintptr_t>(block + (size_t(16) << aBin) + kOverhead) | (left - 1) : 0;
    return block;
}

// Under the thread-end lock.
void DropCache(ZrMempool* aPool, int aSlot)
{
    ZrThreadCache* cache = aPool->caches[aSlot].load(std::memory_order_relaxed);
    UnlinkFromThread(cache);
    ++cache->freeClock;
    DropOlderThan(cache, 0);
    for (size_t bin = 0; bin < kRunBins; ++bin) {
        while (void* block = TakeFresh(cache, bin)) {
            FreeToHeap(block);
        }
    }
    cache->preferredHeap = -1;
    cache->ownerThread = 0;
    FreeToHeap(cache);
    aPool->caches[aSlot].store(nullptr, std::memory_order_release);
}

ThreadCaches::~ThreadCaches()
{
    ZrSpinLockHold hold(&g_threadEndLock);
    while (ZrThreadCache* cache = first) {
        ZrMempool* pool = cache->pool;
        // What the thread's last exit work allocates is served without a cache, by the heap it used.
        try {
            WriteState(pool, -(static_cast<intptr_t>(cache->preferredHeap) + 1));
        } catch (const ZrMempoolNoMemory&) {
            // Its state still names the slot: the cache has to stay.
            UnlinkFromThread(cache);
            continue;
        }
        ZrSpinLockHold poolHold(&pool->lock);
        DropCache(pool, cache->slot);
    }
}

// ---- blocks handed in -----------------------------------------------------------------------------------------------

// An in-use block of the pool: its heap and usable size, or null for a block that is not (another pool's, the
// other library's, or one not in use).
struct BlockInfo
{
    ZrMspaceState* heap;
    size_t head;
    size_t usable;
};

BlockInfo Inspect(const ZrMempool* aPool, const void* aBlock, bool aReportFreed)
{
    if (!HeadReadable(aBlock)) {
        // A directly mapped block already given back.
        if (aReportFreed) {
            ZrMempoolReportDoubleFree(aBlock);
        }
        return BlockInfo{nullptr, 0, 0};
    }
    const size_t head = BlockHead(aBlock);
    if (!HeadInUse(head)) {
        if (aReportFreed) {
            ZrMempoolReportDoubleFree(aBlock);
        }
        return BlockInfo{nullptr, head, 0};
    }
    const size_t footer = FooterWord(aBlock, head);
    ZrMspaceState* heap = reinterpret_cast<ZrMspaceState*>(footer ^ ReadyParams().magic);
    if (!PoolHasHeap(aPool, heap)) {
        return BlockInfo{nullptr, head, 0};
    }
    if (LooksCached(aBlock, footer)) {
        if (aReportFreed) {
            ZrMempoolReportDoubleFree(aBlock);
        }
        return BlockInfo{nullptr, head, 0};
    }
    return BlockInfo{heap, head, (head & ~kFlagBits) - kOverhead};
}

void FreeBlock(ZrMempool* aPool, ThreadState& aState, void* aBlock, size_t aCacheLimit)
{
    const BlockInfo info = Inspect(aPool, aBlock, true);
    if (info.heap == nullptr) {
        return;
    }
    if (aState.cache != nullptr && info.usable >= kCacheMinUsable && info.usable <= aCacheLimit &&
        (info.head & kInuseBits) != 0) {
        CachePut(aState.cache, aBlock, info.usable, FooterWord(aBlock, info.head));
        return;
    }
    ZrMspaceFree(info.heap, aBlock);
}

// True when a block's footer word names a heap of the pool. The cache remembers the last one found.
inline bool FooterOfPool(const ZrMempool* aPool, ZrThreadCache* aCache, size_t aFooter)
{
    if (__builtin_expect(aFooter == aCache->knownFooter, 1)) {
        return true;
    }
    if (!PoolHasHeap(aPool, reinterpret_cast<ZrMspaceState*>(aFooter ^ ReadyParams().magic))) {
        return false;
    }
    aCache->knownFooter = aFooter;
    return true;
}

// Pages are at least 4 KiB, so a directly mapped block lies at this place in its 4 KiB page too; other blocks
// there only take the longer way.
constexpr uintptr_t kSmallPageMask = 4095;

__attribute__((noinline)) void FreeViewed(ZrMempool* aPool, ZrThreadCache* aCache, void* aBlock);

__attribute__((noinline)) void ReportFreedTwice(const void* aBlock)
{
    ZR_MEMPOOL_GUARD_BEGIN
    ZrMempoolReportDoubleFree(aBlock);
    ZR_MEMPOOL_GUARD_END()
}

__attribute__((noinline)) void FreeToOwnHeap(ZrMspaceState* aHeap, void* aBlock)
{
    ZR_MEMPOOL_GUARD_BEGIN
    ZrMspaceFree(aHeap, aBlock);
    ZR_MEMPOOL_GUARD_END()
}

// The free of a block on a thread whose view names its cache of the pool: an in-use heap block of the pool goes
// into the cache when its size fits, else straight to its heap. A block of another pool or library is ignored, a
// cached one reported. Blocks whose head may be gone, or that are not in use, go to FreeViewed, which tells a
// directly mapped block from a freed one.
inline void FreeFast(ZrMempool* aPool, ZrThreadCache* aCache, void* aBlock)
{
    if ((reinterpret_cast<uintptr_t>(aBlock) & kSmallPageMask) == kDirectMemOffset) {
        FreeViewed(aPool, aCache, aBlock);
        return;
    }
    const size_t head = BlockHead(aBlock);
    if ((head & kCinuse) == 0) {
        FreeViewed(aPool, aCache, aBlock);
        return;
    }
    const size_t footer = FooterWord(aBlock, head);
    if (!FooterOfPool(aPool, aCache, footer)) {
        return;
    }
    const size_t usable = (head & ~kFlagBits) - kOverhead;
    if (__builtin_expect(usable - kCacheMinUsable <= kCachePutMaxUsable - kCacheMinUsable, 1)) {
        if (__builtin_expect(LooksCached(aBlock, footer), 0)) {
            ReportFreedTwice(aBlock);
            return;
        }
        CachePut(aCache, aBlock, usable, footer);
        return;
    }
    // Larger blocks are never cached, so their first bytes are the caller's.
    FreeToOwnHeap(reinterpret_cast<ZrMspaceState*>(footer ^ ReadyParams().magic), aBlock);
}

__attribute__((noinline)) void FreeSlow(ZrMempool* aPool, void* aBlock)
{
    ZR_MEMPOOL_GUARD_BEGIN
    ZrMempool* pool = Ready(aPool);
    ThreadState state = LookUp(pool);
    FreeBlock(pool, state, aBlock, kCachePutMaxUsable);
    ZR_MEMPOOL_GUARD_END()
}

// A free that the thread's cache did not take, on a thread whose view names that cache: the lookup would find the
// same state.
__attribute__((noinline)) void FreeViewed(ZrMempool* aPool, ZrThreadCache* aCache, void* aBlock)
{
    ZR_MEMPOOL_GUARD_BEGIN
    ThreadState state{aCache, aCache->preferredHeap};
    FreeBlock(aPool, state, aBlock, kCachePutMaxUsable);
    ZR_MEMPOOL_GUARD_END()
}

// A block from a heap locked for the thread; aSize is final (rounded already when the cache was asked).
__attribute__((noinline)) void* HeapAllocate(ZrMempool* aPool, ThreadState aState, size_t aSize, bool aClear)
{
    ZR_MEMPOOL_GUARD_BEGIN
    LockedHeap heap(aPool, aState, aSize);
    return aClear ? ZrMspaceCallocHeld(heap.Get(), aSize) : ZrMspaceMallocHeld(heap.Get(), aSize);
    ZR_MEMPOOL_GUARD_END(nullptr)
}

// A bin with nothing left: a new run from a heap locked for the thread, or one block when there is no room for it.
__attribute__((noinline)) void* HeapRefill(ZrMempool* aPool, ZrThreadCache* aCache, size_t aBin, bool aClear)
{
    ZR_MEMPOOL_GUARD_BEGIN
    const size_t size = size_t(16) << aBin;
    ThreadState state{aCache, aCache->preferredHeap};
    LockedHeap heap(aPool, state, size);
    void* block = ZrMspaceRunHeld(heap.Get(), size, kRunCount[aBin]);
    if (block == nullptr) {
        return aClear ? ZrMspaceCallocHeld(heap.Get(), size) : ZrMspaceMallocHeld(heap.Get(), size);
    }
    if (aBin < kRunBins) {
        aCache->fresh[aBin] =
            reinterpret_cast<uintptr_t>(static_cast<char*>(block) + size + kOverhead) | uintptr_t(kRunCount[aBin] - 1);
    }
    if (aClear) {
        std::memset(block, 0, size);
    }
    return block;
    ZR_MEMPOOL_GUARD_END(nullptr)
}

// The request's bin is empty: the next larger one is looked at, then the bin's run, then a heap is asked for a
// new run.
__attribute__((noinline)) void* CachedAllocateMiss(ZrMempool* aPool, ZrThreadCache* aCache, size_t aBin, bool aClear)
{
    ZR_MEMPOOL_GUARD_BEGIN
    const size_t size = size_t(16) << aBin;
    void* block = TakeLarger(aCache, aBin);
    if (block == nullptr && aBin < kRunBins) {
        block = TakeFresh(aCache, aBin);
    }
    if (block == nullptr) {
        return HeapRefill(aPool, aCache, aBin, aClear);
    }
    if (aClear) {
        std::memset(block, 0, size);
    }
    return block;
    ZR_MEMPOOL_GUARD_END(nullptr)
}

inline void* CachedAllocate(ZrMempool* aPool, ZrThreadCache* aCache, size_t aSize, bool aClear)
{
    // The bin whose size is aSize rounded up to a power of two: the highest bit of (2 * aSize - 1) / 16.
    const size_t bin = BinOf(2 * aSize - 1);
    if (__builtin_expect(aCache->bins[bin].newest == nullptr, 0)) {
        return CachedAllocateMiss(aPool, aCache, bin, aClear);
    }
    void* block = TakeNewest(aCache, bin);
    if (aClear) {
        std::memset(block, 0, size_t(16) << bin);
    }
    return block;
}

__attribute__((noinline)) void* Allocate(ZrMempool* aPool, size_t aSize, bool aClear)
{
    ThreadState state = LookUp(aPool);
    if (state.cache != nullptr && aSize <= kCacheMaxRequest) {
        return CachedAllocate(aPool, state.cache, aSize, aClear);
    }
    return HeapAllocate(aPool, state, aSize, aClear);
}

// A request that the thread's view does not serve: the test hook counts it here.
__attribute__((noinline)) void* AllocateSlow(ZrMempool* aPool, size_t aSize, bool aClear)
{
    ZR_MEMPOOL_GUARD_BEGIN
    if (ZrInjectedFailure()) {
        return nullptr;
    }
    return Allocate(Ready(aPool), aSize, aClear);
    ZR_MEMPOOL_GUARD_END(nullptr)
}

// The common case first: a small request on a thread whose view names the pool's cache.
inline void* AllocateFast(ZrMempool* aPool, size_t aSize, bool aClear)
{
    if (ZrThreadCache* cache = FastCache(t_view, aPool); cache != nullptr) {
        ZrMempool* pool = aPool != nullptr ? aPool : &g_defaultPool;
        if (aSize <= kCacheMaxRequest) {
            return CachedAllocate(pool, cache, aSize, aClear);
        }
        return HeapAllocate(pool, ThreadState{cache, cache->preferredHeap}, aSize, aClear);
    }
    return AllocateSlow(aPool, aSize, aClear);
}

void* Resize(ZrMempool* aPool, void* aBlock, size_t aSize)
{
    ThreadState state = LookUp(aPool);
    const BlockInfo info = Inspect(aPool, aBlock, true);
    if (info.heap == nullptr) {
        return nullptr;
    }
    if (state.cache != nullptr && aSize <= kCacheMaxRequest) {
        if (void* block = CacheTake(state.cache, aSize)) {
            std::memcpy(block, aBlock, std::min(info.usable, aSize));
            FreeBlock(aPool, state, aBlock, kCacheMaxRequest);
            return block;
        }
    }
    return ZrMspaceRealloc(info.heap, aBlock, aSize);
}

void** AllocateIndependent(ZrMempool* aPool, uint32_t aCount, const uint32_t* aSizes, uint32_t aElementSize,
                           void** aChunks)
{
    ThreadState state = LookUp(aPool);
    const size_t element = std::max<size_t>(aElementSize, 16);
    const size_t capacity = aSizes == nullptr ? size_t(aCount) * element : 0;
    LockedHeap heap(aPool, state, capacity);
    if (aSizes == nullptr) {
        return ZrMspaceIndependent(heap.Get(), aCount, nullptr, element, true, aChunks);
    }
    // Sizes under 16 are raised in a copy: on the stack for short arrays, else in the heap itself.
    size_t local[64];
    size_t* sizes = local;
    if (aCount > 64) {
        sizes = static_cast<size_t*>(ZrMspaceMalloc(heap.Get(), size_t(aCount) * sizeof(size_t)));
        if (sizes == nullptr) {
            return nullptr;
        }
    }
    for (uint32_t i = 0; i < aCount; ++i) {
        sizes[i] = std::max<size_t>(aSizes[i], 16);
    }
    void** result = ZrMspaceIndependent(heap.Get(), aCount, sizes, 0, false, aChunks);
    if (sizes != local) {
        ZrMspaceFree(heap.Get(), sizes);
    }
    return result;
}

inline size_t AtLeast16(uint32_t aSize)
{
    return aSize < 16 ? 16 : aSize;
}

// Calls aVisit for each heap of the pool whose magic is right, in list order.
template <typename Visit>
void ForEachHeap(const ZrMempool* aPool, Visit aVisit)
{
    for (int i = 0; i < ZrMempoolMaxHeaps; ++i) {
        ZrMspaceState* heap = aPool->heaps[i].load(std::memory_order_acquire);
        if (heap == nullptr) {
            return;
        }
        if (ZrMspaceMagicOk(heap)) {
            aVisit(heap);
        }
    }
}

} // namespace

__thread uint32_t t_zrSpinLockThreadId __attribute__((tls_model("initial-exec"))) = 0;

uint32_t ZrSpinLockThreadIdSlow()
{
    return t_zrSpinLockThreadId = GetCurrentThreadId();
}

void ZrMempoolRaiseNoMemory()
{
    throw ZrMempoolNoMemory{};
}

extern "C" {

ZrMempool* Zr_CreateMempool(uint32_t aCapacity, int32_t aHeapLimit)
{
    ZR_MEMPOOL_GUARD_BEGIN
    void* record = Allocate(Ready(nullptr), sizeof(ZrMempool), true);
    if (record == nullptr) {
        return nullptr;
    }
    ZrMempool* pool = new (record) ZrMempool{};
    if (!InitPool(pool, aCapacity, aHeapLimit)) {
        Zr_MempoolFree(nullptr, pool);
        return nullptr;
    }
    return pool;
    ZR_MEMPOOL_GUARD_END(nullptr)
}

void Zr_DestroyMempool(ZrMempool* aPool)
{
    ZR_MEMPOOL_GUARD_BEGIN
    if (aPool == nullptr || aPool == &g_defaultPool || aPool->heapLimit.load(std::memory_order_acquire) == 0) {
        return;
    }
    {
        ZrSpinLockHold threads(&g_threadEndLock);
        ZrSpinLockHold hold(&aPool->lock);
        for (int i = 0; i < ZrMempoolCacheSlots; ++i) {
            if (aPool->caches[i].load(std::memory_order_relaxed) != nullptr) {
                DropCache(aPool, i);
            }
        }
        for (int i = 0; i <= ZrMempoolMaxHeaps; ++i) {
            ZrMspaceState* heap = aPool->heaps[i].load(std::memory_order_relaxed);
            if (ZrMspaceMagicOk(heap)) {
                ZrMspaceDestroy(heap);
            }
            aPool->heaps[i].store(nullptr, std::memory_order_relaxed);
        }
    }
    aPool->heapLimit.store(0, std::memory_order_release);
    const bool freed = TlsFree(aPool->tlsKey) != FALSE;
    Zr_MempoolFree(nullptr, aPool);
    if (!freed) {
        ZrMempoolRaiseNoMemory();
    }
    ZR_MEMPOOL_GUARD_END()
}

// The two fast paths each start a cache line, so that their speed does not move with the code around them.
__attribute__((aligned(64))) void* Zr_MempoolAlloc(ZrMempool* aPool, uint32_t aSize)
{
    return AllocateFast(aPool, AtLeast16(aSize), false);
}

void* Zr_MempoolCalloc(ZrMempool* aPool, uint32_t aCount, uint32_t aSize)
{
    const uint64_t product = uint64_t(aCount) * aSize;
    if (product > 0xFFFFFFFFu) {
        return nullptr;
    }
    return AllocateFast(aPool, AtLeast16(static_cast<uint32_t>(product)), true);
}

void* Zr_MempoolRealloc(ZrMempool* aPool, void* aBlock, uint32_t aSize)
{
    if (ZrInjectedFailure())
        return nullptr; // the old block stays as it was
    ZR_MEMPOOL_GUARD_BEGIN
    if (aBlock == nullptr) {
        return Allocate(Ready(aPool), AtLeast16(aSize), false);
    }
    return Resize(Ready(aPool), aBlock, AtLeast16(aSize));
    ZR_MEMPOOL_GUARD_END(nullptr)
}

__attribute__((aligned(64))) void Zr_MempoolFree(ZrMempool* aPool, void* aBlock)
{
    if (aBlock == nullptr) {
        return;
    }
    ZrMempool* pool = aPool != nullptr ? aPool : &g_defaultPool;
    ZrThreadCache* cache = FastCache(t_view, aPool);
    if (cache == nullptr) {
        FreeSlow(aPool, aBlock);
    } else {
        FreeFast(pool, cache, aBlock);
    }
}

void* Zr_MempoolAlignedAlloc(ZrMempool* aPool, uint32_t aAlignment, uint32_t aSize)
{
    ZR_MEMPOOL_GUARD_BEGIN
    ZrMempool* pool = Ready(aPool);
    ThreadState state = LookUp(pool);
    LockedHeap heap(pool, state, AtLeast16(aSize));
    return ZrMspaceMemalign(heap.Get(), aAlignment, AtLeast16(aSize));
    ZR_MEMPOOL_GUARD_END(nullptr)
}

void* Zr_MempoolAlignedRealloc(ZrMempool* aPool, void* aBlock, uint32_t aAlignment, uint32_t aSize)
{
    ZR_MEMPOOL_GUARD_BEGIN
    if (aBlock == nullptr) {
        return Zr_MempoolAlignedAlloc(aPool, aAlignment, aSize);
    }
    ZrMempool* pool = Ready(aPool);
    size_t alignment = aAlignment <= kAlignment ? kAlignment : std::max<size_t>(aAlignment, kMinChunk);
    if ((alignment & (alignment - 1)) != 0) {
        size_t a = kAlignment << 1;
        while (a < alignment) {
            a <<= 1;
        }
        alignment = a;
    }
    // Resized in place when the block keeps its alignment; otherwise moved to a new aligned block, so that a
    // failure leaves the old block as it was.
    const BlockInfo info = Inspect(pool, aBlock, true);
    if (info.heap == nullptr) {
        return nullptr;
    }
    if (reinterpret_cast<uintptr_t>(aBlock) % alignment == 0) {
        if (void* same = ZrMspaceResizeInPlace(info.heap, aBlock, AtLeast16(aSize))) {
            return same;
        }
    }
    void* moved = Zr_MempoolAlignedAlloc(pool, aAlignment, aSize);
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, aBlock, std::min<size_t>(info.usable, AtLeast16(aSize)));
    Zr_MempoolFree(pool, aBlock);
    return moved;
    ZR_MEMPOOL_GUARD_END(nullptr)
}

void Zr_MempoolAlignedFree(ZrMempool* aPool, void* aBlock)
{
    Zr_MempoolFree(aPool, aBlock);
}

void** Zr_MempoolIndependentCalloc(ZrMempool* aPool, uint32_t aCount, uint32_t aElementSize, void** aChunks)
{
    ZR_MEMPOOL_GUARD_BEGIN
    return AllocateIndependent(Ready(aPool), aCount, nullptr, aElementSize, aChunks);
    ZR_MEMPOOL_GUARD_END(nullptr)
}

void** Zr_MempoolIndependentCoMalloc(ZrMempool* aPool, uint32_t aCount, const uint32_t* aSizes, void** aChunks)
{
    ZR_MEMPOOL_GUARD_BEGIN
    if (aSizes == nullptr && aCount != 0) {
        return nullptr;
    }
    return AllocateIndependent(Ready(aPool), aCount, aSizes, 0, aChunks);
    ZR_MEMPOOL_GUARD_END(nullptr)
}

int Zr_MempoolTrim(ZrMempool* aPool, uint32_t aPad)
{
    ZR_MEMPOOL_GUARD_BEGIN
    int released = 0;
    ForEachHeap(Ready(aPool), [&](ZrMspaceState* aHeap) { released += ZrMspaceTrim(aHeap, aPad) ? 1 : 0; });
    return released;
    ZR_MEMPOOL_GUARD_END(0)
}

size_t Zr_MempoolFootprint(ZrMempool* aPool)
{
    ZR_MEMPOOL_GUARD_BEGIN
    size_t total = 0;
    ForEachHeap(Ready(aPool), [&](ZrMspaceState* aHeap) { total += ZrMspaceFootprint(aHeap); });
    return total;
    ZR_MEMPOOL_GUARD_END(0)
}

void Zr_MempoolStats(ZrMempool* aPool)
{
    ZR_MEMPOOL_GUARD_BEGIN
    ForEachHeap(Ready(aPool), [](ZrMspaceState* aHeap) {
        size_t maxFootprint;
        size_t footprint;
        size_t used;
        {
            ZrSpinLockHold hold(ZrMspaceLock(aHeap));
            maxFootprint = ZrMspaceMaxFootprint(aHeap);
            footprint = ZrMspaceFootprint(aHeap);
            used = ZrMspaceInUse(aHeap);
        }
        constexpr int kStatus = 3;
        ZrMempoolLog(kStatus, "-----------------------malloc_stats_begin-----------------------");
        ZrMempoolLog(kStatus, "max system bytes = %10lu\n", static_cast<unsigned long>(maxFootprint));
        ZrMempoolLog(kStatus, "system bytes     = %10lu\n", static_cast<unsigned long>(footprint));
        ZrMempoolLog(kStatus, "in use bytes     = %10lu\n", static_cast<unsigned long>(used));
        ZrMempoolLog(kStatus, "corruption errors= %10lu", static_cast<unsigned long>(ZrHeapCorruptionCount()));
        ZrMempoolLog(kStatus, "-----------------------malloc_stats_end-------------------------");
    });
    ZR_MEMPOOL_GUARD_END()
}

ZrMempoolUsage Zr_MempoolGetInfo(ZrMempool* aPool)
{
    ZrMempoolUsage total{};
    ZR_MEMPOOL_GUARD_BEGIN
    ForEachHeap(Ready(aPool), [&](ZrMspaceState* aHeap) {
        ZrMempoolUsage one;
        ZrMspaceUsage(aHeap, &one);
        total.arena += one.arena;
        total.ordblks += one.ordblks;
        total.hblkhd += one.hblkhd;
        total.usmblks += one.usmblks;
        total.uordblks += one.uordblks;
        total.fordblks += one.fordblks;
        total.keepcost += one.keepcost;
    });
    return total;
    ZR_MEMPOOL_GUARD_END(total)
}

int Zr_MempoolOpt(ZrMempool* aPool, int aParameter, int aValue)
{
    (void)aPool;
    ZR_MEMPOOL_GUARD_BEGIN
    return ZrHeapSetParam(aParameter, aValue) ? 1 : 0;
    ZR_MEMPOOL_GUARD_END(0)
}

void* Zr_MempoolGetValue(ZrMempool** aPoolOut, void* aBlock)
{
    ZR_MEMPOOL_GUARD_BEGIN
    ZrMspaceState* heap = ZrMspaceOfBlock(aBlock, nullptr);
    ZrMempool* pool = heap != nullptr ? ZrMspacePool(heap) : nullptr;
    if (pool == nullptr) {
        return nullptr;
    }
    if (aPoolOut != nullptr) {
        *aPoolOut = pool;
    }
    return pool->userValue;
    ZR_MEMPOOL_GUARD_END(nullptr)
}

void Zr_MempoolSetValue(ZrMempool* aPool, void* aValue)
{
    ZR_MEMPOOL_GUARD_BEGIN
    Ready(aPool)->userValue = aValue;
    ZR_MEMPOOL_GUARD_END()
}

void Zr_MempoolDisableThreadCache(ZrMempool* aPool)
{
    ZR_MEMPOOL_GUARD_BEGIN
    ZrMempool* pool = Ready(aPool);
    const intptr_t value = ReadState(pool);
    if (value == 0) {
        WriteState(pool, -1);
    } else if (value > 0) {
        ZrSpinLockHold hold(&g_threadEndLock);
        ZrThreadCache* cache = pool->caches[value - 1].load(std::memory_order_relaxed);
        WriteState(pool, -(static_cast<intptr_t>(cache->preferredHeap) + 1));
        DropCache(pool, static_cast<int>(value - 1));
    }
    ZR_MEMPOOL_GUARD_END()
}

uint32_t Zr_MemblkSize(void* aBlock)
{
    if (aBlock == nullptr || !HeadReadable(aBlock)) {
        return 0;
    }
    const size_t head = BlockHead(aBlock);
    return HeadInUse(head) ? static_cast<uint32_t>((head & ~kFlagBits) - kOverhead) : 0;
}

} // extern "C"

// ---- test hooks -------------------------------------------------------------------------------------------------------

#include "ZrMempoolForTesting.h"

extern "C" {

ZrMempoolCacheView Zr_MempoolCacheViewForTesting(ZrMempool* aPool)
{
    ZrMempoolCacheView view{};
    ZrMempool* pool = Ready(aPool);
    const intptr_t value = ReadState(pool);
    if (value > 0) {
        const ZrThreadCache* cache = pool->caches[value - 1].load(std::memory_order_relaxed);
        view.present = 1;
        view.preferredHeap = cache->preferredHeap;
        view.lookups = cache->lookups;
        view.hits = cache->hits;
        view.bytesHeld = cache->bytesHeld;
        for (int i = 0; i < 10; ++i) {
            for (const CachedBlock* b = static_cast<const CachedBlock*>(cache->bins[i].newest); b != nullptr;
                 b = b->older) {
                ++view.binCounts[i];
            }
        }
    } else {
        view.preferredHeap = value < 0 ? static_cast<int32_t>(-value - 1) : 0;
    }
    return view;
}

int Zr_MempoolHeapCountForTesting(ZrMempool* aPool)
{
    return HeapCount(Ready(aPool));
}

int Zr_MempoolHeapLimitForTesting(ZrMempool* aPool)
{
    return Ready(aPool)->heapLimit.load(std::memory_order_relaxed);
}

int Zr_MempoolHeapOfBlockForTesting(ZrMempool* aPool, void* aBlock)
{
    ZrMempool* pool = Ready(aPool);
    if (!HeadReadable(aBlock)) {
        return -1;
    }
    const size_t head = BlockHead(aBlock);
    if (!HeadInUse(head)) {
        return -1;
    }
    const ZrMspaceState* heap = FooterHeap(aBlock, head);
    for (int i = 0; i < HeapCount(pool); ++i) {
        if (pool->heaps[i].load(std::memory_order_relaxed) == heap) {
            return i;
        }
    }
    return -1;
}

void Zr_MempoolHoldHeapForTesting(ZrMempool* aPool, int aHeap, int aHold)
{
    ZrSpinLock* lock = ZrMspaceLock(Ready(aPool)->heaps[aHeap].load(std::memory_order_acquire));
    if (aHold != 0) {
        ZrSpinLockAcquire(lock);
    } else {
        ZrSpinLockRelease(lock);
    }
}

void Zr_MempoolCorruptForTesting(ZrMempool* aPool, uint32_t aSize)
{
    ZrMspaceCorruptForTesting(Ready(aPool)->heaps[0].load(std::memory_order_acquire), aSize);
}

void Zr_MempoolFailForTesting(int32_t aSucceedFirst)
{
    ThreadView& view = t_view;
    view.failAfter = aSucceedFirst;
    // Every request takes the counting path until the next lookup finds the hook done.
    view.defaultCache = nullptr;
    view.pool = nullptr;
}

uint32_t Zr_MempoolCorruptionCountForTesting()
{
    return ZrHeapCorruptionCount();
}

} // extern "C"
