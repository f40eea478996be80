#include "KwSmallBlockCache.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define KW_SMALL_BLOCK_CACHE_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KW_SMALL_BLOCK_CACHE_OFF 1
#endif
#endif

#ifndef KW_SMALL_BLOCK_CACHE_OFF
namespace {

constexpr size_t kClassCount = CKwSmallBlockCache::kMaxBytes / CKwSmallBlockCache::kStep;
static_assert(kClassCount * CKwSmallBlockCache::kStep == CKwSmallBlockCache::kMaxBytes);

struct CFreeNode
{
    CFreeNode* m_pNext;
};

// Trivial and constant-initialised, so it is usable up to the thread's last moment, after the drain below.
struct CThreadLists
{
    CFreeNode* m_pHeads[kClassCount];
    unsigned m_nCounts[kClassCount];
    bool m_bArmed;
    bool m_bClosed;
};

// Initial-exec: a plain %fs-relative access instead of a resolver call on every allocation. The library is a
// load-time dependency of every program that uses it; its few bytes also fit the loader's reserve for later loads.
__attribute__((tls_model("initial-exec"))) thread_local CThreadLists t_Lists = {};

// Gives a thread's kept storage back when the thread ends; what is released after that goes to the heap.
struct CThreadDrain
{
    bool m_bArmed = false;
    ~CThreadDrain()
    {
        CThreadLists& lists = t_Lists;
        lists.m_bClosed = true;
        for (size_t i = 0; i < kClassCount; ++i) {
            while (CFreeNode* pNode = lists.m_pHeads[i]) {
                lists.m_pHeads[i] = pNode->m_pNext;
                ::operator delete(pNode);
            }
            lists.m_nCounts[i] = 0;
        }
    }
};

thread_local CThreadDrain t_Drain;

// 1 to kMaxBytes: the class; anything else (0 included) wraps past the classes.
size_t ClassOf(size_t aBytes)
{
    return (aBytes - 1) / CKwSmallBlockCache::kStep;
}

} // namespace
#endif

void* CKwSmallBlockCache::Allocate(size_t aBytes) noexcept
{
#ifndef KW_SMALL_BLOCK_CACHE_OFF
    const size_t index = ClassOf(aBytes);
    if (index < kClassCount) {
        CThreadLists& lists = t_Lists;
        if (CFreeNode* pNode = lists.m_pHeads[index]) {
            lists.m_pHeads[index] = pNode->m_pNext;
            --lists.m_nCounts[index];
            return pNode;
        }
        return ::operator new((index + 1) * kStep, std::nothrow);
    }
#endif
    return ::operator new(aBytes, std::nothrow);
}

void CKwSmallBlockCache::Release(void* aMemory, size_t aBytes) noexcept
{
    if (!aMemory)
        return;
#ifndef KW_SMALL_BLOCK_CACHE_OFF
    const size_t index = ClassOf(aBytes);
    if (index < kClassCount) {
        CThreadLists& lists = t_Lists;
        if (!lists.m_bClosed && lists.m_nCounts[index] < kKeptPerClass) {
            if (!lists.m_bArmed) {
                lists.m_bArmed = true;
                t_Drain.m_bArmed = true; // first use on this thread: the drain runs when it ends
            }
            CFreeNode* pNode = static_cast<CFreeNode*>(aMemory);
            pNode->m_pNext = lists.m_pHeads[index];
            lists.m_pHeads[index] = pNode;
            ++lists.m_nCounts[index];
            return;
        }
    }
#else
    (void)aBytes;
#endif
    ::operator delete(aMemory);
}
