#include <algorithm>

#include "KwPlatformVirtualMemory.h"
#include "ZrMspaceParts.h"

// The heaps' system memory, segments, directly mapped chunks, growing and shrinking.
namespace ZrMspaceParts {

// ---- system memory ------------------------------------------------------------------------------------------------

char* SysMap(size_t aSize, bool aTopDown, char* aAt)
{
    const DWORD type = MEM_RESERVE | MEM_COMMIT | (aTopDown ? MEM_TOP_DOWN : 0);
    return static_cast<char*>(VirtualAlloc(aAt, aSize, type, PAGE_READWRITE));
}

// Releases [aBase, aBase + aSize) only when it is made of whole system regions; all or nothing.
bool SysUnmap(char* aBase, size_t aSize)
{
    for (int pass = 0; pass < 2; ++pass) {
        char* at = aBase;
        size_t left = aSize;
        while (left != 0) {
            MEMORY_BASIC_INFORMATION info;
            if (VirtualQuery(at, &info, sizeof(info)) == 0 || info.State != MEM_COMMIT || info.BaseAddress != at ||
                info.AllocationBase != at || info.RegionSize > left) {
                return false;
            }
            const size_t region = info.RegionSize;
            if (pass == 1) {
                VirtualFree(at, 0, MEM_RELEASE);
            }
            at += region;
            left -= region;
        }
    }
    return true;
}

// ---- segments -----------------------------------------------------------------------------------------------------

// Writes the foot of a segment and its record there; returns the record.
Segment* WriteFoot(ZrMspaceState* aHeap, char* aBase, size_t aSize, Segment* aNext, bool aPrevInuse)
{
    Chunk* foot = reinterpret_cast<Chunk*>(aBase + aSize - kTopFoot);
    SetHead(foot, kSegmentChunk | kCinuse | (aPrevInuse ? kPinuse : 0));
    Segment* record = static_cast<Segment*>(ToMem(foot));
    record->base = aBase;
    record->size = aSize;
    record->next = aNext;
    record->flags = kUseMmap;
    Chunk* fence = Plus(foot, kSegmentChunk);
    MarkInuseFoot(aHeap, foot, kSegmentChunk);
    SetHead(fence, kFencepostHead);
    SetHead(Plus(fence, kWord), 0);
    return record;
}

Segment* SegmentHolding(ZrMspaceState* aHeap, const void* aAddress)
{
    for (Segment* s = aHeap->segments; s != nullptr; s = s->next) {
        if (static_cast<const char*>(aAddress) >= s->base && static_cast<const char*>(aAddress) < s->base + s->size) {
            return s;
        }
    }
    return nullptr;
}

// Replaces the list entry that points at aOld by aNew.
void Relink(ZrMspaceState* aHeap, Segment* aOld, Segment* aNew)
{
    for (Segment** at = &aHeap->segments; *at != nullptr; at = &(*at)->next) {
        if (*at == aOld) {
            *at = aNew;
            return;
        }
    }
}

void InitTop(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    aHeap->top = aChunk;
    aHeap->topSize = aSize;
    SetHead(aChunk, aSize | kPinuse);
}

void NoteFootprint(ZrMspaceState* aHeap, size_t aAdded)
{
    aHeap->footprint += aAdded;
    if (aHeap->footprint > aHeap->maxFootprint) {
        aHeap->maxFootprint = aHeap->footprint;
    }
}

// ---- directly mapped chunks ---------------------------------------------------------------------------------------

void* MmapAlloc(ZrMspaceState* aHeap, size_t aSize)
{
    const Params& params = ZrHeapParams();
    const size_t mapSize = AlignUp(aSize + kMappedOffset + kMmapFootPad, params.granularity);
    if (mapSize <= aSize) {
        return nullptr;
    }
    char* base = SysMap(mapSize, true);
    if (base == nullptr) {
        return nullptr;
    }
    MappedHeader* header = reinterpret_cast<MappedHeader*>(base);
    header->mapSize = mapSize;
    header->prev = nullptr;
    header->next = aHeap->mapped;
    if (aHeap->mapped != nullptr) {
        aHeap->mapped->prev = header;
    }
    aHeap->mapped = header;
    Chunk* p = reinterpret_cast<Chunk*>(base + kMappedOffset);
    const size_t size = mapSize - kMappedOffset - kMmapFootPad;
    SetFoot(p, kMappedOffset);
    SetHead(p, size);
    MarkInuseFoot(aHeap, p, size);
    SetHead(Plus(p, size), kFencepostHead);
    SetHead(Plus(p, size + kWord), 0);
    if (aHeap->leastAddr == nullptr || base < aHeap->leastAddr) {
        aHeap->leastAddr = base;
    }
    NoteFootprint(aHeap, mapSize);
    return ToMem(p);
}

void MmapFree(ZrMspaceState* aHeap, Chunk* aChunk)
{
    char* base = reinterpret_cast<char*>(aChunk) - Foot(aChunk);
    MappedHeader* header = reinterpret_cast<MappedHeader*>(base);
    const size_t mapSize = header->mapSize;
    if (header->prev != nullptr) {
        header->prev->next = header->next;
    } else {
        aHeap->mapped = header->next;
    }
    if (header->next != nullptr) {
        header->next->prev = header->prev;
    }
    if (SysUnmap(base, mapSize)) {
        aHeap->footprint -= mapSize;
    }
}

// In place when the new size still fills the mapping well enough; otherwise the caller moves the block.
Chunk* MmapResize(ZrMspaceState* aHeap, Chunk* aChunk, size_t aSize)
{
    (void)aHeap;
    const size_t oldSize = SizeOf(aChunk);
    if (IsSmall(aSize)) {
        return nullptr;
    }
    if (oldSize >= aSize + kWord && (oldSize - aSize) <= (ZrHeapParams().granularity << 1)) {
        return aChunk;
    }
    return nullptr;
}

// ---- growing and shrinking ----------------------------------------------------------------------------------------

// Carves aSize from the front of a new region that directly precedes segment aSegment (whose old base is aOldBase),
// merging what is left with the segment's first chunk.
void* PrependAlloc(ZrMspaceState* aHeap, char* aNewBase, char* aOldBase, size_t aSize)
{
    Chunk* p = reinterpret_cast<Chunk*>(aNewBase);
    Chunk* oldFirst = reinterpret_cast<Chunk*>(aOldBase);
    size_t rest = static_cast<size_t>(aOldBase - aNewBase) - aSize;
    Chunk* q = Plus(p, aSize);
    SetSizeAndPinuseOfInuse(aHeap, p, aSize);
    if (oldFirst == aHeap->top) {
        aHeap->topSize += rest;
        InitTop(aHeap, q, aHeap->topSize);
    } else if (oldFirst == aHeap->dv) {
        aHeap->dvSize += rest;
        aHeap->dv = q;
        SetSizeAndPinuseOfFree(q, aHeap->dvSize);
    } else {
        if (!Cinuse(oldFirst)) {
            const size_t size = SizeOf(oldFirst);
            if (!UnlinkChunk(aHeap, oldFirst, size)) {
                return nullptr;
            }
            rest += size;
            oldFirst = Plus(oldFirst, size);
        }
        SetFreeWithPinuse(q, rest, oldFirst);
        InsertChunk(aHeap, q, rest);
    }
    return ToMem(p);
}

// A region that joins no segment: the old top becomes an ordinary free chunk and the region becomes the top.
void AddSegment(ZrMspaceState* aHeap, char* aBase, size_t aSize)
{
    if (aHeap->top != nullptr) {
        Chunk* oldTop = aHeap->top;
        const size_t size = aHeap->topSize;
        aHeap->top = nullptr;
        aHeap->topSize = 0;
        if (size >= kMinChunk) {
            SetFreeWithPinuse(oldTop, size, Plus(oldTop, size));
            InsertChunk(aHeap, oldTop, size);
        } else {
            SetInuseAndPinuse(aHeap, oldTop, size); // too small to keep; stays in use
        }
    }
    aHeap->segments = WriteFoot(aHeap, aBase, aSize, aHeap->segments, false);
    InitTop(aHeap, reinterpret_cast<Chunk*>(aBase), aSize - kTopFoot);
}

// A region that joins no segment while the heap has a top: a segment of its own whose memory past the request
// becomes a free chunk, the top staying where it is. Were the region to become the top, a workload that fills it
// and empties it again would leave the top past the trim threshold each time, and the region would go back to the
// system and be mapped again on every swing.
void* SideAlloc(ZrMspaceState* aHeap, char* aBase, size_t aRegionSize, size_t aSize)
{
    aHeap->segments = WriteFoot(aHeap, aBase, aRegionSize, aHeap->segments, false);
    Chunk* p = reinterpret_cast<Chunk*>(aBase);
    const size_t span = aRegionSize - kTopFoot;
    const size_t rest = span - aSize;
    if (rest < kMinChunk) {
        SetInuseAndPinuse(aHeap, p, span);
    } else {
        SetSizeAndPinuseOfInuse(aHeap, p, aSize);
        Chunk* r = Plus(p, aSize);
        SetSizeAndPinuseOfFree(r, rest);
        InsertChunk(aHeap, r, rest);
    }
    return ToMem(p);
}

void* SysAlloc(ZrMspaceState* aHeap, size_t aSize, bool aMayMap)
{
    const Params& params = ZrHeapParams();
    if (aMayMap && aSize >= params.mmapThreshold && aHeap->topSize != 0) {
        if (void* mem = MmapAlloc(aHeap, aSize)) {
            return mem;
        }
    }
    const size_t regionSize = AlignUp(aSize + kTopFoot + kAlignment, params.granularity);
    if (regionSize <= aSize) {
        return nullptr;
    }
    // Asked for right after the top's segment first, so that the top grows upwards and a trim can give back the
    // regions at its end; anywhere else when that space is taken.
    char* base = nullptr;
    if (aHeap->top != nullptr) {
        if (Segment* s = SegmentHolding(aHeap, aHeap->top)) {
            base = SysMap(regionSize, false, s->base + s->size);
        }
    }
    if (base == nullptr) {
        base = SysMap(regionSize, false);
    }
    if (base == nullptr) {
        return nullptr;
    }
    NoteFootprint(aHeap, regionSize);
    if (aHeap->leastAddr == nullptr || base < aHeap->leastAddr) {
        aHeap->leastAddr = base;
    }
    if (aHeap->top == nullptr) {
        AddSegment(aHeap, base, regionSize);
    } else {
        Segment* before = nullptr;
        for (Segment* s = aHeap->segments; s != nullptr; s = s->next) {
            if (s->base + s->size == base) {
                before = s;
                break;
            }
        }
        if (before != nullptr && reinterpret_cast<char*>(aHeap->top) >= before->base &&
            reinterpret_cast<char*>(aHeap->top) < before->base + before->size) {
            // Follows the top's segment: the old foot and the region join the top.
            Segment* moved = WriteFoot(aHeap, before->base, before->size + regionSize, before->next, false);
            Relink(aHeap, before, moved);
            InitTop(aHeap, aHeap->top, aHeap->topSize + regionSize);
        } else {
            Segment* after = nullptr;
            for (Segment* s = aHeap->segments; s != nullptr; s = s->next) {
                if (s->base == base + regionSize) {
                    after = s;
                    break;
                }
            }
            if (after != nullptr) {
                char* oldBase = after->base;
                after->base = base;
                after->size += regionSize;
                return PrependAlloc(aHeap, base, oldBase, aSize);
            }
            return SideAlloc(aHeap, base, regionSize, aSize);
        }
    }
    if (aSize < aHeap->topSize) {
        const size_t rest = aHeap->topSize -= aSize;
        Chunk* p = aHeap->top;
        Chunk* r = aHeap->top = Plus(p, aSize);
        SetHead(r, rest | kPinuse);
        SetSizeAndPinuseOfInuse(aHeap, p, aSize);
        return ToMem(p);
    }
    return nullptr;
}

// Regions that joined a segment at its front (the system hands out new regions below the old ones) go back once
// the free chunk that starts the segment covers them whole. Returns the bytes released.
size_t ReleaseFront(ZrMspaceState* aHeap, Segment* aSegment)
{
    Chunk* first = reinterpret_cast<Chunk*>(aSegment->base);
    if (Cinuse(first)) {
        return 0;
    }
    const bool isTop = first == aHeap->top;
    const bool isDv = first == aHeap->dv;
    const size_t size = isTop ? aHeap->topSize : SizeOf(first);
    size_t take = 0;
    char* at = aSegment->base;
    for (;;) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(at, &info, sizeof(info)) == 0 || info.State != MEM_COMMIT || info.AllocationBase != at) {
            break;
        }
        const size_t region = info.RegionSize;
        // The chunk may go whole, unless it is the top, which keeps a minimum chunk.
        const bool fits =
            isTop ? take + region + kMinChunk <= size : (take + region == size || take + region + kMinChunk <= size);
        if (!fits) {
            break;
        }
        take += region;
        at += region;
        if (take == size) {
            break;
        }
    }
    if (take == 0 || take >= aSegment->size) {
        return 0;
    }
    if (!isTop && !isDv && !UnlinkChunk(aHeap, first, size)) {
        return 0;
    }
    if (!SysUnmap(aSegment->base, take)) {
        if (!isTop && !isDv) {
            InsertChunk(aHeap, first, size);
        }
        return 0;
    }
    aSegment->base = at;
    aSegment->size -= take;
    aHeap->footprint -= take;
    Chunk* rest = reinterpret_cast<Chunk*>(at);
    const size_t restSize = size - take;
    if (isTop) {
        InitTop(aHeap, rest, restSize);
    } else if (restSize == 0) {
        if (isDv) {
            aHeap->dv = nullptr;
            aHeap->dvSize = 0;
        }
        SetHead(rest, Head(rest) | kPinuse); // now the segment's first chunk
    } else if (isDv) {
        aHeap->dv = rest;
        aHeap->dvSize = restSize;
        SetSizeAndPinuseOfFree(rest, restSize);
    } else {
        SetSizeAndPinuseOfFree(rest, restSize);
        InsertChunk(aHeap, rest, restSize);
    }
    return take;
}

// Gives back segments that have become wholly free (never the top's, never the first one, which holds the
// heap's record), and with aFronts the free regions at the front of the others. Returns the bytes released.
// The fronts go back only when asked for: the scans that frees start would give them back and map them again
// each time a workload's use swings by a region.
size_t ReleaseUnusedSegments(ZrMspaceState* aHeap, bool aFronts)
{
    size_t released = 0;
    size_t count = 0;
    Segment** link = &aHeap->segments;
    while (*link != nullptr) {
        Segment* s = *link;
        ++count;
        Chunk* first = reinterpret_cast<Chunk*>(s->base);
        const size_t span = s->size - kTopFoot;
        const bool holdsTop =
            reinterpret_cast<char*>(aHeap->top) >= s->base && reinterpret_cast<char*>(aHeap->top) < s->base + s->size;
        if (!holdsTop && !Cinuse(first) && SizeOf(first) == span) {
            char* base = s->base;
            const size_t size = s->size;
            Segment* next = s->next;
            bool unlinked = true;
            if (first == aHeap->dv) {
                aHeap->dv = nullptr;
                aHeap->dvSize = 0;
            } else {
                unlinked = UnlinkChunk(aHeap, first, span);
            }
            if (!unlinked || aHeap->segments == nullptr) {
                return released; // corruption reset
            }
            if (SysUnmap(base, size)) {
                released += size;
                aHeap->footprint -= size;
                *link = next;
                continue;
            }
            InsertChunk(aHeap, first, span); // not whole regions: keep it
        }
        if (aFronts) {
            released += ReleaseFront(aHeap, s);
        }
        if (aHeap->segments == nullptr) {
            return released; // corruption reset
        }
        link = &s->next;
    }
    aHeap->releaseChecks = std::max<size_t>(count, kReleaseCheckRate);
    return released;
}

// Gives back the whole system regions at the end of the top's segment that lie inside the top chunk beyond aPad.
size_t ReleaseTail(ZrMspaceState* aHeap, size_t aPad)
{
    Segment* s = SegmentHolding(aHeap, aHeap->top);
    if (s == nullptr) {
        return 0;
    }
    char* topStart = reinterpret_cast<char*>(aHeap->top);
    char* end = s->base + s->size;
    const size_t keep = aPad + kTopFoot + kMinChunk;
    // As many granularity units as the top holds beyond the pad, less one, so that the top keeps up to a unit and
    // the next growth needs no new region.
    const size_t unit = ZrHeapParams().granularity;
    const size_t beyond = aHeap->topSize + kTopFoot > keep ? aHeap->topSize + kTopFoot - keep : 0;
    const size_t extra = beyond >= unit ? ((beyond + unit - 1) / unit - 1) * unit : 0;
    char* cut = end;
    for (;;) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(cut - 1, &info, sizeof(info)) == 0 || info.State != MEM_COMMIT) {
            break;
        }
        char* regionBase = static_cast<char*>(info.AllocationBase);
        if (regionBase + info.RegionSize != cut || regionBase < topStart ||
            static_cast<size_t>(regionBase - topStart) < keep || static_cast<size_t>(end - regionBase) > extra) {
            break;
        }
        cut = regionBase;
    }
    const size_t release = static_cast<size_t>(end - cut);
    // The record lies in the foot, inside what goes back: keep a copy first. The foot moves down with it.
    const Segment copy = *s;
    if (release == 0 || !SysUnmap(cut, release)) {
        return 0;
    }
    Segment* moved = WriteFoot(aHeap, copy.base, copy.size - release, copy.next, false);
    Relink(aHeap, s, moved);
    aHeap->footprint -= release;
    InitTop(aHeap, aHeap->top, aHeap->topSize - release);
    return release;
}

bool SysTrim(ZrMspaceState* aHeap, size_t aPad, bool aFronts)
{
    size_t released = 0;
    if (aPad < kRequestLimit && aHeap->top != nullptr) {
        if (aHeap->topSize > aPad + kTopFoot) {
            released = ReleaseTail(aHeap, aPad);
        }
        released += ReleaseUnusedSegments(aHeap, aFronts);
        if (released == 0 && aHeap->topSize > aHeap->trimCheck) {
            aHeap->trimCheck = ~size_t(0);
        }
    }
    return released != 0;
}

} // namespace ZrMspaceParts
