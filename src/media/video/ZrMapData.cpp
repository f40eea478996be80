#include "ZrMapData.h"

#include <atomic>
#include <ctime>
#include <mutex>

#include "ZrDebugAssert.h"
#include "ZrMempool.h"

namespace {
// One generator for every map, seeded once from the time; a compare-and-swap step lets maps on different threads
// draw from it without a race.
std::atomic<uint32_t> g_randomState{0};
std::once_flag g_randomSeeded;

uint32_t NextRandom()
{
    std::call_once(g_randomSeeded, [] { g_randomState.store(static_cast<uint32_t>(std::time(nullptr)) | 1u); });
    uint32_t old = g_randomState.load(std::memory_order_relaxed);
    uint32_t next;
    do {
        next = old * 1103515245u + 12345u;
    } while (!g_randomState.compare_exchange_weak(old, next, std::memory_order_relaxed));
    return next >> 1;
}
} // namespace

ZrMapData* ZrMapData::Create()
{
    auto* d = static_cast<ZrMapData*>(Zr_MempoolAlloc(nullptr, sizeof(ZrMapData)));
    if (d == nullptr)
        Zr_FatalError("containerdata", __LINE__, "ZrMapData::Create: Out of memory");
    d->backward = d->head();
    for (Node*& link : d->forward)
        link = d->head();
    d->ref = 1;
    d->topLevel = 0;
    d->size = 0;
    d->randomBits = 0;
    d->insertInOrder = 0;
    d->sharable = 1;
    return d;
}

int ZrMapData::nextLevel()
{
    // Up one level for each low group of three bits that is all ones, so levels thin out by eight.
    int level = 0;
    uint32_t mask = (1u << Sparseness) - 1;
    while ((randomBits & mask) == mask && level < LastLevel) {
        ++level;
        mask <<= Sparseness;
    }
    ++randomBits;
    // A plain counter would give every map the same shape; from the third level on the counter is reshuffled.
    if (level == 3 && !insertInOrder)
        randomBits = NextRandom();
    return level;
}

ZrMapData::Node* ZrMapData::createNode(Node* aUpdate[LastLevel + 1], int aPayloadSize)
{
    int level = nextLevel();
    for (int i = topLevel + 1; i <= level; ++i)
        aUpdate[i] = head();
    if (level > topLevel)
        topLevel = level;
    int payload = PayloadBytes(aPayloadSize);
    size_t bytes = static_cast<size_t>(payload) + sizeof(Node) + static_cast<size_t>(level) * sizeof(Node*);
    auto* block = static_cast<char*>(Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(bytes)));
    if (block == nullptr)
        Zr_FatalError("containerdata", __LINE__, "ZrMapData::createNode: Out of memory");
    auto* n = reinterpret_cast<Node*>(block + payload);
    for (int i = 0; i <= level; ++i) {
        n->forward[i] = aUpdate[i]->forward[i];
        aUpdate[i]->forward[i] = n;
    }
    n->backward = aUpdate[0];
    n->forward[0]->backward = n;
    ++size;
    return n;
}

void ZrMapData::deleteNode(Node* aUpdate[LastLevel + 1], Node* aNode, int aPayloadSize, void (*aDestroy)(Node*))
{
    for (int i = 0; i <= topLevel; ++i) {
        if (aUpdate[i]->forward[i] != aNode)
            break;
        aUpdate[i]->forward[i] = aNode->forward[i];
    }
    aNode->forward[0]->backward = aNode->backward;
    if (aDestroy != nullptr)
        aDestroy(aNode);
    Zr_MempoolFree(nullptr, Payload(aNode, aPayloadSize));
    --size;
}

void ZrMapData::free(int aPayloadSize, void (*aDestroy)(Node*))
{
    Node* n = forward[0];
    while (n != head()) {
        Node* next = n->forward[0];
        if (aDestroy != nullptr)
            aDestroy(n);
        Zr_MempoolFree(nullptr, Payload(n, aPayloadSize));
        n = next;
    }
    Zr_MempoolFree(nullptr, this);
}
