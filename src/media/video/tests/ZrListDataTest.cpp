#include "ZrListData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {
// A list of small integers stored in the pointer slots, for reading back the order.
struct IntList
{
    ZrListData l;
    IntList() { l.d = &ZrListData::sharedNull; }
    ~IntList() { ZrListData::dispose(l.d); }
    void Append(intptr_t v) { *l.append() = reinterpret_cast<void*>(v); }
    void Prepend(intptr_t v) { *l.prepend() = reinterpret_cast<void*>(v); }
    void Insert(int i, intptr_t v) { *l.insert(i) = reinterpret_cast<void*>(v); }
    std::vector<intptr_t> Items() const
    {
        std::vector<intptr_t> out;
        for (void** p = l.begin(); p != l.end(); ++p)
            out.push_back(reinterpret_cast<intptr_t>(*p));
        return out;
    }
};

// A private block with the given capacity and elements 1..n placed from aBegin.
void Place(IntList& aList, int aCapacity, int aBegin, int aCount)
{
    aList.l.realloc(aCapacity);
    aList.l.d->begin = aBegin;
    aList.l.d->end = aBegin;
    for (int i = 0; i < aCount; ++i)
        aList.l.d->array[aList.l.d->end++] = reinterpret_cast<void*>(static_cast<intptr_t>(i + 1));
}
} // namespace

TEST(ZrListDataTest, GrowFollowsTheAllocatorSizes)
{
    struct Row
    {
        int n;
        int capacity;
    };
    // 4 x n + 20 bytes, rounded as the allocator does, minus the head, in 32-bit slots.
    const Row rows[] = {{1, 3},   {3, 5},   {4, 5},   {5, 7},       {10, 11},    {11, 11},
                        {12, 27}, {27, 27}, {28, 59}, {1019, 1019}, {1020, 2043}};
    for (const Row& r : rows)
        EXPECT_EQ(ZrListData::Grow(r.n), r.capacity) << "n=" << r.n;
    EXPECT_EQ(ZrListData::AllocSize(0), 0);
    EXPECT_EQ(ZrListData::AllocSize(1 << 30), INT32_MAX);
}

TEST(ZrListDataTest, FirstAppendTakesThreeSlotsAndGrowthKeepsOrder)
{
    IntList list;
    list.Append(1);
    EXPECT_EQ(list.l.d->alloc, 3);
    EXPECT_NE(list.l.d, &ZrListData::sharedNull);
    std::vector<intptr_t> expect = {1};
    for (intptr_t v = 2; v <= 200; ++v) {
        list.Append(v);
        expect.push_back(v);
    }
    EXPECT_EQ(list.Items(), expect);
}

TEST(ZrListDataTest, AppendAtTheEndMovesDownWhenTheFrontIsFree)
{
    IntList list;
    Place(list, 11, 9, 2);
    list.Append(3);
    EXPECT_EQ(list.l.d->alloc, 11) << "moved, not reallocated";
    EXPECT_EQ(list.l.d->begin, 2);
    EXPECT_EQ(list.l.d->end, 5);
    EXPECT_EQ(list.Items(), (std::vector<intptr_t>{1, 2, 3}));
}

TEST(ZrListDataTest, PrependAndInsertMoveTheShorterSide)
{
    IntList list;
    list.Prepend(3);
    list.Prepend(2);
    list.Prepend(1);
    EXPECT_EQ(list.Items(), (std::vector<intptr_t>{1, 2, 3}));
    for (intptr_t v = 0; v > -40; --v)
        list.Prepend(v);
    EXPECT_EQ(list.l.size(), 43);
    EXPECT_EQ(list.Items().front(), -39);
    EXPECT_EQ(list.Items().back(), 3);

    IntList ten;
    Place(ten, 20, 5, 10);
    ten.Insert(1, 100);
    EXPECT_EQ(ten.l.d->begin, 4) << "one element moved down into the free front";
    EXPECT_EQ(ten.l.d->end, 15);
    EXPECT_EQ(ten.Items(), (std::vector<intptr_t>{1, 100, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ten.Insert(9, 200);
    EXPECT_EQ(ten.l.d->end, 16) << "the back part moved up";
    EXPECT_EQ(ten.Items()[9], 200);
    ten.Insert(99, 300);
    EXPECT_EQ(ten.Items().back(), 300);
    ten.Insert(-5, 400);
    EXPECT_EQ(ten.Items().front(), 400);

    IntList full;
    Place(full, 4, 0, 4);
    full.Insert(2, 9);
    EXPECT_EQ(full.Items(), (std::vector<intptr_t>{1, 2, 9, 3, 4}));
    EXPECT_GT(full.l.d->alloc, 4);
}

TEST(ZrListDataTest, RemoveMoveAndEraseKeepTheOthers)
{
    struct Row
    {
        const char* what;
        void (*op)(ZrListData&);
        std::vector<intptr_t> expect;
    };
    const Row rows[] = {
        {"remove front side", [](ZrListData& l) { l.remove(1); }, {1, 3, 4, 5, 6, 7, 8}},
        {"remove back side", [](ZrListData& l) { l.remove(6); }, {1, 2, 3, 4, 5, 6, 8}},
        {"remove range front", [](ZrListData& l) { l.remove(1, 2); }, {1, 4, 5, 6, 7, 8}},
        {"remove range back", [](ZrListData& l) { l.remove(5, 2); }, {1, 2, 3, 4, 5, 8}},
        {"remove range past end", [](ZrListData& l) { l.remove(6, 9); }, {1, 2, 3, 4, 5, 6}},
        {"remove out of range", [](ZrListData& l) { l.remove(8); }, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"move up", [](ZrListData& l) { l.move(1, 5); }, {1, 3, 4, 5, 6, 2, 7, 8}},
        {"move down", [](ZrListData& l) { l.move(6, 0); }, {7, 1, 2, 3, 4, 5, 6, 8}},
        {"erase",
         [](ZrListData& l) { EXPECT_EQ(*l.erase(l.at(3)), reinterpret_cast<void*>(5)); },
         {1, 2, 3, 5, 6, 7, 8}},
    };
    for (const Row& r : rows) {
        IntList list;
        Place(list, 12, 2, 8);
        r.op(list.l);
        EXPECT_EQ(list.Items(), r.expect) << r.what;
    }
}

TEST(ZrListDataTest, DetachCopiesAndAppendOfAListCopiesItsElements)
{
    IntList a;
    for (intptr_t v = 1; v <= 5; ++v)
        a.Append(v);
    a.l.d->ref = 2; // as if a second list shared it
    ZrListData::Data* old = a.l.detach();
    EXPECT_NE(old, a.l.d);
    EXPECT_EQ(a.l.d->ref, 1);
    EXPECT_EQ(a.l.d->alloc, old->alloc);
    EXPECT_TRUE(a.l.d->flags & ZrListData::SharableFlag);
    --old->ref;
    *a.l.at(0) = reinterpret_cast<void*>(99);
    EXPECT_EQ(old->array[old->begin], reinterpret_cast<void*>(1)) << "the shared block is untouched";
    ZrListData::dispose(old);

    IntList b;
    b.Append(7);
    void** slot = b.l.append(a.l);
    EXPECT_EQ(*slot, reinterpret_cast<void*>(99));
    EXPECT_EQ(b.Items(), (std::vector<intptr_t>{7, 99, 2, 3, 4, 5}));

    IntList empty;
    empty.l.realloc(6);
    empty.l.d->begin = empty.l.d->end = 4;
    ZrListData::Data* was = empty.l.detach();
    EXPECT_EQ(empty.l.d->begin, 0);
    EXPECT_EQ(empty.l.d->end, 0);
    ZrListData::dispose(was);

    empty.l.realloc(0);
    EXPECT_EQ(empty.l.size(), 0);
}
