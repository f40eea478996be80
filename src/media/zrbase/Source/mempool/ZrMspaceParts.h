#pragma once
// The parts of the heaps' code that its files share: the chunk layout, the heap record and the steps on them.
// Only the heap's own files include it.
#include <cstddef>
#include <cstdint>

#include "ZrMspace.h"

namespace ZrMspaceParts {

using namespace ZrHeap;

// Small bins hold free chunks of one size each, below kMinLarge; large bins hold chunks of a range of sizes each.
constexpr unsigned kSmallBins = 32;
constexpr unsigned kSmallShift = 4;
constexpr unsigned kLargeShift = 9;
constexpr unsigned kLargeStepBits = 2;
constexpr unsigned kLargeSteps = 1u << kLargeStepBits;
constexpr unsigned kLargeFineOctaves = 15;
constexpr unsigned kLargeBins = 64;
static_assert(kLargeFineOctaves * kLargeSteps < kLargeBins, "the coarse bins follow the fine ones");
constexpr size_t kMinLarge = size_t(1) << kLargeShift;
constexpr size_t kMaxSmallSize = kMinLarge - 1;
constexpr size_t kMaxSmallRequest = kMaxSmallSize - (kAlignment - 1) - kOverhead;
constexpr size_t kFencepostHead = kInuseBits | kWord;
constexpr uint32_t kUseLock = 2;
constexpr uint32_t kUseMmap = 1;
constexpr uint32_t kNonContiguous = 4;
constexpr size_t kReleaseCheckRate = 4095;

struct Chunk
{
    size_t prevFoot;
    size_t head;
    Chunk* fd;
    Chunk* bk;
};

// A segment's record sits in its foot: the last kTopFoot bytes of the segment, a pseudo chunk in use followed by
// the closing fencepost, so that no chunk ever merges past the segment's end.
struct Segment
{
    char* base;
    size_t size;
    Segment* next;
    size_t flags;
};

constexpr size_t PadRequest(size_t aRequest)
{
    return (aRequest + kOverhead + kAlignment - 1) & ~(kAlignment - 1);
}
constexpr size_t kSegmentChunk = PadRequest(sizeof(Segment));
constexpr size_t kTopFoot = kSegmentChunk + kMinChunk;
// A directly mapped chunk starts after a header that links it into its heap's list, and ends with its footer, a
// fencepost and a zero word.
struct MappedHeader
{
    MappedHeader* next;
    MappedHeader* prev;
    size_t mapSize;
    size_t unused;
};
constexpr size_t kMappedOffset = sizeof(MappedHeader);
constexpr size_t kMmapFootPad = 4 * kWord;
static_assert(kMappedOffset % kAlignment == 0, "mapped chunks keep the alignment");
static_assert(ZrHeap::kDirectMemOffset == kMappedOffset + 2 * kWord, "user memory follows the mapped header");

} // namespace ZrMspaceParts

struct ZrMspaceState
{
    size_t magic;
    uint32_t smallMap;
    uint64_t largeMap;
    size_t dvSize;
    size_t topSize;
    char* leastAddr;
    ZrMspaceParts::Chunk* dv;
    ZrMspaceParts::Chunk* top;
    size_t trimCheck;
    size_t releaseChecks;
    ZrMspaceParts::Chunk* smallBins[ZrMspaceParts::kSmallBins];
    ZrMspaceParts::Chunk* largeBins[ZrMspaceParts::kLargeBins];
    size_t footprint;
    size_t maxFootprint;
    uint32_t flags;
    ZrMspaceParts::Segment* segments; // newest first; the first segment (holding this record) is last
    ZrMspaceParts::Segment* lost; // segments a corruption reset forgot, given back when the heap goes
    ZrMspaceParts::MappedHeader* mapped;
    ZrSpinLock lock;
    ZrMempool* pool;
};
static_assert(offsetof(ZrMspaceState, lock) == kMspaceLockOffset, "the pools find a heap's lock at this offset");

namespace ZrMspaceParts {

// ---- chunk words -------------------------------------------------------------------------------------------------

inline size_t Head(const Chunk* aChunk)
{
    return __atomic_load_n(&aChunk->head, __ATOMIC_RELAXED);
}
inline void SetHead(Chunk* aChunk, size_t aHead)
{
    __atomic_store_n(&aChunk->head, aHead, __ATOMIC_RELAXED);
}
inline size_t Foot(const Chunk* aChunk)
{
    return __atomic_load_n(&aChunk->prevFoot, __ATOMIC_RELAXED);
}
inline void SetFoot(Chunk* aChunk, size_t aFoot)
{
    __atomic_store_n(&aChunk->prevFoot, aFoot, __ATOMIC_RELAXED);
}
inline Chunk* Plus(const void* aChunk, size_t aOffset)
{
    return reinterpret_cast<Chunk*>(const_cast<char*>(static_cast<const char*>(aChunk)) + aOffset);
}
inline Chunk* Minus(const void* aChunk, size_t aOffset)
{
    return reinterpret_cast<Chunk*>(const_cast<char*>(static_cast<const char*>(aChunk)) - aOffset);
}
inline void* ToMem(const Chunk* aChunk)
{
    return Plus(aChunk, 2 * kWord);
}
inline Chunk* ToChunk(const void* aMem)
{
    return Minus(aMem, 2 * kWord);
}
inline size_t SizeOf(const Chunk* aChunk)
{
    return Head(aChunk) & ~kFlagBits;
}
inline bool Cinuse(const Chunk* aChunk)
{
    return (Head(aChunk) & kCinuse) != 0;
}
inline bool Pinuse(const Chunk* aChunk)
{
    return (Head(aChunk) & kPinuse) != 0;
}
inline bool IsMapped(const Chunk* aChunk)
{
    return (Head(aChunk) & kInuseBits) == 0;
}
inline Chunk* Next(const Chunk* aChunk)
{
    return Plus(aChunk, SizeOf(aChunk));
}
inline size_t RequestToSize(size_t aRequest)
{
    return aRequest < kMinChunk - kOverhead ? kMinChunk : PadRequest(aRequest);
}
inline bool IsSmall(size_t aSize)
{
    return (aSize >> kSmallShift) < kSmallBins;
}
inline unsigned SmallIndex(size_t aSize)
{
    return static_cast<unsigned>(aSize >> kSmallShift);
}
inline size_t SmallIndexSize(unsigned aIndex)
{
    return size_t(aIndex) << kSmallShift;
}
inline size_t AlignUp(size_t aValue, size_t aUnit)
{
    return (aValue + aUnit - 1) & ~(aUnit - 1);
}

inline void MarkInuseFoot(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    SetFoot(Plus(aChunk, aSize), reinterpret_cast<size_t>(aHeap) ^ ZrHeapParams().magic);
}
// Keeps the chunk's own previous-in-use bit.
inline void SetInuse(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    SetHead(aChunk, (Head(aChunk) & kPinuse) | aSize | kCinuse);
    Chunk* next = Plus(aChunk, aSize);
    SetHead(next, Head(next) | kPinuse);
    MarkInuseFoot(aHeap, aChunk, aSize);
}
inline void SetInuseAndPinuse(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    SetHead(aChunk, aSize | kPinuse | kCinuse);
    Chunk* next = Plus(aChunk, aSize);
    SetHead(next, Head(next) | kPinuse);
    MarkInuseFoot(aHeap, aChunk, aSize);
}
inline void SetSizeAndPinuseOfInuse(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    SetHead(aChunk, aSize | kPinuse | kCinuse);
    MarkInuseFoot(aHeap, aChunk, aSize);
}
inline void SetSizeAndPinuseOfFree(Chunk* aChunk, size_t aSize)
{
    SetHead(aChunk, aSize | kPinuse);
    SetFoot(Plus(aChunk, aSize), aSize);
}
inline void SetFreeWithPinuse(Chunk* aChunk, size_t aSize, Chunk* aNext)
{
    SetHead(aNext, Head(aNext) & ~kPinuse);
    SetSizeAndPinuseOfFree(aChunk, aSize);
}

inline bool OkAddress(const ZrMspaceState* aHeap, const void* aAddress)
{
    return static_cast<const char*>(aAddress) >= aHeap->leastAddr;
}

// ---- bins ---------------------------------------------------------------------------------------------------------

// The unlinks return false after a corruption reset.
void InsertSmall(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize);
bool UnlinkSmall(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize);
void InsertLarge(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize);
bool UnlinkLarge(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize);
inline void InsertChunk(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    if (IsSmall(aSize)) {
        InsertSmall(aHeap, aChunk, aSize);
    } else {
        InsertLarge(aHeap, aChunk, aSize);
    }
}
inline bool UnlinkChunk(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    return IsSmall(aSize) ? UnlinkSmall(aHeap, aChunk, aSize) : UnlinkLarge(aHeap, aChunk, aSize);
}

// ---- system memory and segments (ZrMspaceSystem.cpp) -------------------------------------------------------------

char* SysMap(size_t aSize, bool aTopDown, char* aAt = nullptr);
// Releases [aBase, aBase + aSize) only when it is made of whole system regions; all or nothing.
bool SysUnmap(char* aBase, size_t aSize);

inline char* SegmentFoot(const Segment* aSegment)
{
    return aSegment->base + aSegment->size - kTopFoot;
}
// Writes the foot of a segment and its record there; returns the record.
Segment* WriteFoot(ZrMspaceState* aHeap, char* aBase, size_t aSize, Segment* aNext, bool aPrevInuse);
void InitTop(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize);
void* MmapAlloc(ZrMspaceState* aHeap, size_t aSize);
void MmapFree(ZrMspaceState* aHeap, Chunk* aChunk);
// In place when the new size still fills the mapping well enough; otherwise null and the caller moves the block.
Chunk* MmapResize(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize);
// Memory from the system for a request of aSize the heap cannot serve; directly mapped only with aMayMap.
void* SysAlloc(ZrMspaceState* aHeap, size_t aSize, bool aMayMap);
// Gives back segments that have become wholly free, with aFronts also the free regions at the front of the others.
// Returns the bytes released.
size_t ReleaseUnusedSegments(ZrMspaceState* aHeap, bool aFronts);
// The top beyond aPad and the free segments back to the system; true when anything went.
bool SysTrim(ZrMspaceState* aHeap, size_t aPad, bool aFronts);

} // namespace ZrMspaceParts
