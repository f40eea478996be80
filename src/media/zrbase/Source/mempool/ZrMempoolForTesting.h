#pragma once
// Test hooks of the pools: what a test needs to see inside a pool and its calling thread's cache.
#include "ZrMempool.h"

struct ZrMempoolCacheView
{
    int present; // the calling thread has a cache of the pool
    int32_t preferredHeap; // the heap the thread prefers (also without a cache)
    uint32_t lookups;
    uint32_t hits;
    uint32_t bytesHeld;
    uint32_t binCounts[10];
};

extern "C" {
ZR_MEMPOOL_EXPORT ZrMempoolCacheView Zr_MempoolCacheViewForTesting(ZrMempool* aPool);
ZR_MEMPOOL_EXPORT int Zr_MempoolHeapCountForTesting(ZrMempool* aPool);
ZR_MEMPOOL_EXPORT int Zr_MempoolHeapLimitForTesting(ZrMempool* aPool);
// Index of the pool's heap that owns the block, -1 when none does.
ZR_MEMPOOL_EXPORT int Zr_MempoolHeapOfBlockForTesting(ZrMempool* aPool, void* aBlock);
// Holds (1) or lets go (0) the lock of one of the pool's heaps on the calling thread.
ZR_MEMPOOL_EXPORT void Zr_MempoolHoldHeapForTesting(ZrMempool* aPool, int aHeap, int aHold);
// Breaks a link of the bin of heap 0 that blocks of aSize go to, so that the next request of aSize finds the
// corruption.
ZR_MEMPOOL_EXPORT void Zr_MempoolCorruptForTesting(ZrMempool* aPool, uint32_t aSize);
ZR_MEMPOOL_EXPORT uint32_t Zr_MempoolCorruptionCountForTesting();
// The calling thread's allocations, callocs and reallocs fail after aSucceedFirst more succeed (each failing one
// returns null and changes nothing); -1 ends it. Only one request fails.
ZR_MEMPOOL_EXPORT void Zr_MempoolFailForTesting(int32_t aSucceedFirst);
}
