#pragma once
// Untyped storage of the engine's hash containers: chains of nodes in a bucket array of a prime size just above a
// power of two. A node begins with its chain link and its key's hash; the container's key and value follow, inside
// nodeSize bytes. Memory comes from the runtime's pool; without memory the process ends through the fatal-error
// call. Not thread-safe: one thread at a time, or under the owner's lock (the reference count is not atomic).
#include <cstdint>

struct ZrHashData
{
    struct Node
    {
        Node* next;
        uint32_t h;
    };
    enum
    {
        MinNumBits = 4,
        MaxNumBits = 31
    };

    Node** buckets;
    int32_t ref;
    int32_t size; // nodes held
    int32_t nodeSize; // bytes of a node, its head included
    int16_t userNumBits; // the size asked for, kept as the floor of later rehashes
    int16_t numBits;
    int32_t numBuckets; // 0 until the first rehash
    uint32_t sharable : 1;

    // A new empty table with reference count 1 and no buckets yet.
    static ZrHashData* Create(int aNodeSize);
    // 2^bits plus its offset: the smallest prime not below 2^bits.
    static int32_t PrimeForNumBits(int aBits);
    // The number of bits that holds aCount nodes one per bucket.
    static int CountBits(int32_t aCount);

    // Redistributes the nodes over 2^max(aBits, MinNumBits, bits of size) + offset buckets; aBits becomes the floor.
    void rehash(int aBits);
    // Room for aCount nodes without growing.
    void reserve(int32_t aCount);

    // The slot of the first node with hash aHash for which aSame(node, aKey) holds, or the empty slot at the end of
    // that chain. Buckets are made on the first call.
    Node** findSlot(uint32_t aHash, bool (*aSame)(const Node*, const void*), const void* aKey);
    // A node of nodeSize bytes linked in at aSlot (from findSlot, with nothing changed since). A full table grows
    // by one bit first, and the slot is looked up again.
    Node* createNode(uint32_t aHash, Node** aSlot);
    // Unlinks and frees the node at aSlot after aDestroy (may be null) has released its contents.
    void deleteNode(Node** aSlot, void (*aDestroy)(Node*));

    // Iteration in bucket order; null past the last node. previousNode(nullptr) is the last node, and the first
    // node's predecessor is null.
    Node* firstNode() const;
    Node* nextNode(const Node* aNode) const;
    Node* previousNode(const Node* aNode) const;

    // A private copy: the same buckets, each node allocated anew and filled by aCopy(destination, source) after its
    // link and hash; reference count 1, sharable. The caller drops its reference to this block.
    ZrHashData* detach(void (*aCopy)(Node* aDst, const Node* aSrc)) const;
    // Releases every node through aDestroy (may be null), then the buckets and the block.
    void free(void (*aDestroy)(Node*));

private:
    void rehashTo(int aBits);
    Node** chainEnd(Node** aSlot) const;
};
