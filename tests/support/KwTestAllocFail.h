#pragma once
// Allocation failure on demand: while a CKwTestAllocFail lives, the chosen allocation of the calling thread
// fails (a nothrow new returns NULL, a plain new throws std::bad_alloc); the ones before it and after it
// succeed. It works by replacing the global operator new and delete of the test program (they then go to
// malloc and free), which reaches the libraries the program loads.
//
// Include this header in every file that arms a failure; in exactly one source file of the program define
// KW_TEST_ALLOC_FAIL_DEFINE before including it, so that the replacement operators are defined once.
#include <cstddef>
#include <cstdlib>
#include <new>

// Allocations of this thread that succeed before the one that fails; -1 when none is to fail.
inline thread_local long t_nKwTestAllocSkip = -1;
inline thread_local bool t_bKwTestAllocFired = false;

// True when this allocation is the one to fail.
inline bool KwTestAllocShouldFail()
{
    if (t_nKwTestAllocSkip < 0) {
        return false;
    }
    if (t_nKwTestAllocSkip-- == 0) {
        t_bKwTestAllocFired = true;
        return true;
    }
    return false;
}

class CKwTestAllocFail
{
public:
    // The allocation after aSkip successful ones fails.
    explicit CKwTestAllocFail(long aSkip = 0)
    {
        t_bKwTestAllocFired = false;
        t_nKwTestAllocSkip = aSkip;
    }
    ~CKwTestAllocFail() { t_nKwTestAllocSkip = -1; }
    CKwTestAllocFail(const CKwTestAllocFail&) = delete;
    CKwTestAllocFail& operator=(const CKwTestAllocFail&) = delete;

    // Whether the failure happened.
    bool Fired() const { return t_bKwTestAllocFired; }
};

#ifdef KW_TEST_ALLOC_FAIL_DEFINE
// g++ sees these deletes inlined after the replaced new and takes free() for a mismatch; they are a matched pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t aSize)
{
    void* p = KwTestAllocShouldFail() ? nullptr : std::malloc(aSize ? aSize : 1);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}
void* operator new[](std::size_t aSize)
{
    return operator new(aSize);
}
void* operator new(std::size_t aSize, const std::nothrow_t&) noexcept
{
    return KwTestAllocShouldFail() ? nullptr : std::malloc(aSize ? aSize : 1);
}
void* operator new[](std::size_t aSize, const std::nothrow_t& aTag) noexcept
{
    return operator new(aSize, aTag);
}
void operator delete(void* aPtr) noexcept
{
    std::free(aPtr);
}
void operator delete[](void* aPtr) noexcept
{
    std::free(aPtr);
}
void operator delete(void* aPtr, std::size_t) noexcept
{
    std::free(aPtr);
}
void operator delete[](void* aPtr, std::size_t) noexcept
{
    std::free(aPtr);
}
void operator delete(void* aPtr, const std::nothrow_t&) noexcept
{
    std::free(aPtr);
}
void operator delete[](void* aPtr, const std::nothrow_t&) noexcept
{
    std::free(aPtr);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif
