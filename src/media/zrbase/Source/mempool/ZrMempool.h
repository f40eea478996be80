#pragma once
// Memory pools. A pool is up to sixteen independent heaps plus a cache of freed small blocks for each thread that
// uses it, so that threads rarely meet on a lock. A null pool is the library's default pool, made on first use.
//
// This source is built into two libraries, the media base library and the media runtime; each has its own
// parameters, magic, default pool and heaps, and each binds its own calls to its own build. A block is freed or
// resized through the library and the pool that allocated it: a block of another pool, or of the other library,
// is ignored. A double free is reported (the base library through its log at FatalError, the runtime on the
// standard error stream) and ignored.
//
// Blocks are 16-byte aligned; a block in use has a usable size of its chunk size less 16 bytes. Requests are
// unsigned 32-bit; one within 64 bytes of 2^32 fails.
//
// Threads: any thread may call anything with any pool, except Zr_DestroyMempool, which needs every other user of
// the pool to have stopped. A block may be freed by any thread. A thread's first call on a pool gives it a cache
// (256 per pool). When a thread ends, whatever made it, its caches are dropped: their slots are free again and
// their blocks back in their heaps.
#include <cstddef>
#include <cstdint>

#include "ZrSpinLock.h"

#if defined(KW_BUILDING_ZRBASE) || defined(KW_BUILDING_DRAVORT)
#define ZR_MEMPOOL_EXPORT __attribute__((visibility("default")))
#else
#define ZR_MEMPOOL_EXPORT
#endif
// The media runtime leaves these out of its exports.
#if defined(KW_BUILDING_ZRBASE)
#define ZR_MEMPOOL_BASE_EXPORT __attribute__((visibility("default")))
#else
#define ZR_MEMPOOL_BASE_EXPORT
#endif

struct ZrThreadCache;
struct ZrMspaceState;

constexpr int ZrMempoolCacheSlots = 256;
constexpr int ZrMempoolMaxHeaps = 16;

// The pool record. Zeroed storage is an uninitialised pool (heap limit 0).
struct ZrMempool
{
    ZrSpinLock lock; // cache slots, heap list growth, destruction
    void* userValue;
    std::atomic<int32_t> heapLimit; // 1..16 once initialised
    std::atomic<ZrThreadCache*> caches[ZrMempoolCacheSlots];
    DWORD tlsKey; // each thread's state for this pool
    std::atomic<ZrMspaceState*> heaps[ZrMempoolMaxHeaps + 1]; // filled from the front; the first null ends it
    uint32_t serial; // tells a pool apart from an earlier one at the same address
};

// Statistics, summed over a pool's heaps, in the order of the standard mallinfo record.
struct ZrMempoolUsage
{
    uint32_t arena; // bytes in the chunks of all segments, the top chunk and its footer included
    uint32_t ordblks; // free chunks, the top chunk counted as one
    uint32_t smblks; // 0
    uint32_t hblks; // 0
    uint32_t hblkhd; // bytes held beyond the segments' chunks (direct mappings, segment overheads)
    uint32_t usmblks; // highest system footprint reached
    uint32_t fsmblks; // 0
    uint32_t uordblks; // bytes in use
    uint32_t fordblks; // free bytes
    uint32_t keepcost; // size of the top chunk
};

// Parameter numbers of Zr_MempoolOpt.
constexpr int ZR_MEMPOOL_OPT_TRIM_THRESHOLD = -1;
constexpr int ZR_MEMPOOL_OPT_GRANULARITY = -2; // at least the page size and a power of two
constexpr int ZR_MEMPOOL_OPT_MMAP_THRESHOLD = -3;

extern "C" {
// A new pool whose first heap holds aCapacity bytes (0: one granularity unit), with at most aHeapLimit heaps
// (below 1 or above 16: 16); null when there is no memory.
ZR_MEMPOOL_EXPORT ZrMempool* Zr_CreateMempool(uint32_t aCapacity, int32_t aHeapLimit);
// Every block of the pool becomes invalid, directly mapped ones included. Not for the default pool.
ZR_MEMPOOL_EXPORT void Zr_DestroyMempool(ZrMempool* aPool);

ZR_MEMPOOL_EXPORT void* Zr_MempoolAlloc(ZrMempool* aPool, uint32_t aSize);
// Null when aCount * aSize does not fit in 32 bits.
ZR_MEMPOOL_EXPORT void* Zr_MempoolCalloc(ZrMempool* aPool, uint32_t aCount, uint32_t aSize);
// Null block: an allocation. On failure the old block stays as it was.
ZR_MEMPOOL_EXPORT void* Zr_MempoolRealloc(ZrMempool* aPool, void* aBlock, uint32_t aSize);
ZR_MEMPOOL_EXPORT void Zr_MempoolFree(ZrMempool* aPool, void* aBlock);
// Alignments up to 16 give a plain block; others are raised to a power of two of at least 32.
ZR_MEMPOOL_EXPORT void* Zr_MempoolAlignedAlloc(ZrMempool* aPool, uint32_t aAlignment, uint32_t aSize);
ZR_MEMPOOL_BASE_EXPORT void* Zr_MempoolAlignedRealloc(ZrMempool* aPool, void* aBlock, uint32_t aAlignment,
                                                      uint32_t aSize);
ZR_MEMPOOL_BASE_EXPORT void Zr_MempoolAlignedFree(ZrMempool* aPool, void* aBlock);
// aCount zeroed blocks of aElementSize bytes carved from one region, each freed on its own. The pointers go to
// aChunks when given, else to an array in the same region (freed on its own too). Null on failure.
ZR_MEMPOOL_EXPORT void** Zr_MempoolIndependentCalloc(ZrMempool* aPool, uint32_t aCount, uint32_t aElementSize,
                                                     void** aChunks);
// As above with one size per block, not zeroed.
ZR_MEMPOOL_EXPORT void** Zr_MempoolIndependentCoMalloc(ZrMempool* aPool, uint32_t aCount, const uint32_t* aSizes,
                                                       void** aChunks);
// Gives memory at the top of each heap beyond aPad back to the system; the number of heaps that released some.
ZR_MEMPOOL_EXPORT int Zr_MempoolTrim(ZrMempool* aPool, uint32_t aPad);
// Bytes obtained from the system by the pool's heaps now.
ZR_MEMPOOL_BASE_EXPORT size_t Zr_MempoolFootprint(ZrMempool* aPool);
// Six lines at level Status through the log: maximum and current system bytes, bytes in use, corruption count.
ZR_MEMPOOL_BASE_EXPORT void Zr_MempoolStats(ZrMempool* aPool);
ZR_MEMPOOL_EXPORT ZrMempoolUsage Zr_MempoolGetInfo(ZrMempool* aPool);
// Sets a parameter of every pool of the library (the pool is ignored); 1 when set, 0 for an unknown number or a
// value refused.
ZR_MEMPOOL_EXPORT int Zr_MempoolOpt(ZrMempool* aPool, int aParameter, int aValue);
// The user value of the pool owning aBlock (the pool goes to *aPoolOut when given), or null when aBlock does not
// look like a block in use of this library.
ZR_MEMPOOL_BASE_EXPORT void* Zr_MempoolGetValue(ZrMempool** aPoolOut, void* aBlock);
ZR_MEMPOOL_BASE_EXPORT void Zr_MempoolSetValue(ZrMempool* aPool, void* aValue);
// Drops the calling thread's cache of the pool: its blocks go back to their heaps and the thread keeps its heap.
ZR_MEMPOOL_EXPORT void Zr_MempoolDisableThreadCache(ZrMempool* aPool);
// Usable size of a block in use, 0 for null or a block not in use.
ZR_MEMPOOL_BASE_EXPORT uint32_t Zr_MemblkSize(void* aBlock);
}
