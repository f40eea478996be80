#pragma once
// Untyped storage of the engine's ordered maps: a skip list of up to 12 levels whose head is the block itself. A
// node's key and value (payload bytes, chosen by the container) lie just before the node in the same allocation;
// the node holds its backward link and one forward link per level. Memory comes from the runtime's pool; without
// memory the process ends through the fatal-error call. Not thread-safe: one thread at a time, or under the owner's
// lock (the reference count is not atomic); the shared level generator is safe from any thread.
#include <cstdint>

struct ZrMapData
{
    struct Node
    {
        Node* backward;
        Node* forward[1]; // level + 1 links
    };
    enum
    {
        LastLevel = 11,
        Sparseness = 3 // one node in 2^3 goes up a level
    };

    // The head: the same two first fields as a node, with every level's link.
    Node* backward;
    Node* forward[LastLevel + 1];
    int32_t ref;
    int32_t topLevel;
    int32_t size;
    uint32_t randomBits; // the level counter
    uint32_t insertInOrder : 1; // keep counting: the counter is never replaced by a random number
    uint32_t sharable : 1;

    Node* head() { return reinterpret_cast<Node*>(this); }
    const Node* head() const { return reinterpret_cast<const Node*>(this); }
    // Payload sizes are rounded up to a pointer's size, so that nodes stay aligned.
    static constexpr int PayloadBytes(int aPayloadSize)
    {
        return aPayloadSize <= 0 ? 0
                                 : (aPayloadSize + static_cast<int>(sizeof(void*)) - 1) /
                                       static_cast<int>(sizeof(void*)) * static_cast<int>(sizeof(void*));
    }
    static void* Payload(Node* aNode, int aPayloadSize)
    {
        return reinterpret_cast<char*>(aNode) - PayloadBytes(aPayloadSize);
    }

    // An empty map with reference count 1: every link of the head points at the head.
    static ZrMapData* Create();
    // The level of the next node from the counter; advances it (see the .cpp for the rule).
    int nextLevel();
    // A node after update[i] on each of its levels (update[i] is the last node before the new key on level i, the
    // head where none; levels above topLevel are filled in here).
    Node* createNode(Node* aUpdate[LastLevel + 1], int aPayloadSize);
    // Unlinks aNode, the successor of update[0], from every level it is on, after aDestroy (may be null) released
    // its payload, and frees it.
    void deleteNode(Node* aUpdate[LastLevel + 1], Node* aNode, int aPayloadSize, void (*aDestroy)(Node*));
    // Releases every node through aDestroy (may be null), then the block.
    void free(int aPayloadSize, void (*aDestroy)(Node*));
};
