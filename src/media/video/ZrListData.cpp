#include "ZrListData.h"

#include <climits>
#include <cstddef>
#include <cstring>

#include "ZrDebugAssert.h"
#include "ZrMempool.h"

namespace {
constexpr int kHead = 20; // the head as the growth rule counts it
constexpr size_t kHeadBytes = offsetof(ZrListData::Data, array);

size_t BlockBytes(int capacity)
{
    return kHeadBytes + static_cast<size_t>(capacity) * sizeof(void*);
}
} // namespace

ZrListData::Data ZrListData::sharedNull = {1, 0, 0, 0, 0, {nullptr}};

int ZrListData::AllocSize(int s)
{
    if (s <= 0)
        return 0;
    if (s < 64)
        return (s + 8) & ~7;
    if (s >= (1 << 30))
        return INT_MAX;
    int size = s < 4096 ? 8 : 4096;
    while (size < s)
        size <<= 1;
    return size;
}

int ZrListData::Grow(int n)
{
    // Growth keeps the 32-bit slot arithmetic so capacities follow the same steps on every word size.
    if (n > (INT_MAX - kHead) / 4)
        return (INT_MAX - kHead) / 4;
    int bytes = AllocSize(n * 4 + kHead);
    if (bytes == INT_MAX)
        return (INT_MAX - kHead) / 4;
    return (bytes - kHead) / 4;
}

ZrListData::Data* ZrListData::detach()
{
    Data* x = static_cast<Data*>(Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(BlockBytes(d->alloc))));
    if (x == nullptr)
        Zr_FatalError("containerdata", 97, "ZrListData::detach: Out of memory");
    std::memcpy(x, d, BlockBytes(d->alloc));
    x->ref = 1;
    x->flags |= SharableFlag;
    if (x->begin == x->end)
        x->begin = x->end = 0;
    Data* old = d;
    d = x;
    return old;
}

void ZrListData::realloc(int capacity)
{
    Data* x;
    if (d == &sharedNull) {
        x = static_cast<Data*>(Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(BlockBytes(capacity))));
        if (x != nullptr) {
            x->ref = 1;
            x->begin = x->end = 0;
            x->flags = SharableFlag;
        }
    } else {
        x = static_cast<Data*>(Zr_MempoolRealloc(nullptr, d, static_cast<uint32_t>(BlockBytes(capacity))));
    }
    if (x == nullptr)
        Zr_FatalError("containerdata", 113, "ZrListData::realloc: Out of memory");
    x->alloc = capacity;
    if (capacity == 0)
        x->begin = x->end = 0;
    // A shrink below the elements keeps only those that fit.
    if (x->end > capacity) {
        x->begin = x->begin < capacity ? x->begin : capacity;
        x->end = capacity;
    }
    d = x;
}

void ZrListData::dispose(Data* data)
{
    if (data != nullptr && data != &sharedNull)
        Zr_MempoolFree(nullptr, data);
}

void** ZrListData::append()
{
    if (d->end == d->alloc) {
        int n = d->end - d->begin;
        if (d->begin > 2 * d->alloc / 3) {
            std::memmove(d->array + n, d->array + d->begin, n * sizeof(void*));
            d->begin = n;
            d->end = 2 * n;
        } else {
            realloc(Grow(d->alloc + 1));
        }
    }
    return d->array + d->end++;
}

void** ZrListData::append(const ZrListData& other)
{
    int n = other.d->end - other.d->begin;
    if (n == 0)
        return d->array + d->end;
    if (d->end + n > d->alloc)
        realloc(Grow(d->end + n));
    void** slot = d->array + d->end;
    std::memcpy(slot, other.d->array + other.d->begin, n * sizeof(void*));
    d->end += n;
    return slot;
}

void** ZrListData::prepend()
{
    if (d->begin == 0) {
        if (d->end >= d->alloc / 3)
            realloc(Grow(d->alloc + 1));
        int shift = d->end < d->alloc / 3 ? d->alloc - 2 * d->end : d->alloc - d->end;
        std::memmove(d->array + shift, d->array, d->end * sizeof(void*));
        d->begin = shift;
        d->end += shift;
    }
    return d->array + --d->begin;
}

void** ZrListData::insert(int i)
{
    if (i <= 0)
        return prepend();
    int size = d->end - d->begin;
    if (i >= size)
        return append();
    if (d->begin > 0 && i < size - i) {
        std::memmove(d->array + d->begin - 1, d->array + d->begin, i * sizeof(void*));
        --d->begin;
    } else {
        if (d->end == d->alloc)
            realloc(Grow(d->alloc + 1));
        std::memmove(d->array + d->begin + i + 1, d->array + d->begin + i, (size - i) * sizeof(void*));
        ++d->end;
    }
    return d->array + d->begin + i;
}

void ZrListData::remove(int i)
{
    int size = d->end - d->begin;
    if (i < 0 || i >= size)
        return;
    if (i < size - i - 1) {
        std::memmove(d->array + d->begin + 1, d->array + d->begin, i * sizeof(void*));
        ++d->begin;
    } else {
        std::memmove(d->array + d->begin + i, d->array + d->begin + i + 1, (size - i - 1) * sizeof(void*));
        --d->end;
    }
}

void ZrListData::remove(int i, int n)
{
    int size = d->end - d->begin;
    if (i < 0 || n <= 0 || i >= size)
        return;
    if (n > size - i)
        n = size - i;
    int middle = i + n / 2;
    if (middle < size - middle) {
        std::memmove(d->array + d->begin + n, d->array + d->begin, i * sizeof(void*));
        d->begin += n;
    } else {
        std::memmove(d->array + d->begin + i, d->array + d->begin + i + n, (size - i - n) * sizeof(void*));
        d->end -= n;
    }
}

void ZrListData::move(int from, int to)
{
    int size = d->end - d->begin;
    if (from == to || from < 0 || to < 0 || from >= size || to >= size)
        return;
    void** base = d->array + d->begin;
    void* item = base[from];
    if (from < to)
        std::memmove(base + from, base + from + 1, (to - from) * sizeof(void*));
    else
        std::memmove(base + to + 1, base + to, (from - to) * sizeof(void*));
    base[to] = item;
}

void** ZrListData::erase(void** slot)
{
    int i = static_cast<int>(slot - (d->array + d->begin));
    remove(i);
    return d->array + d->begin + i;
}
