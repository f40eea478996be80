#include "ZrHashData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

namespace {
// A node with an int key and an int value, as the typed container lays it out.
struct IntNode
{
    ZrHashData::Node head;
    int key;
    int value;
};

bool SameKey(const ZrHashData::Node* aNode, const void* aKey)
{
    return reinterpret_cast<const IntNode*>(aNode)->key == *static_cast<const int*>(aKey);
}

// A weak hash on purpose: keys 0, 16, 32 ... meet in few buckets, so chains get long.
uint32_t Hash(int aKey)
{
    return static_cast<uint32_t>(aKey) * 7u;
}

IntNode* Insert(ZrHashData* aData, int aKey, int aValue)
{
    ZrHashData::Node** slot = aData->findSlot(Hash(aKey), SameKey, &aKey);
    if (*slot != nullptr)
        return reinterpret_cast<IntNode*>(*slot);
    auto* n = reinterpret_cast<IntNode*>(aData->createNode(Hash(aKey), slot));
    n->key = aKey;
    n->value = aValue;
    return n;
}

const IntNode* Find(ZrHashData* aData, int aKey)
{
    return reinterpret_cast<const IntNode*>(*aData->findSlot(Hash(aKey), SameKey, &aKey));
}

std::vector<int> KeysForwards(const ZrHashData* aData)
{
    std::vector<int> out;
    for (const ZrHashData::Node* n = aData->firstNode(); n != nullptr; n = aData->nextNode(n))
        out.push_back(reinterpret_cast<const IntNode*>(n)->key);
    return out;
}

std::vector<int> KeysBackwards(const ZrHashData* aData)
{
    std::vector<int> out;
    for (const ZrHashData::Node* n = aData->previousNode(nullptr); n != nullptr; n = aData->previousNode(n))
        out.insert(out.begin(), reinterpret_cast<const IntNode*>(n)->key);
    return out;
}

bool IsPrime(int64_t aValue)
{
    if (aValue < 2)
        return false;
    for (int64_t d = 2; d * d <= aValue; ++d)
        if (aValue % d == 0)
            return false;
    return true;
}

int g_hashNodesDestroyed = 0;
void CountDestroy(ZrHashData::Node*)
{
    ++g_hashNodesDestroyed;
}
void CopyPayload(ZrHashData::Node* aDst, const ZrHashData::Node* aSrc)
{
    auto* d = reinterpret_cast<IntNode*>(aDst);
    auto* s = reinterpret_cast<const IntNode*>(aSrc);
    d->key = s->key;
    d->value = s->value;
}
} // namespace

TEST(ZrHashDataTest, BucketCountsAreTheFirstPrimeAboveEachPowerOfTwo)
{
    for (int bits = 0; bits < 31; ++bits) {
        int64_t n = ZrHashData::PrimeForNumBits(bits);
        EXPECT_TRUE(IsPrime(n)) << bits;
        for (int64_t m = int64_t{1} << bits; m < n; ++m)
            ASSERT_FALSE(IsPrime(m)) << "a smaller prime for " << bits;
    }
    struct Row
    {
        int rehashBits;
        int reserveCount;
        int numBits;
        int numBuckets;
    };
    const Row rows[] = {
        {0, 0, 4, 17}, {4, 0, 4, 17}, {5, 0, 5, 37}, {10, 0, 10, 1031}, {4, 17, 5, 37}, {4, 1000, 10, 1031},
    };
    for (const Row& r : rows) {
        ZrHashData* d = ZrHashData::Create(sizeof(IntNode));
        d->rehash(r.rehashBits);
        if (r.reserveCount > 0)
            d->reserve(r.reserveCount);
        EXPECT_EQ(d->numBits, r.numBits) << r.rehashBits << "/" << r.reserveCount;
        EXPECT_EQ(d->numBuckets, r.numBuckets) << r.rehashBits << "/" << r.reserveCount;
        d->free(nullptr);
    }
}

TEST(ZrHashDataTest, GrowthKeepsEveryNodeAndIterationGoesBothWays)
{
    ZrHashData* d = ZrHashData::Create(sizeof(IntNode));
    EXPECT_EQ(d->firstNode(), nullptr);
    EXPECT_EQ(d->previousNode(nullptr), nullptr);
    for (int k = 0; k < 1000; ++k)
        Insert(d, k * 16, k);
    EXPECT_EQ(Insert(d, 32, 99)->value, 2) << "an existing key is found, not added";
    EXPECT_EQ(d->size, 1000);
    EXPECT_EQ(d->numBits, 10) << "one bit more each time the table was full";
    EXPECT_GE(d->numBuckets, d->size);
    for (int k = 0; k < 1000; ++k) {
        const IntNode* n = Find(d, k * 16);
        ASSERT_NE(n, nullptr) << k;
        EXPECT_EQ(n->value, k);
    }
    EXPECT_EQ(Find(d, 5), nullptr);

    std::vector<int> forwards = KeysForwards(d);
    ASSERT_EQ(forwards.size(), 1000u);
    EXPECT_EQ(std::set<int>(forwards.begin(), forwards.end()).size(), 1000u);
    EXPECT_EQ(KeysBackwards(d), forwards);

    // A shrink never goes below what the nodes need; the nodes stay.
    d->rehash(4);
    EXPECT_EQ(d->numBits, 10);
    d->rehash(12);
    EXPECT_EQ(d->numBuckets, 4099);
    EXPECT_EQ(KeysForwards(d).size(), 1000u);
    d->free(nullptr);
}

TEST(ZrHashDataTest, DeleteDetachAndFree)
{
    ZrHashData* d = ZrHashData::Create(sizeof(IntNode));
    for (int k = 0; k < 40; ++k)
        Insert(d, k, k * 10);
    for (int k = 0; k < 40; k += 2) {
        ZrHashData::Node** slot = d->findSlot(Hash(k), SameKey, &k);
        d->deleteNode(slot, CountDestroy);
    }
    EXPECT_EQ(g_hashNodesDestroyed, 20);
    EXPECT_EQ(d->size, 20);
    EXPECT_EQ(Find(d, 2), nullptr);
    ASSERT_NE(Find(d, 3), nullptr);

    d->ref = 2; // shared by two containers
    ZrHashData* copy = d->detach(CopyPayload);
    --d->ref;
    EXPECT_EQ(copy->ref, 1);
    EXPECT_EQ(copy->sharable, 1u);
    EXPECT_EQ(copy->size, 20);
    EXPECT_EQ(copy->numBuckets, d->numBuckets);
    EXPECT_EQ(KeysForwards(copy), KeysForwards(d)) << "same chains in the same order";
    Insert(copy, 1000, 1);
    const int three = 3;
    reinterpret_cast<IntNode*>(*copy->findSlot(Hash(three), SameKey, &three))->value = -1;
    EXPECT_EQ(Find(d, 1000), nullptr) << "the original is untouched";
    EXPECT_EQ(Find(d, 3)->value, 30);

    g_hashNodesDestroyed = 0;
    copy->free(CountDestroy);
    EXPECT_EQ(g_hashNodesDestroyed, 21);
    d->free(CountDestroy);
    EXPECT_EQ(g_hashNodesDestroyed, 41);

    ZrHashData* empty = ZrHashData::Create(sizeof(IntNode));
    ZrHashData* emptyCopy = empty->detach(CopyPayload);
    EXPECT_EQ(emptyCopy->firstNode(), nullptr);
    emptyCopy->free(nullptr);
    empty->free(nullptr);
}
