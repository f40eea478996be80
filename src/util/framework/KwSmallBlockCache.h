#pragma once
// Storage of the small heap objects of the message path (duplicated message blocks, small data blocks), kept per
// thread after its release for the next object of its size class.
//
// Every unit that passes the session layer makes and frees a few of them: the data block of its header, the
// duplicates that share its payload. The heap's own path costs several times a thread's list. Requests of 1 to
// kMaxBytes bytes get a class of kStep-byte steps; at most kKeptPerClass are kept per class and thread, and what a
// thread keeps goes back to the heap when the thread ends. Storage released on another thread than the one that
// took it joins the releasing thread's list. Under the address sanitizer nothing is kept, so a use after release is
// still reported.
#include <cstddef>

#include "KwFrameworkExport.h"

class KW_FRAMEWORK_EXPORT CKwSmallBlockCache
{
public:
    static constexpr size_t kStep = 64;
    static constexpr size_t kMaxBytes = 256;
    static constexpr size_t kKeptPerClass = 64;

    // Storage for aBytes bytes; NULL when the heap has none. Nothing is thrown.
    static void* Allocate(size_t aBytes) noexcept;
    // Gives back what Allocate returned for the same aBytes.
    static void Release(void* aMemory, size_t aBytes) noexcept;
};
