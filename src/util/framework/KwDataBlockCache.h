#pragma once
// Storage of the large data blocks, kept after a block's last release for the next block of its size class.
//
// Large copies that one thread makes and another frees (a send or a received chunk crossing a thread proxy) would
// otherwise go back to the heap one by one: the C library then gives the top of the heap back to the system after
// each big free, and the next block faults every page in again and clears it. Kept storage is still warm.
//
// Requests from kMinCached + 1 to kMaxCached bytes get a size class of four steps per power of two (at most a
// quarter more than asked); smaller and larger ones go straight to the heap. At most kKeptBudget bytes are kept in
// all; a release beyond that frees. Every call may come from any thread.
#include <cstddef>

#include "KwFrameworkExport.h"

class KW_FRAMEWORK_EXPORT CKwDataBlockCache
{
public:
    static constexpr size_t kMinCached = 32 * 1024;
    static constexpr size_t kMaxCached = 512 * 1024;
    static constexpr size_t kKeptBudget = 8 * 1024 * 1024;

    // Storage of GetCapacity(aBytes) bytes, kept storage of its class when there is some; NULL when the heap has
    // none. Nothing is thrown.
    static void* Allocate(size_t aBytes) noexcept;
    // Gives back what Allocate returned for the same aBytes.
    static void Release(void* aMemory, size_t aBytes) noexcept;

    // The storage a request of aBytes gets: aBytes itself outside the cached range.
    static size_t GetCapacity(size_t aBytes) noexcept;
    // Bytes kept now, over every class.
    static size_t GetKeptBytes() noexcept;
};
