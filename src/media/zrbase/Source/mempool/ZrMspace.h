#pragma once
// The heaps under the pools: boundary-tag heaps after the published design of Doug Lea's allocator in its mspace
// form, written here for this library with the settings the pools need (footers on, locks on, errors that reset
// instead of aborting, system memory in whole regions of the granularity).
//
// Chunk layout (one word is a size_t): a chunk starts with the footer word of the chunk before it, then its head
// (chunk size, a multiple of 16, with bit 0 = previous chunk in use, bit 1 = this chunk in use); user memory
// starts after the head. The word after an in-use chunk holds its heap's address XOR the library's magic, so a
// block finds its own heap. A chunk taken directly from the system has both bits clear.
//
// Every entry takes the heap's recursive lock, so a caller may hold it already. The caller has checked that a
// block passed in belongs to the heap (ZrMspaceOfBlock).
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "ZrMempool.h"

namespace ZrHeap {

constexpr size_t kWord = sizeof(size_t);
constexpr size_t kAlignment = 2 * kWord;
constexpr size_t kOverhead = 2 * kWord; // head and footer
constexpr size_t kMinChunk = 4 * kWord;
constexpr size_t kPinuse = 1;
constexpr size_t kCinuse = 2;
constexpr size_t kInuseBits = 3;
constexpr size_t kFlagBits = 7;
// A request within this much of 2^32 fails.
constexpr size_t kRequestLimit = (size_t(1) << 32) - 64;

// Process parameters of the library, set once by ZrHeapParams().
struct Params
{
    size_t magic;
    size_t pageSize;
    size_t granularity;
    size_t mmapThreshold;
    size_t trimThreshold;
    uint32_t defaultFlags;
};
// Set once, then only read: the pools read them on every call.
extern Params g_heapParams;
extern std::atomic<bool> g_heapParamsReady;
const Params& ZrHeapParamsSlow();
inline const Params& ZrHeapParams()
{
    return g_heapParamsReady.load(std::memory_order_acquire) ? g_heapParams : ZrHeapParamsSlow();
}
// The process-wide lock of the parameters, also taken for pool initialisation.
ZrSpinLock* ZrHeapParamsLock();
// Heap resets caused by detected corruption, for the whole library.
uint32_t ZrHeapCorruptionCount();
bool ZrHeapSetParam(int aParameter, int aValue);

inline size_t LoadWord(const void* aAddress)
{
    return __atomic_load_n(static_cast<const size_t*>(aAddress), __ATOMIC_RELAXED);
}
// The head of the chunk whose user memory is aMem. Read without the heap lock by the pool layer: the heap may
// change the flag bits of an in-use chunk's head at the same time, never its size.
inline size_t BlockHead(const void* aMem)
{
    return LoadWord(static_cast<const char*>(aMem) - kWord);
}
// Where in its page the user memory of a directly mapped chunk starts.
constexpr size_t kDirectMemOffset = 6 * sizeof(size_t);
// False when the system no longer holds the page of aMem's head.
bool HeadPageHeld(const void* aMem);
// A directly mapped chunk's head lies in its own region, which its free gave back to the system: a block at that
// place in a page (few others are) has its head read only while a region still holds it.
inline bool HeadReadable(const void* aMem)
{
    return (reinterpret_cast<uintptr_t>(aMem) & (ZrHeapParams().pageSize - 1)) != kDirectMemOffset ||
           HeadPageHeld(aMem);
}
// In use: its in-use bit set, or a chunk mapped directly from the system (both bits clear).
inline bool HeadInUse(size_t aHead)
{
    return (aHead & kCinuse) != 0 || (aHead & kInuseBits) == 0;
}

// The heap a block's footer names, if it is a live heap of this library with the right magic; else null.
// aUsable receives the usable size (0 for a chunk not in use).
ZrMspaceState* ZrMspaceOfBlock(const void* aMem, size_t* aUsable);

} // namespace ZrHeap

// aCapacity: bytes the first segment must hold besides the heap's own record (0: one granularity unit).
ZrMspaceState* ZrMspaceCreate(size_t aCapacity);
// Gives every region of the heap back to the system, directly mapped chunks included; the record goes with it.
void ZrMspaceDestroy(ZrMspaceState* aHeap);
// Where a heap's lock lies in its record, so that the pools take it without a call (checked where the record is
// defined).
constexpr size_t kMspaceLockOffset = 896;
inline ZrSpinLock* ZrMspaceLock(ZrMspaceState* aHeap)
{
    return reinterpret_cast<ZrSpinLock*>(reinterpret_cast<char*>(aHeap) + kMspaceLockOffset);
}
void ZrMspaceSetPool(ZrMspaceState* aHeap, ZrMempool* aPool);
ZrMempool* ZrMspacePool(const ZrMspaceState* aHeap);
bool ZrMspaceMagicOk(const ZrMspaceState* aHeap);
// The lowest address the heap has used.
const char* ZrMspaceLeastAddress(const ZrMspaceState* aHeap);

void* ZrMspaceMalloc(ZrMspaceState* aHeap, size_t aBytes);
// Clears what was asked for, unless the chunk is fresh from the system.
void* ZrMspaceCalloc(ZrMspaceState* aHeap, size_t aBytes);
// The same for a caller that holds the heap's lock already.
void* ZrMspaceMallocHeld(ZrMspaceState* aHeap, size_t aBytes);
void* ZrMspaceCallocHeld(ZrMspaceState* aHeap, size_t aBytes);
void ZrMspaceFree(ZrMspaceState* aHeap, void* aMem);
void* ZrMspaceRealloc(ZrMspaceState* aHeap, void* aMem, size_t aBytes);
// As above, but null instead of moving the block.
void* ZrMspaceResizeInPlace(ZrMspaceState* aHeap, void* aMem, size_t aBytes);
void* ZrMspaceMemalign(ZrMspaceState* aHeap, size_t aAlignment, size_t aBytes);
// For a caller that holds the heap's lock: aCount chunks in use side by side, each of aUsable bytes (a multiple of
// 16), the first one's user memory at the start of a cache line (ZrMspaceRunAlignment). Null when there is no room.
constexpr size_t ZrMspaceRunAlignment = 64;
void* ZrMspaceRunHeld(ZrMspaceState* aHeap, size_t aUsable, size_t aCount);
// aSizes: one size per element, or null with aElementSize for all; aClear zeroes the blocks.
void** ZrMspaceIndependent(ZrMspaceState* aHeap, size_t aCount, const size_t* aSizes, size_t aElementSize, bool aClear,
                           void** aChunks);
bool ZrMspaceTrim(ZrMspaceState* aHeap, size_t aPad);
size_t ZrMspaceFootprint(const ZrMspaceState* aHeap);
size_t ZrMspaceMaxFootprint(const ZrMspaceState* aHeap);
void ZrMspaceUsage(ZrMspaceState* aHeap, ZrMempoolUsage* aUsage);
// Footprint less the top chunk with its footer and less every free chunk.
size_t ZrMspaceInUse(ZrMspaceState* aHeap);
// Test: breaks a link of the bin that chunks for aBytes go to, so that the next request of aBytes finds the
// corruption.
void ZrMspaceCorruptForTesting(ZrMspaceState* aHeap, size_t aBytes);
