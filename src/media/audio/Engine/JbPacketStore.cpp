/*
 * Keeps packets in fixed slots, slot i owning bytes i × kMaxPayload of the area. Insert fills the
 * lowest free slot, so slot order says nothing about time, and lookups scan the timestamps up to
 * m_end. Remove keeps m_count and m_end in step with the slot kinds, and the other methods free
 * single slots through it.
 */
#include "JbPacketStore.h"

#include <cstring>
#include <new>

namespace {

// Older by up to this many samples: stale once a later timestamp is taken.
constexpr int32_t kStaleSpan = 4799;

bool IsStaleBefore(uint32_t aStored, uint32_t aAsked)
{
    // The signed difference survives timestamp wrap: stored 0xFFFFFFF0 and asked 0x10 give an age
    // of 32. Packets newer than asked come out negative and are kept.
    const int32_t age = static_cast<int32_t>(aAsked - aStored);
    return age > 0 && age <= kStaleSpan;
}

} // namespace

JbPacketStore::JbPacketStore()
{
    // A failed allocation leaves m_area null, and Insert then refuses every packet, so no slot
    // ever refers to missing memory.
    m_area = new (std::nothrow) uint8_t[static_cast<size_t>(kMaxSlots) * kMaxPayload];
}

JbPacketStore::~JbPacketStore()
{
    delete[] m_area;
}

void JbPacketStore::Empty()
{
    for (int i = 0; i < m_end; ++i)
        m_slots[i].kind = 0;
    m_count = 0;
    m_end = 0;
}

void JbPacketStore::SetCapacityForPacketSize(int aSamples8k)
{
    // Shrinking the capacity discards nothing already stored; Insert just refuses until the count
    // falls below the new limit.
    if (aSamples8k < 80)
        m_capacity = 390;
    else if (aSamples8k < 160)
        m_capacity = 195;
    else if (aSamples8k < 240)
        m_capacity = 130;
    else if (aSamples8k < 320)
        m_capacity = 91;
    else if (aSamples8k < 400)
        m_capacity = 65;
    else
        m_capacity = 52;
}

void JbPacketStore::Remove(int aSlot)
{
    if (m_slots[aSlot].kind != 0) {
        m_slots[aSlot].kind = 0;
        --m_count;
    }
    // Trailing free slots are trimmed, which can lower m_end while a caller is looping; those
    // loops therefore read m_end afresh on each pass.
    while (m_end > 0 && m_slots[m_end - 1].kind == 0)
        --m_end;
}

bool JbPacketStore::Insert(uint32_t aTimestamp, int aKind, const uint8_t* aPayload, int aLength)
{
    if (!m_area || m_count >= m_capacity || aLength > kMaxPayload || aLength < 0)
        return false;
    int free = 0;
    while (free < kMaxSlots && m_slots[free].kind != 0)
        ++free;
    if (free >= m_capacity) {
        Empty();
        return false;
    }
    // Speech evicts comfort noise only after the checks above have passed, so a refused packet
    // leaves the noise in place.
    if (aKind == kKindSpeech) {
        for (int i = 0; i < m_end; ++i) {
            if (m_slots[i].kind == kKindComfortNoise)
                Remove(i);
        }
    }
    m_slots[free] = {aTimestamp, aKind, aLength};
    // The eviction may have pulled m_end below the chosen slot, so the bound is raised after it;
    // slots in between are marked free.
    if (free >= m_end)
        m_end = free + 1;
    if (aLength > 0)
        std::memcpy(m_area + static_cast<size_t>(free) * kMaxPayload, aPayload, static_cast<size_t>(aLength));
    ++m_count;
    return true;
}

bool JbPacketStore::HasSpeechAt(uint32_t aTimestamp) const
{
    for (int i = 0; i < m_end; ++i) {
        if (m_slots[i].kind == kKindSpeech && m_slots[i].timestamp == aTimestamp)
            return true;
    }
    return false;
}

int JbPacketStore::TakeSpeech(uint32_t aTimestamp, uint8_t* aOut)
{
    int found = -1;
    for (int i = 0; i < m_end; ++i) {
        if (m_slots[i].kind == 0)
            continue;
        // Of two packets with the same timestamp the lower slot is taken. The other has age 0, so
        // it stays until a later call finds it stale. Stale packets of both kinds go even when the
        // asked one is missing.
        if (m_slots[i].kind == kKindSpeech && m_slots[i].timestamp == aTimestamp && found < 0)
            found = i;
        else if (IsStaleBefore(m_slots[i].timestamp, aTimestamp))
            Remove(i);
    }
    if (found < 0)
        return -1;
    const int length = m_slots[found].length;
    std::memcpy(aOut, m_area + static_cast<size_t>(found) * kMaxPayload, static_cast<size_t>(length));
    Remove(found);
    return length;
}

bool JbPacketStore::DropSpeech(uint32_t aTimestamp)
{
    for (int i = 0; i < m_end; ++i) {
        if (m_slots[i].kind == kKindSpeech && m_slots[i].timestamp == aTimestamp) {
            Remove(i);
            return true;
        }
    }
    return false;
}

bool JbPacketStore::DropComfortNoise()
{
    for (int i = m_end - 1; i >= 0; --i) {
        if (m_slots[i].kind == kKindComfortNoise) {
            Remove(i);
            return true;
        }
    }
    return false;
}

bool JbPacketStore::HasOnlyComfortNoise() const
{
    bool any = false;
    for (int i = 0; i < m_end; ++i) {
        if (m_slots[i].kind == kKindSpeech)
            return false;
        any = any || m_slots[i].kind == kKindComfortNoise;
    }
    return any;
}

bool JbPacketStore::LatestTimestamp(uint32_t* aTimestamp) const
{
    for (int i = m_end - 1; i >= 0; --i) {
        if (m_slots[i].kind == kKindSpeech) {
            *aTimestamp = m_slots[i].timestamp;
            return true;
        }
    }
    return false;
}

int JbPacketStore::CutTo(int aKeep)
{
    int discarded = 0;
    // aKeep must not be negative, so that each pass finds an occupied slot. Both kinds count, and
    // the signed comparison keeps the order across timestamp wrap.
    while (m_count > aKeep) {
        int oldest = -1;
        for (int i = 0; i < m_end; ++i) {
            if (m_slots[i].kind != 0 &&
                (oldest < 0 || static_cast<int32_t>(m_slots[i].timestamp - m_slots[oldest].timestamp) < 0))
                oldest = i;
        }
        Remove(oldest);
        ++discarded;
    }
    return discarded;
}
