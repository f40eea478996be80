#include "ZrMapData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {
struct Payload
{
    int key;
    int value;
};
constexpr int kPayload = sizeof(Payload);

Payload* Of(ZrMapData::Node* aNode)
{
    return static_cast<Payload*>(ZrMapData::Payload(aNode, kPayload));
}

// The last node before aKey on each level, as the typed map searches before it inserts or erases.
ZrMapData::Node* Search(ZrMapData* aMap, int aKey, ZrMapData::Node* aUpdate[ZrMapData::LastLevel + 1])
{
    ZrMapData::Node* cur = aMap->head();
    for (int i = aMap->topLevel; i >= 0; --i) {
        while (cur->forward[i] != aMap->head() && Of(cur->forward[i])->key < aKey)
            cur = cur->forward[i];
        aUpdate[i] = cur;
    }
    ZrMapData::Node* next = cur->forward[0];
    return next != aMap->head() && Of(next)->key == aKey ? next : nullptr;
}

void Insert(ZrMapData* aMap, int aKey)
{
    ZrMapData::Node* update[ZrMapData::LastLevel + 1];
    if (Search(aMap, aKey, update) != nullptr)
        return;
    ZrMapData::Node* n = aMap->createNode(update, kPayload);
    *Of(n) = {aKey, aKey * 2};
}

bool Erase(ZrMapData* aMap, int aKey)
{
    ZrMapData::Node* update[ZrMapData::LastLevel + 1];
    ZrMapData::Node* n = Search(aMap, aKey, update);
    if (n == nullptr)
        return false;
    aMap->deleteNode(update, n, kPayload, nullptr);
    return true;
}

std::vector<int> Forwards(ZrMapData* aMap)
{
    std::vector<int> out;
    for (ZrMapData::Node* n = aMap->forward[0]; n != aMap->head(); n = n->forward[0])
        out.push_back(Of(n)->key);
    return out;
}

std::vector<int> Backwards(ZrMapData* aMap)
{
    std::vector<int> out;
    for (ZrMapData::Node* n = aMap->backward; n != aMap->head(); n = n->backward)
        out.push_back(Of(n)->key);
    std::reverse(out.begin(), out.end());
    return out;
}

// Every level's chain is sorted and is a subsequence of the level below.
void ExpectLevelsConsistent(ZrMapData* aMap)
{
    for (int i = 1; i <= aMap->topLevel; ++i) {
        ZrMapData::Node* below = aMap->forward[i - 1];
        for (ZrMapData::Node* n = aMap->forward[i]; n != aMap->head(); n = n->forward[i]) {
            while (below != aMap->head() && below != n)
                below = below->forward[i - 1];
            ASSERT_EQ(below, n) << "level " << i;
        }
    }
}

int g_mapNodesDestroyed = 0;
} // namespace

TEST(ZrMapDataTest, LevelsFollowTheCounterInOrderMode)
{
    ZrMapData* m = ZrMapData::Create();
    m->insertInOrder = 1;
    struct Row
    {
        uint32_t counter;
        int level;
    };
    // One level per low group of three one bits.
    const Row rows[] = {
        {0, 0}, {6, 0}, {7, 1}, {15, 1}, {62, 0}, {63, 2}, {511, 3}, {4095, 4}, {0xFFFFFFFF, ZrMapData::LastLevel}};
    for (const Row& r : rows) {
        m->randomBits = r.counter;
        EXPECT_EQ(m->nextLevel(), r.level) << r.counter;
        EXPECT_EQ(m->randomBits, r.counter + 1) << "in order mode the counter only counts";
    }
    m->randomBits = 0;
    for (int k = 0; k < 600; ++k)
        Insert(m, k);
    EXPECT_EQ(m->topLevel, 3) << "the 512th node is the first on level 3";
    int onLevel3 = 0;
    for (ZrMapData::Node* n = m->forward[3]; n != m->head(); n = n->forward[3])
        ++onLevel3;
    EXPECT_EQ(onLevel3, 1);
    m->free(kPayload, nullptr);

    ZrMapData* r = ZrMapData::Create();
    r->randomBits = 511;
    EXPECT_EQ(r->nextLevel(), 3);
    EXPECT_NE(r->randomBits, 512u) << "the third level reshuffles the counter";
    r->free(kPayload, nullptr);
}

TEST(ZrMapDataTest, InsertEraseAndFreeKeepTheOrder)
{
    ZrMapData* m = ZrMapData::Create();
    std::mt19937 gen(7);
    std::vector<int> keys(2000);
    for (size_t i = 0; i < keys.size(); ++i)
        keys[i] = static_cast<int>(i) * 3;
    std::shuffle(keys.begin(), keys.end(), gen);
    for (int k : keys)
        Insert(m, k);
    EXPECT_EQ(m->size, 2000);
    EXPECT_LE(m->topLevel, ZrMapData::LastLevel);
    std::vector<int> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(Forwards(m), sorted);
    EXPECT_EQ(Backwards(m), sorted);
    ExpectLevelsConsistent(m);

    ZrMapData::Node* update[ZrMapData::LastLevel + 1];
    ZrMapData::Node* found = Search(m, 300, update);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(Of(found)->value, 600);
    EXPECT_EQ(Search(m, 301, update), nullptr);

    // Erase every other key, the first and the last among them.
    std::vector<int> kept;
    for (size_t i = 0; i < sorted.size(); ++i) {
        if (i % 2 == 0 || i == sorted.size() - 1) {
            EXPECT_TRUE(Erase(m, sorted[i]));
        } else {
            kept.push_back(sorted[i]);
        }
    }
    EXPECT_FALSE(Erase(m, 0));
    EXPECT_EQ(m->size, static_cast<int32_t>(kept.size()));
    EXPECT_EQ(Forwards(m), kept);
    EXPECT_EQ(Backwards(m), kept);
    ExpectLevelsConsistent(m);

    g_mapNodesDestroyed = 0;
    m->free(kPayload, [](ZrMapData::Node*) { ++g_mapNodesDestroyed; });
    EXPECT_EQ(g_mapNodesDestroyed, static_cast<int>(kept.size()));

    ZrMapData* empty = ZrMapData::Create();
    EXPECT_TRUE(Forwards(empty).empty());
    EXPECT_EQ(empty->backward, empty->head());
    empty->free(kPayload, nullptr);
}
