#pragma once
// The jitter buffer's store of received packets, ordered by timestamp on lookup. Payloads are copied into one
// area allocated with the store; nothing is allocated per packet.
#include <cstdint>

class JbPacketStore
{
public:
    static constexpr int kMaxSlots = 390;
    static constexpr int kMaxPayload = 808;
    static constexpr int kKindComfortNoise = 1;
    static constexpr int kKindSpeech = 8;

    JbPacketStore();
    ~JbPacketStore();
    JbPacketStore(const JbPacketStore&) = delete;
    JbPacketStore& operator=(const JbPacketStore&) = delete;

    bool IsAllocated() const { return m_area != nullptr; }
    void Empty();
    // Capacity from the packet size in samples at 8 kHz.
    void SetCapacityForPacketSize(int aSamples8k);
    int Capacity() const { return m_capacity; }
    int Count() const { return m_count; }

    // False when full, the payload is too long, or the lowest free slot lies beyond the capacity (then the store
    // is emptied as well). Storing speech drops every stored comfort-noise packet.
    bool Insert(uint32_t aTimestamp, int aKind, const uint8_t* aPayload, int aLength);
    bool HasSpeechAt(uint32_t aTimestamp) const;
    // The speech packet of exactly aTimestamp, copied to aOut (kMaxPayload bytes); packets up to 4799 samples
    // older are dropped on the way. -1 when there is none.
    int TakeSpeech(uint32_t aTimestamp, uint8_t* aOut);
    // Removes a speech packet of exactly aTimestamp; true when there was one.
    bool DropSpeech(uint32_t aTimestamp);
    // The last stored comfort-noise packet is removed; true when there was one.
    bool DropComfortNoise();
    bool HasOnlyComfortNoise() const;
    // The packet of the highest occupied slot, or false when empty.
    bool LatestTimestamp(uint32_t* aTimestamp) const;
    // Discards the oldest packets until aKeep remain; returns the count discarded.
    int CutTo(int aKeep);

private:
    void Remove(int aSlot);

    struct Slot
    {
        uint32_t timestamp;
        int kind; // 0 free
        int length;
    };
    Slot m_slots[kMaxSlots] = {};
    uint8_t* m_area = nullptr;
    int m_capacity = 52;
    int m_count = 0;
    int m_end = 0; // one past the highest occupied slot: no scan looks beyond it
};
