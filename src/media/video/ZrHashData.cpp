#include "ZrHashData.h"

#include <cstring>

#include "ZrDebugAssert.h"
#include "ZrMempool.h"

namespace {
// 2^k + kPrimeOffsets[k] is the smallest prime not below 2^k.
constexpr uint8_t kPrimeOffsets[32] = {1, 0,  1, 3,  1, 5,  3,  3, 1,  9,  7,  5,  3, 17, 27, 3,
                                       1, 29, 3, 21, 7, 17, 15, 9, 43, 35, 15, 29, 3, 11, 3,  11};

void* Allocate(size_t aBytes, int aLine, const char* aWhat)
{
    void* block = Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aBytes));
    if (block == nullptr)
        Zr_FatalError("containerdata", aLine, aWhat);
    return block;
}

ZrHashData::Node** NewBuckets(int32_t aCount)
{
    auto** buckets = static_cast<ZrHashData::Node**>(
        Allocate(static_cast<size_t>(aCount) * sizeof(void*), __LINE__, "ZrHashData::rehash: Out of memory"));
    std::memset(buckets, 0, static_cast<size_t>(aCount) * sizeof(void*));
    return buckets;
}
} // namespace

ZrHashData* ZrHashData::Create(int aNodeSize)
{
    auto* d = static_cast<ZrHashData*>(Allocate(sizeof(ZrHashData), __LINE__, "ZrHashData::Create: Out of memory"));
    d->buckets = nullptr;
    d->ref = 1;
    d->size = 0;
    d->nodeSize = aNodeSize < static_cast<int>(sizeof(Node)) ? static_cast<int>(sizeof(Node)) : aNodeSize;
    d->userNumBits = MinNumBits;
    d->numBits = 0;
    d->numBuckets = 0;
    d->sharable = 1;
    return d;
}

int32_t ZrHashData::PrimeForNumBits(int aBits)
{
    if (aBits < 0)
        aBits = 0;
    if (aBits > MaxNumBits - 1)
        aBits = MaxNumBits - 1; // 2^31 and above does not fit the bucket count
    return (int32_t{1} << aBits) + kPrimeOffsets[aBits];
}

int ZrHashData::CountBits(int32_t aCount)
{
    int bits = 0;
    while (bits < MaxNumBits - 1 && (int32_t{1} << bits) < aCount)
        ++bits;
    return bits;
}

void ZrHashData::rehash(int aBits)
{
    if (aBits > MaxNumBits - 1)
        aBits = MaxNumBits - 1;
    userNumBits = static_cast<int16_t>(aBits < MinNumBits ? MinNumBits : aBits);
    rehashTo(userNumBits);
}

void ZrHashData::rehashTo(int aBits)
{
    int bits = aBits < userNumBits ? userNumBits : aBits;
    int needed = CountBits(size);
    if (bits < needed)
        bits = needed;
    if (bits > MaxNumBits - 1)
        bits = MaxNumBits - 1;
    if (bits == numBits && buckets != nullptr)
        return;
    int32_t count = PrimeForNumBits(bits);
    Node** fresh = NewBuckets(count);
    for (int32_t b = 0; b < numBuckets; ++b) {
        Node* n = buckets[b];
        while (n != nullptr) {
            Node* next = n->next;
            // Appended at its new chain's end, so equal keys keep their order.
            Node** end = &fresh[n->h % static_cast<uint32_t>(count)];
            while (*end != nullptr)
                end = &(*end)->next;
            n->next = nullptr;
            *end = n;
            n = next;
        }
    }
    if (buckets != nullptr)
        Zr_MempoolFree(nullptr, buckets);
    buckets = fresh;
    numBits = static_cast<int16_t>(bits);
    numBuckets = count;
}

void ZrHashData::reserve(int32_t aCount)
{
    int bits = CountBits(aCount);
    rehashTo(bits > numBits ? bits : numBits);
}

ZrHashData::Node** ZrHashData::chainEnd(Node** aSlot) const
{
    while (*aSlot != nullptr)
        aSlot = &(*aSlot)->next;
    return aSlot;
}

ZrHashData::Node** ZrHashData::findSlot(uint32_t aHash, bool (*aSame)(const Node*, const void*), const void* aKey)
{
    if (buckets == nullptr)
        rehashTo(userNumBits);
    Node** slot = &buckets[aHash % static_cast<uint32_t>(numBuckets)];
    while (*slot != nullptr && !((*slot)->h == aHash && aSame(*slot, aKey)))
        slot = &(*slot)->next;
    return slot;
}

ZrHashData::Node* ZrHashData::createNode(uint32_t aHash, Node** aSlot)
{
    if (buckets == nullptr || size >= numBuckets) {
        // The slot points into the old buckets; the new node goes to the end of its chain in the new ones.
        Node* successor = *aSlot;
        rehashTo(buckets == nullptr ? userNumBits : numBits + 1);
        if (successor == nullptr) {
            aSlot = chainEnd(&buckets[aHash % static_cast<uint32_t>(numBuckets)]);
        } else {
            aSlot = &buckets[successor->h % static_cast<uint32_t>(numBuckets)];
            while (*aSlot != successor)
                aSlot = &(*aSlot)->next;
        }
    }
    auto* n =
        static_cast<Node*>(Allocate(static_cast<size_t>(nodeSize), __LINE__, "ZrHashData::createNode: Out of memory"));
    n->h = aHash;
    n->next = *aSlot;
    *aSlot = n;
    ++size;
    return n;
}

void ZrHashData::deleteNode(Node** aSlot, void (*aDestroy)(Node*))
{
    Node* n = *aSlot;
    if (n == nullptr)
        return;
    *aSlot = n->next;
    if (aDestroy != nullptr)
        aDestroy(n);
    Zr_MempoolFree(nullptr, n);
    --size;
}

ZrHashData::Node* ZrHashData::firstNode() const
{
    for (int32_t b = 0; b < numBuckets; ++b)
        if (buckets[b] != nullptr)
            return buckets[b];
    return nullptr;
}

ZrHashData::Node* ZrHashData::nextNode(const Node* aNode) const
{
    if (aNode == nullptr)
        return nullptr;
    if (aNode->next != nullptr)
        return aNode->next;
    for (int32_t b = static_cast<int32_t>(aNode->h % static_cast<uint32_t>(numBuckets)) + 1; b < numBuckets; ++b)
        if (buckets[b] != nullptr)
            return buckets[b];
    return nullptr;
}

ZrHashData::Node* ZrHashData::previousNode(const Node* aNode) const
{
    int32_t b = numBuckets;
    if (aNode != nullptr) {
        b = static_cast<int32_t>(aNode->h % static_cast<uint32_t>(numBuckets));
        Node* p = buckets[b];
        if (p != aNode) {
            while (p != nullptr && p->next != aNode)
                p = p->next;
            return p;
        }
    }
    while (--b >= 0) {
        if (buckets[b] != nullptr) {
            Node* p = buckets[b];
            while (p->next != nullptr)
                p = p->next;
            return p;
        }
    }
    return nullptr;
}

ZrHashData* ZrHashData::detach(void (*aCopy)(Node* aDst, const Node* aSrc)) const
{
    ZrHashData* d = Create(nodeSize);
    d->userNumBits = userNumBits;
    if (buckets != nullptr) {
        d->buckets = NewBuckets(numBuckets);
        d->numBits = numBits;
        d->numBuckets = numBuckets;
        for (int32_t b = 0; b < numBuckets; ++b) {
            Node** out = &d->buckets[b];
            for (const Node* n = buckets[b]; n != nullptr; n = n->next) {
                auto* copy = static_cast<Node*>(
                    Allocate(static_cast<size_t>(nodeSize), __LINE__, "ZrHashData::detach: Out of memory"));
                copy->next = nullptr;
                copy->h = n->h;
                if (aCopy != nullptr)
                    aCopy(copy, n);
                *out = copy;
                out = &copy->next;
            }
        }
        d->size = size;
    }
    return d;
}

void ZrHashData::free(void (*aDestroy)(Node*))
{
    for (int32_t b = 0; b < numBuckets; ++b) {
        Node* n = buckets[b];
        while (n != nullptr) {
            Node* next = n->next;
            if (aDestroy != nullptr)
                aDestroy(n);
            Zr_MempoolFree(nullptr, n);
            n = next;
        }
    }
    if (buckets != nullptr)
        Zr_MempoolFree(nullptr, buckets);
    Zr_MempoolFree(nullptr, this);
}
