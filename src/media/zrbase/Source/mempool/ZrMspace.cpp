#include "ZrMspace.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "KwPlatformClock.h"
#include "KwPlatformMemory.h"
#include "KwPlatformVirtualMemory.h"
#include "ZrMempoolHooks.h"
#include "ZrMspaceParts.h"

using namespace ZrMspaceParts;

namespace {

// ---- process parameters -------------------------------------------------------------------------------------------

ZrSpinLock g_paramsLock;
std::atomic<uint32_t> g_corruptions{0};

// Live heaps of the library, so that a footer read from an arbitrary block is dereferenced only when it names one.
constexpr size_t kRegistrySize = 4096;
ZrSpinLock g_registryLock;
ZrMspaceState* g_registry[kRegistrySize];
size_t g_registryCount = 0;

bool RegistryAdd(ZrMspaceState* aHeap)
{
    ZrSpinLockHold hold(&g_registryLock);
    if (g_registryCount == kRegistrySize) {
        return false;
    }
    g_registry[g_registryCount++] = aHeap;
    return true;
}
void RegistryRemove(ZrMspaceState* aHeap)
{
    ZrSpinLockHold hold(&g_registryLock);
    for (size_t i = 0; i < g_registryCount; ++i) {
        if (g_registry[i] == aHeap) {
            g_registry[i] = g_registry[--g_registryCount];
            return;
        }
    }
}
bool RegistryHas(const void* aHeap)
{
    ZrSpinLockHold hold(&g_registryLock);
    return std::find(g_registry, g_registry + g_registryCount, aHeap) != g_registry + g_registryCount;
}

uintptr_t LibraryTag()
{
    // Upper half of the magic: where this library's data lies, so that the two libraries' magics always differ.
    return reinterpret_cast<uintptr_t>(&g_heapParams) >> 4;
}

void InitParams()
{
    if (g_heapParamsReady.load(std::memory_order_acquire)) {
        return;
    }
    ZrSpinLockHold hold(&g_paramsLock);
    if (g_heapParamsReady.load(std::memory_order_relaxed)) {
        return;
    }
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    const size_t page = info.dwPageSize;
    if (page == 0 || (page & (page - 1)) != 0) {
        ZrMempoolRaiseNoMemory();
    }
    size_t magic = (static_cast<size_t>(GetTickCount()) ^ 0x55555555u) | 8u;
    magic &= ~size_t(7);
    if (sizeof(size_t) > 4) {
        magic ^= static_cast<size_t>(LibraryTag()) << 32;
    }
    g_heapParams.magic = magic;
    g_heapParams.pageSize = page;
    g_heapParams.granularity = 0x100000;
    g_heapParams.mmapThreshold = 0x40000;
    g_heapParams.trimThreshold = 0x200000;
    g_heapParams.defaultFlags = kUseLock | kUseMmap | kNonContiguous;
    g_heapParamsReady.store(true, std::memory_order_release);
}

// ---- bins ---------------------------------------------------------------------------------------------------------

// Every bin is the front of a list of free chunks linked both ways, ended by null at both ends; the front chunk's
// back link is null. A chunk goes in at the front and the front is taken first.
inline uint32_t IndexBit(unsigned aIndex)
{
    return uint32_t(1) << aIndex;
}
inline uint32_t LeftBits(uint32_t aBit)
{
    return (aBit << 1) | (0u - (aBit << 1));
}
inline unsigned LowestBitIndex(uint32_t aBits)
{
    return static_cast<unsigned>(__builtin_ctz(aBits));
}

// Large bins split each octave from kMinLarge up into kLargeSteps classes, up to kLargeFineOctaves octaves; the
// last bins take one octave each, the very last everything above. A chunk of a higher bin than a size's own is
// always larger than that size.
inline unsigned LargeIndex(size_t aSize)
{
    const unsigned octave = (63u - static_cast<unsigned>(__builtin_clzll(aSize))) - kLargeShift;
    if (octave >= kLargeFineOctaves) {
        return std::min(kLargeFineOctaves * kLargeSteps + (octave - kLargeFineOctaves), kLargeBins - 1);
    }
    return octave * kLargeSteps +
           static_cast<unsigned>((aSize >> (octave + kLargeShift - kLargeStepBits)) & (kLargeSteps - 1));
}

void InitBins(ZrMspaceState* aHeap)
{
    std::fill(std::begin(aHeap->smallBins), std::end(aHeap->smallBins), nullptr);
    std::fill(std::begin(aHeap->largeBins), std::end(aHeap->largeBins), nullptr);
}

// A bin link below the heap's lowest address: the heap forgets all its memory and starts again.
void ResetOnCorruption(ZrMspaceState* aHeap)
{
    g_corruptions.fetch_add(1, std::memory_order_relaxed);
    aHeap->smallMap = 0;
    aHeap->largeMap = 0;
    aHeap->dvSize = aHeap->topSize = 0;
    aHeap->dv = aHeap->top = nullptr;
    InitBins(aHeap);
    // The segments stay listed only to be given back with the heap.
    Segment** end = &aHeap->lost;
    while (*end != nullptr) {
        end = &(*end)->next;
    }
    *end = aHeap->segments;
    aHeap->segments = nullptr;
}

// Puts aChunk at the front of the bin aFront; false after a corruption reset.
inline bool PushFree(ZrMspaceState* aHeap, Chunk** aFront, Chunk* aChunk)
{
    Chunk* first = *aFront;
    if (first != nullptr) {
        if (!OkAddress(aHeap, first)) {
            ResetOnCorruption(aHeap);
            return false;
        }
        first->bk = aChunk;
    }
    aChunk->fd = first;
    aChunk->bk = nullptr;
    *aFront = aChunk;
    return true;
}

// Takes aChunk out of the bin aFront; false after a corruption reset.
inline bool UnlinkFree(ZrMspaceState* aHeap, Chunk** aFront, Chunk* aChunk)
{
    Chunk* f = aChunk->fd;
    Chunk* b = aChunk->bk;
    const bool front = *aFront == aChunk;
    if ((f != nullptr && !OkAddress(aHeap, f)) || (front ? b != nullptr : b == nullptr || !OkAddress(aHeap, b))) {
        ResetOnCorruption(aHeap);
        return false;
    }
    if (front) {
        *aFront = f;
    } else {
        b->fd = f;
    }
    if (f != nullptr) {
        f->bk = b;
    }
    return true;
}

} // namespace

namespace ZrMspaceParts {

void InsertSmall(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    const unsigned index = SmallIndex(aSize);
    if (PushFree(aHeap, &aHeap->smallBins[index], aChunk)) {
        aHeap->smallMap |= IndexBit(index);
    }
}

bool UnlinkSmall(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    const unsigned index = SmallIndex(aSize);
    if (!UnlinkFree(aHeap, &aHeap->smallBins[index], aChunk)) {
        return false;
    }
    if (aHeap->smallBins[index] == nullptr) {
        aHeap->smallMap &= ~IndexBit(index);
    }
    return true;
}

void InsertLarge(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    const unsigned index = LargeIndex(aSize);
    if (PushFree(aHeap, &aHeap->largeBins[index], aChunk)) {
        aHeap->largeMap |= uint64_t(1) << index;
    }
}

bool UnlinkLarge(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    const unsigned index = LargeIndex(aSize);
    if (!UnlinkFree(aHeap, &aHeap->largeBins[index], aChunk)) {
        return false;
    }
    if (aHeap->largeBins[index] == nullptr) {
        aHeap->largeMap &= ~(uint64_t(1) << index);
    }
    return true;
}

} // namespace ZrMspaceParts

namespace {

// The designated victim: the remainder of the last split, used first for small requests. The remainder of a large
// request's split is one too, so that a block freed next to it joins it without a bin search.
void ReplaceDv(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    if (aHeap->dvSize != 0) {
        InsertChunk(aHeap, aHeap->dv, aHeap->dvSize);
    }
    aHeap->dvSize = aSize;
    aHeap->dv = aChunk;
}

// ---- allocation ---------------------------------------------------------------------------------------------------

// How many chunks of a large request's own bin are looked at for the best fit before a higher bin is taken.
constexpr int kLargeLooks = 4;

// Takes large-bin chunk aChunk out of its bin for a request of aSize, leaving aRest: too little stays with the
// block, else it becomes the designated victim.
void* CarveLargeChunk(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize, size_t aRest)
{
    if (!OkAddress(aHeap, aChunk)) {
        ResetOnCorruption(aHeap);
        return nullptr;
    }
    if (!UnlinkLarge(aHeap, aChunk, aSize + aRest)) {
        return nullptr;
    }
    if (aRest < kMinChunk) {
        SetInuseAndPinuse(aHeap, aChunk, aRest + aSize);
    } else {
        Chunk* rest = Plus(aChunk, aSize);
        SetSizeAndPinuseOfInuse(aHeap, aChunk, aSize);
        SetSizeAndPinuseOfFree(rest, aRest);
        ReplaceDv(aHeap, rest, aRest);
    }
    return ToMem(aChunk);
}

// A large request from the large bins: the best fit among the first chunks of its own bin, else the front chunk of
// the next bin that has any. Null when there is none, or when the designated victim fits better.
void* MallocLarge(ZrMspaceState* aHeap, size_t aSize)
{
    const unsigned index = LargeIndex(aSize);
    Chunk* best = nullptr;
    size_t rest = ~size_t(0);
    Chunk* c = aHeap->largeBins[index];
    for (int looks = 0; c != nullptr && looks < kLargeLooks; ++looks) {
        if (!OkAddress(aHeap, c)) {
            ResetOnCorruption(aHeap);
            return nullptr;
        }
        const size_t size = SizeOf(c);
        if (size >= aSize && size - aSize < rest) {
            best = c;
            rest = size - aSize;
            if (rest == 0) {
                break;
            }
        }
        c = c->fd;
    }
    if (best == nullptr) {
        const uint64_t higher = index + 1 < kLargeBins ? aHeap->largeMap & (~uint64_t(0) << (index + 1)) : 0;
        if (higher == 0) {
            return nullptr;
        }
        best = aHeap->largeBins[__builtin_ctzll(higher)];
        rest = SizeOf(best) - aSize;
    }
    if (rest >= aHeap->dvSize - aSize) {
        return nullptr; // the designated victim fits better
    }
    return CarveLargeChunk(aHeap, best, aSize, rest);
}

// A small request that no small bin and not the designated victim holds: the front chunk of the lowest large bin.
void* MallocSmallFromLarge(ZrMspaceState* aHeap, size_t aSize)
{
    Chunk* c = aHeap->largeBins[__builtin_ctzll(aHeap->largeMap)];
    return CarveLargeChunk(aHeap, c, aSize, SizeOf(c) - aSize);
}

void* MallocLocked(ZrMspaceState* aHeap, size_t aBytes, bool aMayMap = true)
{
    size_t nb;
    if (aBytes <= kMaxSmallRequest) {
        nb = RequestToSize(aBytes);
        unsigned index = SmallIndex(nb);
        uint32_t smallBits = aHeap->smallMap >> index;
        if ((smallBits & 3) != 0) {
            // An exact fit, or one size up that leaves too little to split.
            index += ~smallBits & 1;
            Chunk* p = aHeap->smallBins[index];
            if (!UnlinkSmall(aHeap, p, SmallIndexSize(index))) {
                return nullptr;
            }
            SetInuseAndPinuse(aHeap, p, SmallIndexSize(index));
            return ToMem(p);
        }
        if (nb > aHeap->dvSize) {
            if (smallBits != 0) {
                const uint32_t left = (smallBits << index) & LeftBits(IndexBit(index));
                const unsigned i = LowestBitIndex(left);
                Chunk* p = aHeap->smallBins[i];
                if (!UnlinkSmall(aHeap, p, SmallIndexSize(i))) {
                    return nullptr;
                }
                const size_t rsize = SmallIndexSize(i) - nb;
                if (rsize < kMinChunk) {
                    SetInuseAndPinuse(aHeap, p, SmallIndexSize(i));
                } else {
                    SetSizeAndPinuseOfInuse(aHeap, p, nb);
                    Chunk* r = Plus(p, nb);
                    SetSizeAndPinuseOfFree(r, rsize);
                    ReplaceDv(aHeap, r, rsize);
                }
                return ToMem(p);
            }
            if (aHeap->largeMap != 0) {
                if (void* mem = MallocSmallFromLarge(aHeap, nb)) {
                    return mem;
                }
            }
        }
    } else if (aBytes >= kRequestLimit) {
        return nullptr;
    } else {
        nb = PadRequest(aBytes);
        // Large requests go straight to the system while the heap has a top.
        if (aMayMap && nb >= ZrHeapParams().mmapThreshold && aHeap->topSize != 0) {
            if (void* mem = MmapAlloc(aHeap, nb)) {
                return mem;
            }
        }
        if (aHeap->largeMap != 0) {
            if (void* mem = MallocLarge(aHeap, nb)) {
                return mem;
            }
        }
    }
    if (nb <= aHeap->dvSize) {
        const size_t rsize = aHeap->dvSize - nb;
        Chunk* p = aHeap->dv;
        if (rsize >= kMinChunk) {
            Chunk* r = aHeap->dv = Plus(p, nb);
            aHeap->dvSize = rsize;
            SetSizeAndPinuseOfFree(r, rsize);
            SetSizeAndPinuseOfInuse(aHeap, p, nb);
        } else {
            const size_t whole = aHeap->dvSize;
            aHeap->dvSize = 0;
            aHeap->dv = nullptr;
            SetInuseAndPinuse(aHeap, p, whole);
        }
        return ToMem(p);
    }
    if (nb < aHeap->topSize) {
        const size_t rsize = aHeap->topSize -= nb;
        Chunk* p = aHeap->top;
        Chunk* r = aHeap->top = Plus(p, nb);
        SetHead(r, rsize | kPinuse);
        SetSizeAndPinuseOfInuse(aHeap, p, nb);
        return ToMem(p);
    }
    return SysAlloc(aHeap, nb, aMayMap);
}

// After a corruption reset the heap starts again from fresh memory, so the request is tried once more.
void* MallocOrRetry(ZrMspaceState* aHeap, size_t aBytes, bool aMayMap = true)
{
    void* mem = MallocLocked(aHeap, aBytes, aMayMap);
    if (mem == nullptr && aHeap->top == nullptr) {
        mem = MallocLocked(aHeap, aBytes, aMayMap);
    }
    return mem;
}

// Blocks of segments a corruption reset forgot are left alone.
bool InLostSegment(const ZrMspaceState* aHeap, const void* aAddress)
{
    for (const Segment* s = aHeap->lost; s != nullptr; s = s->next) {
        if (static_cast<const char*>(aAddress) >= s->base && static_cast<const char*>(aAddress) < s->base + s->size) {
            return true;
        }
    }
    return false;
}

void FreeLocked(ZrMspaceState* aHeap, void* aMem)
{
    Chunk* p = ToChunk(aMem);
    const size_t head = Head(p);
    if (aHeap->lost != nullptr && InLostSegment(aHeap, p)) {
        return;
    }
    if (!OkAddress(aHeap, p) || !HeadInUse(head)) {
        ZrMempoolReportDoubleFree(aMem);
        return;
    }
    size_t psize = head & ~kFlagBits;
    Chunk* next = Plus(p, psize);
    if ((head & kPinuse) == 0) {
        const size_t prevSize = Foot(p);
        if ((head & kInuseBits) == 0) {
            MmapFree(aHeap, p);
            return;
        }
        Chunk* prev = Minus(p, prevSize);
        if (!OkAddress(aHeap, prev)) {
            return;
        }
        // The freed chunk's head is now inside a free chunk: mark it free so a second free is seen.
        SetHead(p, kPinuse);
        psize += prevSize;
        p = prev;
        if (p != aHeap->dv) {
            if (!UnlinkChunk(aHeap, p, prevSize)) {
                return;
            }
        } else if ((Head(next) & kInuseBits) == kInuseBits) {
            aHeap->dvSize = psize;
            SetFreeWithPinuse(p, psize, next);
            return;
        }
    }
    if (!(p < next) || !Pinuse(next)) {
        return;
    }
    if (!Cinuse(next)) {
        if (next == aHeap->top) {
            const size_t tsize = aHeap->topSize += psize;
            aHeap->top = p;
            SetHead(p, tsize | kPinuse);
            if (p == aHeap->dv) {
                aHeap->dv = nullptr;
                aHeap->dvSize = 0;
            }
            if (tsize > aHeap->trimCheck) {
                SysTrim(aHeap, 0, false);
            }
            return;
        }
        if (next == aHeap->dv) {
            const size_t dsize = aHeap->dvSize += psize;
            aHeap->dv = p;
            SetSizeAndPinuseOfFree(p, dsize);
            return;
        }
        const size_t nsize = SizeOf(next);
        psize += nsize;
        if (!UnlinkChunk(aHeap, next, nsize)) {
            return;
        }
        SetSizeAndPinuseOfFree(p, psize);
        if (p == aHeap->dv) {
            aHeap->dvSize = psize;
            return;
        }
    } else {
        SetFreeWithPinuse(p, psize, next);
    }
    if (IsSmall(psize)) {
        InsertSmall(aHeap, p, psize);
    } else {
        InsertLarge(aHeap, p, psize);
        if (--aHeap->releaseChecks == 0) {
            ReleaseUnusedSegments(aHeap, false);
        }
    }
}

class HeapHold
{
public:
    explicit HeapHold(ZrMspaceState* aHeap) : m_pHeap(aHeap) { ZrSpinLockAcquire(&aHeap->lock); }
    ~HeapHold() { ZrSpinLockRelease(&m_pHeap->lock); }
    HeapHold(const HeapHold&) = delete;
    HeapHold& operator=(const HeapHold&) = delete;

private:
    ZrMspaceState* m_pHeap;
};

size_t RecordChunkSize()
{
    return PadRequest(sizeof(ZrMspaceState));
}

} // namespace

// ---- the library's parameters -----------------------------------------------------------------------------------

Params ZrHeap::g_heapParams;
std::atomic<bool> ZrHeap::g_heapParamsReady{false};

const Params& ZrHeap::ZrHeapParamsSlow()
{
    InitParams();
    return g_heapParams;
}

ZrSpinLock* ZrHeap::ZrHeapParamsLock()
{
    return &g_paramsLock;
}

uint32_t ZrHeap::ZrHeapCorruptionCount()
{
    return g_corruptions.load(std::memory_order_relaxed);
}

bool ZrHeap::ZrHeapSetParam(int aParameter, int aValue)
{
    InitParams();
    const size_t value = static_cast<size_t>(static_cast<unsigned>(aValue));
    ZrSpinLockHold hold(&g_paramsLock);
    switch (aParameter) {
    case ZR_MEMPOOL_OPT_TRIM_THRESHOLD:
        g_heapParams.trimThreshold = value;
        return true;
    case ZR_MEMPOOL_OPT_GRANULARITY:
        if (value >= g_heapParams.pageSize && (value & (value - 1)) == 0) {
            g_heapParams.granularity = value;
            return true;
        }
        return false;
    case ZR_MEMPOOL_OPT_MMAP_THRESHOLD:
        g_heapParams.mmapThreshold = value;
        return true;
    default:
        return false;
    }
}

bool ZrHeap::HeadPageHeld(const void* aMem)
{
    MEMORY_BASIC_INFORMATION info;
    return VirtualQuery(static_cast<const char*>(aMem) - kWord, &info, sizeof(info)) != 0 && info.State == MEM_COMMIT;
}

ZrMspaceState* ZrHeap::ZrMspaceOfBlock(const void* aMem, size_t* aUsable)
{
    if (aUsable != nullptr) {
        *aUsable = 0;
    }
    if (aMem == nullptr || (reinterpret_cast<uintptr_t>(aMem) & (kAlignment - 1)) != 0 || !HeadReadable(aMem)) {
        return nullptr;
    }
    const size_t head = BlockHead(aMem);
    if (!HeadInUse(head)) {
        return nullptr;
    }
    const Chunk* p = ToChunk(aMem);
    const size_t size = head & ~kFlagBits;
    const Chunk* next = Plus(p, size);
    if ((head & kInuseBits) != 0) {
        // Not mapped: the next chunk must know this one is in use, and a free chunk before must end here.
        if (!Pinuse(next)) {
            return nullptr;
        }
    }
    ZrMspaceState* heap = reinterpret_cast<ZrMspaceState*>(Foot(next) ^ ZrHeapParams().magic);
    if (!RegistryHas(heap) || heap->magic != ZrHeapParams().magic ||
        reinterpret_cast<const char*>(p) < heap->leastAddr) {
        return nullptr;
    }
    if ((head & kInuseBits) == kCinuse) {
        const Chunk* prev = Minus(p, Foot(p));
        if (Foot(p) > static_cast<size_t>(reinterpret_cast<const char*>(p) - heap->leastAddr) || Next(prev) != p) {
            return nullptr;
        }
    }
    if (aUsable != nullptr) {
        *aUsable = size - kOverhead;
    }
    return heap;
}

// ---- heap entries ---------------------------------------------------------------------------------------------------

ZrMspaceState* ZrMspaceCreate(size_t aCapacity)
{
    const Params& params = ZrHeapParams();
    const size_t recordSize = RecordChunkSize();
    if (aCapacity >= (size_t(1) << 32) - (recordSize + kTopFoot + params.pageSize)) {
        return nullptr;
    }
    const size_t want = aCapacity == 0 ? params.granularity : aCapacity + kTopFoot + recordSize;
    const size_t regionSize = AlignUp(want, params.granularity);
    char* base = SysMap(regionSize, false);
    if (base == nullptr) {
        return nullptr;
    }
    Chunk* recordChunk = reinterpret_cast<Chunk*>(base);
    ZrMspaceState* heap = static_cast<ZrMspaceState*>(ToMem(recordChunk));
    new (heap) ZrMspaceState{};
    heap->magic = params.magic;
    heap->leastAddr = base;
    heap->footprint = heap->maxFootprint = regionSize;
    heap->flags = params.defaultFlags;
    heap->trimCheck = params.trimThreshold;
    heap->releaseChecks = kReleaseCheckRate;
    InitBins(heap);
    SetHead(recordChunk, recordSize | kInuseBits);
    MarkInuseFoot(heap, recordChunk, recordSize);
    heap->segments = WriteFoot(heap, base, regionSize, nullptr, false);
    InitTop(heap, Plus(recordChunk, recordSize), regionSize - recordSize - kTopFoot);
    if (!RegistryAdd(heap)) {
        VirtualFree(base, 0, MEM_RELEASE);
        return nullptr;
    }
    return heap;
}

void ZrMspaceDestroy(ZrMspaceState* aHeap)
{
    if (aHeap == nullptr || aHeap->magic != ZrHeapParams().magic) {
        return;
    }
    RegistryRemove(aHeap);
    aHeap->magic = 0;
    for (MappedHeader* m = aHeap->mapped; m != nullptr;) {
        MappedHeader* next = m->next;
        SysUnmap(reinterpret_cast<char*>(m), m->mapSize);
        m = next;
    }
    // The first segment holds this record, so it goes last.
    char* ownBase = reinterpret_cast<char*>(ToChunk(aHeap));
    size_t ownSize = 0;
    for (Segment* list : {aHeap->segments, aHeap->lost}) {
        for (Segment* s = list; s != nullptr;) {
            Segment* next = s->next;
            if (s->base <= ownBase && ownBase < s->base + s->size) {
                ownBase = s->base;
                ownSize = s->size;
            } else {
                SysUnmap(s->base, s->size);
            }
            s = next;
        }
    }
    if (ownSize != 0) {
        SysUnmap(ownBase, ownSize);
    }
}

void ZrMspaceSetPool(ZrMspaceState* aHeap, ZrMempool* aPool)
{
    aHeap->pool = aPool;
}

ZrMempool* ZrMspacePool(const ZrMspaceState* aHeap)
{
    return aHeap->pool;
}

bool ZrMspaceMagicOk(const ZrMspaceState* aHeap)
{
    return aHeap != nullptr && aHeap->magic == ZrHeapParams().magic;
}

const char* ZrMspaceLeastAddress(const ZrMspaceState* aHeap)
{
    return aHeap->leastAddr;
}

void* ZrMspaceMalloc(ZrMspaceState* aHeap, size_t aBytes)
{
    if (!ZrMspaceMagicOk(aHeap)) {
        return nullptr;
    }
    HeapHold hold(aHeap);
    return MallocOrRetry(aHeap, aBytes);
}

void* ZrMspaceCalloc(ZrMspaceState* aHeap, size_t aBytes)
{
    void* mem = ZrMspaceMalloc(aHeap, aBytes);
    if (mem != nullptr && !IsMapped(ToChunk(mem))) {
        std::memset(mem, 0, aBytes);
    }
    return mem;
}

void* ZrMspaceMallocHeld(ZrMspaceState* aHeap, size_t aBytes)
{
    return ZrMspaceMagicOk(aHeap) ? MallocOrRetry(aHeap, aBytes) : nullptr;
}

void* ZrMspaceCallocHeld(ZrMspaceState* aHeap, size_t aBytes)
{
    void* mem = ZrMspaceMallocHeld(aHeap, aBytes);
    if (mem != nullptr && !IsMapped(ToChunk(mem))) {
        std::memset(mem, 0, aBytes);
    }
    return mem;
}

void ZrMspaceFree(ZrMspaceState* aHeap, void* aMem)
{
    if (aMem == nullptr || !ZrMspaceMagicOk(aHeap)) {
        return;
    }
    HeapHold hold(aHeap);
    FreeLocked(aHeap, aMem);
}

namespace {

void* Resize(ZrMspaceState* aHeap, void* aMem, size_t aBytes, bool aMayMove)
{
    if (aBytes >= kRequestLimit || !ZrMspaceMagicOk(aHeap)) {
        return nullptr;
    }
    Chunk* oldp = ToChunk(aMem);
    size_t oldSize = 0;
    size_t oldUsable = 0;
    Chunk* newp = nullptr;
    void* extra = nullptr;
    {
        HeapHold hold(aHeap);
        const size_t head = Head(oldp);
        oldSize = head & ~kFlagBits;
        Chunk* next = Plus(oldp, oldSize);
        if (!OkAddress(aHeap, oldp) || !HeadInUse(head) || (!IsMapped(oldp) && (!(oldp < next) || !Pinuse(next))) ||
            (aHeap->lost != nullptr && InLostSegment(aHeap, oldp))) {
            return nullptr;
        }
        oldUsable = oldSize - kOverhead;
        const size_t nb = RequestToSize(aBytes);
        if (IsMapped(oldp)) {
            newp = MmapResize(aHeap, oldp, nb);
        } else if (oldSize >= nb) {
            const size_t rsize = oldSize - nb;
            newp = oldp;
            if (rsize >= kMinChunk) {
                Chunk* rest = Plus(newp, nb);
                SetInuse(aHeap, newp, nb);
                SetInuse(aHeap, rest, rsize);
                extra = ToMem(rest);
            }
        } else if (next == aHeap->top && oldSize + aHeap->topSize > nb) {
            const size_t newTopSize = oldSize + aHeap->topSize - nb;
            Chunk* newTop = Plus(oldp, nb);
            SetInuse(aHeap, oldp, nb);
            SetHead(newTop, newTopSize | kPinuse);
            aHeap->top = newTop;
            aHeap->topSize = newTopSize;
            newp = oldp;
        }
        if (newp != nullptr && extra != nullptr) {
            FreeLocked(aHeap, extra);
        }
        if (newp != nullptr) {
            return ToMem(newp);
        }
        if (!aMayMove) {
            return nullptr;
        }
        void* moved = MallocOrRetry(aHeap, aBytes);
        if (moved != nullptr) {
            std::memcpy(moved, aMem, std::min(oldUsable, aBytes));
            FreeLocked(aHeap, aMem);
        }
        return moved;
    }
}

} // namespace

void* ZrMspaceRealloc(ZrMspaceState* aHeap, void* aMem, size_t aBytes)
{
    return aMem == nullptr ? ZrMspaceMalloc(aHeap, aBytes) : Resize(aHeap, aMem, aBytes, true);
}

void* ZrMspaceResizeInPlace(ZrMspaceState* aHeap, void* aMem, size_t aBytes)
{
    return Resize(aHeap, aMem, aBytes, false);
}

void* ZrMspaceMemalign(ZrMspaceState* aHeap, size_t aAlignment, size_t aBytes)
{
    if (aAlignment <= kAlignment) {
        return ZrMspaceMalloc(aHeap, aBytes);
    }
    if (aAlignment < kMinChunk) {
        aAlignment = kMinChunk;
    }
    if ((aAlignment & (aAlignment - 1)) != 0) {
        size_t a = kAlignment << 1;
        while (a < aAlignment) {
            a <<= 1;
        }
        aAlignment = a;
    }
    if (aBytes >= kRequestLimit - aAlignment || !ZrMspaceMagicOk(aHeap)) {
        return nullptr;
    }
    const size_t nb = RequestToSize(aBytes);
    HeapHold hold(aHeap);
    char* mem = static_cast<char*>(MallocOrRetry(aHeap, nb + aAlignment + kMinChunk - kOverhead));
    if (mem == nullptr) {
        return nullptr;
    }
    Chunk* p = ToChunk(mem);
    void* leader = nullptr;
    void* trailer = nullptr;
    if ((reinterpret_cast<size_t>(mem) % aAlignment) != 0) {
        // The aligned chunk starts far enough in for the part before it to be a chunk of its own.
        Chunk* br =
            ToChunk(reinterpret_cast<void*>((reinterpret_cast<size_t>(mem) + aAlignment - 1) & (0 - aAlignment)));
        Chunk* pos = static_cast<size_t>(reinterpret_cast<char*>(br) - reinterpret_cast<char*>(p)) >= kMinChunk
                         ? br
                         : Plus(br, aAlignment);
        const size_t leadSize = static_cast<size_t>(reinterpret_cast<char*>(pos) - reinterpret_cast<char*>(p));
        const size_t newSize = SizeOf(p) - leadSize;
        if (IsMapped(p)) {
            SetFoot(pos, Foot(p) + leadSize);
            SetHead(pos, newSize);
        } else {
            SetInuse(aHeap, pos, newSize);
            SetInuse(aHeap, p, leadSize);
            leader = ToMem(p);
        }
        p = pos;
    }
    if (!IsMapped(p)) {
        const size_t size = SizeOf(p);
        if (size > nb + kMinChunk) {
            Chunk* rest = Plus(p, nb);
            SetInuse(aHeap, p, nb);
            SetInuse(aHeap, rest, size - nb);
            trailer = ToMem(rest);
        }
    }
    if (leader != nullptr) {
        FreeLocked(aHeap, leader);
    }
    if (trailer != nullptr) {
        FreeLocked(aHeap, trailer);
    }
    return ToMem(p);
}

void* ZrMspaceRunHeld(ZrMspaceState* aHeap, size_t aUsable, size_t aCount)
{
    const size_t piece = aUsable + kOverhead;
    if (!ZrMspaceMagicOk(aHeap) || aCount == 0 || aUsable % kAlignment != 0 || aUsable < kMinChunk - kOverhead ||
        piece * aCount > (size_t(1) << 16)) {
        return nullptr;
    }
    const size_t total = piece * aCount;
    // Room to move the run's start up to the next line, leaving a chunk of its own before it, and a chunk after it.
    constexpr size_t kLead = ZrMspaceRunAlignment + kMinChunk;
    char* mem = static_cast<char*>(MallocOrRetry(aHeap, total + kLead + kMinChunk - kOverhead, false));
    if (mem == nullptr) {
        return nullptr;
    }
    Chunk* p = ToChunk(mem);
    const size_t size = SizeOf(p);
    const bool prevInuse = Pinuse(p);
    char* first = reinterpret_cast<char*>(AlignUp(reinterpret_cast<size_t>(mem), ZrMspaceRunAlignment));
    if (first != mem && static_cast<size_t>(first - mem) < kMinChunk) {
        first += ZrMspaceRunAlignment;
    }
    Chunk* run = ToChunk(first);
    const size_t lead = static_cast<size_t>(first - mem);
    const size_t rest = size - lead - total;
    Chunk* tail = Plus(run, total);
    if (lead != 0) {
        SetInuse(aHeap, p, lead);
    }
    for (size_t i = 0; i < aCount; ++i) {
        SetSizeAndPinuseOfInuse(aHeap, Plus(run, i * piece), piece);
    }
    SetSizeAndPinuseOfInuse(aHeap, tail, rest);
    if (lead != 0) {
        FreeLocked(aHeap, ToMem(p));
    } else if (!prevInuse) {
        SetHead(run, Head(run) & ~kPinuse); // the chunk before is free
    }
    FreeLocked(aHeap, ToMem(tail));
    return first;
}

void** ZrMspaceIndependent(ZrMspaceState* aHeap, size_t aCount, const size_t* aSizes, size_t aElementSize, bool aClear,
                           void** aChunks)
{
    if (!ZrMspaceMagicOk(aHeap)) {
        return nullptr;
    }
    if (aCount == 0) {
        return aChunks != nullptr ? aChunks : static_cast<void**>(ZrMspaceMalloc(aHeap, 0));
    }
    size_t arraySize = 0;
    if (aChunks == nullptr) {
        if (aCount > kRequestLimit / sizeof(void*)) {
            return nullptr;
        }
        arraySize = RequestToSize(aCount * sizeof(void*));
    }
    size_t contents = 0;
    if (aSizes == nullptr) {
        contents = RequestToSize(aElementSize) * aCount;
        if (contents / aCount != RequestToSize(aElementSize) || contents >= kRequestLimit) {
            return nullptr;
        }
    } else {
        for (size_t i = 0; i < aCount; ++i) {
            contents += RequestToSize(aSizes[i]);
            if (contents >= kRequestLimit) {
                return nullptr;
            }
        }
    }
    const size_t total = contents + arraySize;
    if (total >= kRequestLimit) {
        return nullptr;
    }
    HeapHold hold(aHeap);
    // One chunk, never mapped directly, so that its pieces can be freed one by one.
    void* mem = MallocOrRetry(aHeap, total - kOverhead, false);
    if (mem == nullptr) {
        return nullptr;
    }
    Chunk* p = ToChunk(mem);
    size_t remaining = SizeOf(p);
    void** marray = aChunks;
    if (marray == nullptr) {
        Chunk* arrayChunk = Plus(p, contents);
        const size_t arrayChunkSize = remaining - contents;
        marray = static_cast<void**>(ToMem(arrayChunk));
        SetSizeAndPinuseOfInuse(aHeap, arrayChunk, arrayChunkSize);
        remaining = contents;
    }
    for (size_t i = 0;; ++i) {
        marray[i] = ToMem(p);
        if (i != aCount - 1) {
            const size_t size = aSizes != nullptr ? RequestToSize(aSizes[i]) : RequestToSize(aElementSize);
            remaining -= size;
            SetSizeAndPinuseOfInuse(aHeap, p, size);
            p = Plus(p, size);
        } else {
            SetSizeAndPinuseOfInuse(aHeap, p, remaining);
            break;
        }
    }
    if (aClear) {
        for (size_t i = 0; i < aCount; ++i) {
            std::memset(marray[i], 0, SizeOf(ToChunk(marray[i])) - kOverhead);
        }
    }
    return marray;
}

bool ZrMspaceTrim(ZrMspaceState* aHeap, size_t aPad)
{
    if (!ZrMspaceMagicOk(aHeap)) {
        return false;
    }
    HeapHold hold(aHeap);
    return SysTrim(aHeap, aPad, true);
}

size_t ZrMspaceFootprint(const ZrMspaceState* aHeap)
{
    return aHeap->footprint;
}

size_t ZrMspaceMaxFootprint(const ZrMspaceState* aHeap)
{
    return aHeap->maxFootprint;
}

void ZrMspaceUsage(ZrMspaceState* aHeap, ZrMempoolUsage* aUsage)
{
    std::memset(aUsage, 0, sizeof(*aUsage));
    if (!ZrMspaceMagicOk(aHeap)) {
        return;
    }
    HeapHold hold(aHeap);
    size_t chunks = 1;
    size_t mfree = 0;
    size_t sum = 0;
    if (aHeap->top != nullptr) {
        mfree = aHeap->topSize + kTopFoot;
        sum = mfree;
        for (Segment* s = aHeap->segments; s != nullptr; s = s->next) {
            Chunk* q = reinterpret_cast<Chunk*>(s->base);
            char* end = SegmentFoot(s);
            while (reinterpret_cast<char*>(q) < end && q != aHeap->top) {
                const size_t size = SizeOf(q);
                if (size == 0) {
                    break;
                }
                sum += size;
                if (!Cinuse(q)) {
                    mfree += size;
                    ++chunks;
                }
                q = Plus(q, size);
            }
        }
    }
    aUsage->arena = static_cast<uint32_t>(sum);
    aUsage->ordblks = static_cast<uint32_t>(chunks);
    aUsage->hblkhd = static_cast<uint32_t>(aHeap->footprint - sum);
    aUsage->usmblks = static_cast<uint32_t>(aHeap->maxFootprint);
    aUsage->uordblks = static_cast<uint32_t>(aHeap->footprint - mfree);
    aUsage->fordblks = static_cast<uint32_t>(mfree);
    aUsage->keepcost = static_cast<uint32_t>(aHeap->topSize);
}

size_t ZrMspaceInUse(ZrMspaceState* aHeap)
{
    ZrMempoolUsage usage;
    ZrMspaceUsage(aHeap, &usage);
    return usage.uordblks;
}

void ZrMspaceCorruptForTesting(ZrMspaceState* aHeap, size_t aBytes)
{
    HeapHold hold(aHeap);
    // Frees two separate chunks into one bin, then points the bin's front below the heap.
    void* a = MallocLocked(aHeap, aBytes);
    void* keep = MallocLocked(aHeap, aBytes);
    void* b = MallocLocked(aHeap, aBytes);
    void* keep2 = MallocLocked(aHeap, aBytes);
    (void)keep;
    (void)keep2;
    FreeLocked(aHeap, a);
    FreeLocked(aHeap, b);
    Chunk* chunk = ToChunk(b);
    chunk->fd = reinterpret_cast<Chunk*>(aHeap->leastAddr - 4096);
}
