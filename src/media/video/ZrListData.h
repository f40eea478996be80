#pragma once
// Untyped storage of the engine's pointer lists: one block with room at both ends, shared until written.
#include <cstdint>

struct ZrListData
{
    struct Data
    {
        int32_t ref; // not atomic: a list is used on one thread at a time
        int32_t alloc; // capacity in pointers
        int32_t begin;
        int32_t end;
        uint32_t flags; // bit 0: sharable
        void* array[1];
    };
    enum
    {
        SharableFlag = 1
    };

    Data* d;

    static Data sharedNull;

    // Capacity for n pointers, counted as the allocator rounds n 32-bit slots plus the 20-byte head.
    static int Grow(int n);
    // Bytes the allocator hands out for s requested bytes.
    static int AllocSize(int s);

    Data* detach();
    void realloc(int capacity);
    void** append();
    void** append(const ZrListData& other);
    void** prepend();
    void** insert(int i);
    void remove(int i);
    void remove(int i, int n);
    void move(int from, int to);
    void** erase(void** slot);

    int size() const { return d->end - d->begin; }
    bool isEmpty() const { return d->end == d->begin; }
    void** at(int i) const { return d->array + d->begin + i; }
    void** begin() const { return d->array + d->begin; }
    void** end() const { return d->array + d->end; }
    // Frees a block whose last reference was dropped.
    static void dispose(Data* data);
};
