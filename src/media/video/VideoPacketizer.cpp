/*
 * Turns coded pictures into sequenced packets and repairs losses from parity packets. For sending,
 * PacketizeH263 or PacketizeH264 fills the next ring slot, gives it a number from the caller's
 * counter and hands it to the sink; H.264 pictures worth protecting are also copied to a history,
 * from which SendFecPackets makes parity once the media packets are out. For receiving,
 * RecoverPackets reads the same 13-byte parity header that SendFecPacket writes, so the two must
 * change together. Sequence numbers wrap at 16 bits and are compared with that in mind.
 */
#include "VideoPacketizer.h"

#include <algorithm>
#include <cstring>

#include "ZrLog.h"

using namespace VideoPacketization;

namespace {

int CountEntries(const int32_t* aSizes)
{
    int n = 0;
    // The limit is tested first, so a full list of 1000 entries needs no closing 0 and nothing
    // past it is read. A negative size counts as an entry and is left to the callers to refuse.
    while (n < kMaxPayloads && aSizes[n] != 0)
        ++n;
    return n;
}

// The NAL unit past its start code (00 00 00 01, or the short 00 00 01 some encoders put before later slices).
bool StripStartCode(const uint8_t* aUnit, int32_t aSize, const uint8_t*& aNal, uint32_t& aNalLength)
{
    if (aUnit == nullptr || aSize < 4)
        return false;
    int code = 0;
    if (aUnit[0] == 0 && aUnit[1] == 0 && aUnit[2] == 0 && aUnit[3] == 1)
        code = 4;
    else if (aUnit[0] == 0 && aUnit[1] == 0 && aUnit[2] == 1)
        code = 3;
    // At least one byte must follow the start code, because callers read nal[0]. Four bytes 00 00
    // 00 01 fail, while 00 00 01 65 gives a unit of length 1. On failure the outputs keep their
    // old values.
    if (code == 0 || aSize - code < 1)
        return false;
    aNal = aUnit + code;
    aNalLength = static_cast<uint32_t>(aSize - code);
    return true;
}

void PutLe16(uint8_t* aOut, uint32_t aValue)
{
    aOut[0] = static_cast<uint8_t>(aValue);
    aOut[1] = static_cast<uint8_t>(aValue >> 8);
}

void PutLe32(uint8_t* aOut, uint32_t aValue)
{
    // Written byte by byte, so neither the host's byte order nor alignment matters; the parity
    // header has its 32-bit field at the odd offset 9.
    PutLe16(aOut, aValue);
    PutLe16(aOut + 2, aValue >> 16);
}

uint32_t GetLe16(const uint8_t* aIn)
{
    return aIn[0] | (static_cast<uint32_t>(aIn[1]) << 8);
}

uint32_t GetLe32(const uint8_t* aIn)
{
    return GetLe16(aIn) | (GetLe16(aIn + 2) << 16);
}

// The header fields and the used part of the payload, not the whole slot.
void CopySlot(VideoPacketSlot& aTo, const VideoPacketSlot& aFrom)
{
    aTo.nPayloadLength = aFrom.nPayloadLength;
    aTo.nTimestamp = aFrom.nTimestamp;
    aTo.nSequence = aFrom.nSequence;
    aTo.nPriority = aFrom.nPriority;
    aTo.bMarker = aFrom.bMarker;
    std::memcpy(aTo.payload, aFrom.payload, aFrom.nPayloadLength);
}

// Sequence numbers compared across their wrap.
bool SequenceBefore(uint16_t aFirst, uint16_t aSecond)
{
    // The 16-bit difference is read as signed: 65535 against 2 gives 65533, which is -3, so 65535
    // comes before 2. This holds for numbers less than 32768 apart.
    return static_cast<int16_t>(static_cast<uint16_t>(aFirst - aSecond)) < 0;
}

bool SlotBefore(const VideoPacketSlot* aSlot, uint16_t aSequence)
{
    return SequenceBefore(aSlot->nSequence, aSequence);
}

VideoPacketSlot* FindSequence(const std::vector<VideoPacketSlot*>& aMedia, uint16_t aSequence)
{
    // The binary search needs aMedia sorted by SequenceBefore, which is why rebuilt packets are
    // inserted in place and not appended.
    auto it = std::lower_bound(aMedia.begin(), aMedia.end(), aSequence, SlotBefore);
    return it != aMedia.end() && (*it)->nSequence == aSequence ? *it : nullptr;
}

// The lost packet from a parity slot and, for a pair, the packet that came. False when the parity slot's fields
// do not describe a packet it could hold.
bool Rebuild(const VideoPacketSlot& aFec, const VideoPacketSlot* aFound, VideoPacketSlot& aOut)
{
    const uint8_t* head = aFec.payload;
    const uint8_t* parity = head + kFecHeaderSize;
    // RecoverPackets has already checked that the payload is at least kFecHeaderSize long; without
    // that this unsigned subtraction would wrap.
    const uint32_t held = aFec.nPayloadLength - kFecHeaderSize;
    uint32_t length = GetLe16(head + 3);
    uint32_t timestamp = GetLe32(head + 9);
    if (aFound != nullptr) {
        // The field holds the XOR of both lengths, so XOR with the one that came gives the other.
        // For 1000 and 600 the field is 432, and 432 ^ 1000 is 600.
        length = (length ^ aFound->nPayloadLength) & 0xFFFFu;
        timestamp ^= aFound->nTimestamp;
    }
    if (length > kSlotPayloadSize || held < length)
        return false;
    // The parity is XORed only as far as both packets reach; beyond that it holds the longer one's
    // bytes unchanged. With 600 received and 1000 lost, 600 bytes are XORed and 400 copied.
    // Without a partner everything is copied.
    const uint32_t common = aFound != nullptr ? std::min(length, aFound->nPayloadLength) : 0;
    XorBytes(aOut.payload, parity, aFound != nullptr ? aFound->payload : parity, common);
    std::memcpy(aOut.payload + common, parity + common, length - common);
    aOut.nPayloadLength = length;
    aOut.nTimestamp = timestamp;
    // The parity packet carries neither priority nor marker, so a rebuilt last packet of a picture
    // comes without its marker. The caller fills in the sequence number.
    aOut.nPriority = 0;
    aOut.bMarker = 0;
    return true;
}

} // namespace

void VideoPacketization::XorBytes(uint8_t* __restrict aOut, const uint8_t* aFirst, const uint8_t* aSecond,
                                  uint32_t aCount)
{
    // Sixteen bytes a step (SSE2, which every x86-64 has); the compiler leaves a loop of unknown length scalar.
    typedef uint8_t Block __attribute__((vector_size(16)));
    uint32_t i = 0;
    for (; i + 16 <= aCount; i += 16) {
        Block a;
        Block b;
        // Copied through memcpy because the addresses need not be aligned: parity data starts 13
        // bytes into a payload.
        std::memcpy(&a, aFirst + i, 16);
        std::memcpy(&b, aSecond + i, 16);
        a ^= b;
        std::memcpy(aOut + i, &a, 16);
    }
    for (; i < aCount; ++i)
        aOut[i] = aFirst[i] ^ aSecond[i];
}

int VideoPacketization::RecoverPackets(std::vector<VideoPacketSlot*>& aMedia, std::vector<VideoPacketSlot*>& aFec,
                                       const std::function<VideoPacketSlot*()>& aNewSlot)
{
    int rebuilt = 0;
    for (auto it = aFec.begin(); it != aFec.end();) {
        const VideoPacketSlot& fec = **it;
        if (fec.nPayloadLength < kFecHeaderSize || fec.nPayloadLength > kSlotPayloadSize) {
            ZR_LOG_WRITE_A(2, "VideoPlayChannel::RecoverPackets: fec packet of %u bytes dropped", fec.nPayloadLength);
            it = aFec.erase(it);
            continue;
        }
        const uint16_t base = static_cast<uint16_t>(GetLe16(fec.payload + 1));
        // Bit d stands for the packet numbered base + d. The three bytes give bits 0 to 23, which
        // is where kFecMaxDistance comes from.
        const uint32_t mask = fec.payload[6] | (fec.payload[7] << 8) | (fec.payload[8] << 16);
        int guarded = 0;
        int missing = 0;
        uint16_t lost = 0;
        VideoPacketSlot* found = nullptr;
        for (int d = 0; d <= kFecMaxDistance; ++d) {
            if ((mask & (1u << d)) == 0)
                continue;
            const uint16_t sequence = static_cast<uint16_t>(base + d);
            ++guarded;
            if (VideoPacketSlot* slot = FindSequence(aMedia, sequence)) {
                found = slot;
            } else {
                ++missing;
                lost = sequence;
            }
        }
        if (guarded == 2 && missing == 2) {
            // A later parity slot in this same pass may supply one of the two. With 10 and 11 lost
            // from 10, 11, 12 and parity for (10,11), (11,12), (12,10), the first stays, the
            // second rebuilds 11 and the third rebuilds 10 from 12.
            ++it; // perhaps one of them comes later
            continue;
        }
        if ((guarded == 1 || guarded == 2) && missing == 1) {
            VideoPacketSlot* slot = aNewSlot ? aNewSlot() : nullptr;
            // Without a free slot the pass ends early; this parity slot and those after it stay in
            // aFec, so a later call can try again.
            if (slot == nullptr)
                return rebuilt;
            if (Rebuild(fec, guarded == 2 ? found : nullptr, *slot)) {
                slot->nSequence = lost;
                // Inserted at once, so the parity slots still to be visited find this packet as if
                // it had arrived.
                aMedia.insert(std::lower_bound(aMedia.begin(), aMedia.end(), lost, SlotBefore), slot);
                ++rebuilt;
            } else {
                ZR_LOG_WRITE_A(2, "VideoPlayChannel::RecoverPackets: fec packet for seq %u does not hold it", lost);
            }
        }
        // Reached when the parity slot was used, could not be used, or had nothing to repair; the
        // slot is only taken off the list here.
        it = aFec.erase(it);
    }
    return rebuilt;
}

// Both rings get their full size here and are not resized later in this file, so slot references
// stay valid while packets are built.
CVideoPacketizer::CVideoPacketizer() : m_Ring(kRingSize), m_FecHistory(kRingSize) {}

VideoPacketSlot& CVideoPacketizer::NextSlot()
{
    // Gives the same slot until Send moves the index on, so fill one slot and send it before
    // asking for the next.
    return m_Ring[m_nRingIndex];
}

void CVideoPacketizer::Send(VideoPacketSlot& aSlot, int aPayloadType, const PacketSink& aSink)
{
    // The sink runs before the index moves, and the slot is written again only when the ring comes
    // round 1000 packets later. A sink that keeps the reference for longer must copy the slot.
    aSink(aSlot, aPayloadType);
    m_nRingIndex = (m_nRingIndex + 1) % kRingSize;
}

int CVideoPacketizer::PacketizeH263(uint8_t* const* aPayloads, const int32_t* aSizes, uint32_t aTimestamp,
                                    uint16_t& aSequence, const PacketSink& aSink)
{
    const int count = CountEntries(aSizes);
    // A payload the slot cannot hold would be cut; the picture goes whole or not at all.
    for (int k = 0; k < count; ++k) {
        // All entries are checked before the first is sent, so a refused picture uses up no
        // sequence numbers.
        if (aSizes[k] < 0 || static_cast<uint32_t>(aSizes[k]) > kSlotPayloadSize || aPayloads[k] == nullptr) {
            ZR_LOG_WRITE_A(
                1, "VideoCaptureChannel(ID:%d)::OnH263EncodeFrame: rtp packet refused, size:%d, packet index:%d",
                m_nChannelId, aSizes[k], k);
            return -1;
        }
    }
    for (int k = 0; k < count; ++k) {
        const uint32_t size = static_cast<uint32_t>(aSizes[k]);
        // Only a warning: a payload between 1065 and 2000 bytes still goes out whole.
        if (size > kMediaPayloadLimit)
            ZR_LOG_WRITE_A(
                2, "VideoCaptureChannel(ID:%d)::OnH263EncodeFrame: rtp packet too large, size:%d, packet index:%d",
                m_nChannelId, aSizes[k], k);
        VideoPacketSlot& slot = NextSlot();
        std::memcpy(slot.payload, aPayloads[k], size);
        slot.nPayloadLength = size;
        slot.nTimestamp = aTimestamp;
        slot.nSequence = aSequence++;
        slot.nPriority = kCompatiblePriority;
        slot.bMarker = k + 1 == count ? 1 : 0;
        Send(slot, kH263PayloadType, aSink);
    }
    return count;
}

int CVideoPacketizer::PacketizeH264(uint8_t* const* aNalUnits, const int32_t* aSizes, uint32_t aTimestamp,
                                    uint16_t& aSequence, const PacketSink& aSink)
{
    const int count = CountEntries(aSizes);
    if (count == 0)
        return 0;
    const uint8_t* nal = nullptr;
    uint32_t nalLength = 0;
    int refIdc = 0;
    // The two nal_ref_idc bits of the first unit stand for the whole picture: 0x65 gives 3, 0x41
    // gives 2. If that unit has no start code the value stays 0, so the picture gets no parity.
    if (StripStartCode(aNalUnits[0], aSizes[0], nal, nalLength))
        refIdc = (nal[0] >> 5) & 3;
    int factor = 1;
    if (m_bRelayed) {
        // In a run of pictures at 1, all but the first drop to 0: values 3, 1, 1, 1, 2, 1 give
        // priorities 3, 1, 0, 0, 2, 1.
        factor = refIdc == 1 && m_nPreviousRefIdc == 1 ? 0 : 1;
        m_nPreviousRefIdc = refIdc;
    }
    const uint16_t priority = m_bCompatible ? kCompatiblePriority : static_cast<uint16_t>(refIdc * factor);
    // Parity is spent only on pictures with a value of 2 or 3. SendFecPacket relies on this, since
    // it writes the value less one into its prefix byte and priority.
    const bool protect = m_nFecPercent > 0 && refIdc > 1;
    int history = 0;
    int sent = 0;
    auto finish = [&](VideoPacketSlot& aSlot, uint32_t aLength, bool aMarker) {
        aSlot.nPayloadLength = aLength;
        aSlot.nTimestamp = aTimestamp;
        aSlot.nSequence = aSequence++;
        aSlot.nPriority = priority;
        aSlot.bMarker = aMarker ? 1 : 0;
        if (protect) {
            // A copy is kept because parity packets go through the same send ring and could
            // overwrite media slots still needed. Past 1000 packets the newest replace the oldest.
            VideoPacketSlot& kept = m_FecHistory[history++ % kRingSize];
            CopySlot(kept, aSlot);
        }
        Send(aSlot, kH264PayloadType, aSink);
        ++sent;
    };
    for (int k = 0; k < count; ++k) {
        if (!StripStartCode(aNalUnits[k], aSizes[k], nal, nalLength)) {
            ZR_LOG_WRITE_A(1, "VideoCaptureChannel(ID:%d)::OnH264EncodeFrame: no nal unit, size:%d, packet index:%d",
                           m_nChannelId, aSizes[k], k);
            continue;
        }
        const bool lastUnit = k + 1 == count;
        if (nalLength < kMediaPayloadLimit) {
            VideoPacketSlot& slot = NextSlot();
            std::memcpy(slot.payload, nal, nalLength);
            finish(slot, nalLength, lastUnit);
            continue;
        }
        // Sized as if the start code had four bytes, whichever it had.
        const int64_t total = nalLength + 4;
        if (m_bCompatible)
            ZR_LOG_WRITE_A(
                2,
                "VideoCaptureChannel(ID:%d)::OnH264EncodeFrame: rtp packet too large for deviding FUA packets, "
                "and other company's product maybe not decode correctly, size:%d, packet index:%d",
                m_nChannelId, static_cast<int>(total), k);
        // Signed: a fragment size above the limit less 6 makes the room test negative.
        const int64_t limit = kFragmentLimit;
        // Here total - 5 is the unit without its header byte, and this divides it by 1063,
        // rounding up. A unit of 3000 bytes has 2999 to send and gets 3 fragments.
        int64_t fragments = (total + limit - 6) / limit;
        // Rounds the average share so that it is a multiple of 4 once the two FU-A bytes are
        // added: 2999 / 3 is 999, which gives 998, and 998 + 2 is 1000.
        int64_t size = (((total - 5) / fragments + 2) & ~int64_t{3}) - 2;
        // With room for 4 more bytes the size is raised above the average, so the last fragment
        // comes out shorter than the rest: 1002, 1002 and 995 in the example.
        if (limit - size - 2 >= 4) {
            size += 4;
        } else {
            // Without that room the rounding loss collects in the last fragment, so fragments are
            // added until it fits too. A unit of 1064 bytes starts as one fragment with 1063 bytes
            // to carry, over the 1061 allowed, and becomes two of 530 and 533.
            while (total - (fragments - 1) * size - 5 > limit - 2) {
                ++fragments;
                size = (((total - 5) / fragments + 2) & ~int64_t{3}) - 2;
            }
        }
        const uint8_t header = nal[0];
        for (int64_t f = 0; f < fragments; ++f) {
            const bool last = f + 1 == fragments;
            const uint32_t length = static_cast<uint32_t>(last ? total - 5 - (fragments - 1) * size : size);
            VideoPacketSlot& slot = NextSlot();
            // The unit's header byte is not sent itself but split over these two: reference bits
            // beside type 28 (FU-A), then the start or end flag beside the original type. Header
            // 0x65 gives 0x7C, then 0x85 for the first, 0x05 between and 0x45 for the last.
            slot.payload[0] = static_cast<uint8_t>((header & 0xE0) | 28);
            slot.payload[1] = static_cast<uint8_t>((f == 0 ? 0x80 : last ? 0x40 : 0) | (header & 0x1F));
            std::memcpy(slot.payload + 2, nal + 1 + f * size, length);
            finish(slot, length + 2, lastUnit && last);
        }
    }
    if (protect)
        SendFecPackets(std::min(history, kRingSize), refIdc, aTimestamp, aSequence, aSink);
    // Counts media packets only. Parity packets take numbers from aSequence as well, so the
    // counter can advance further than this value.
    return sent;
}

void CVideoPacketizer::SendFecPackets(int aCount, int aRefIdc, uint32_t aTimestamp, uint16_t& aSequence,
                                      const PacketSink& aSink)
{
    const VideoPacketSlot* h = m_FecHistory.data();
    // At 50 the packets are paired off, and an odd last one is paired with the first: three
    // packets give (0,1) and (2,0). A lone packet gets no parity.
    if (m_nFecPercent == 50) {
        for (int i = 0; aCount > 1 && i < aCount; i += 2)
            SendFecPacket(&h[i], &h[(i + 1) % aCount], aRefIdc, aTimestamp, aSequence, aSink);
    } else if (m_nFecPercent >= 100 && aCount > 2) {
        // Each packet is paired with its successor and the last with the first, so a packet
        // normally has two chances of repair.
        for (int i = 0; i < aCount; ++i)
            SendFecPacket(&h[i], &h[(i + 1) % aCount], aRefIdc, aTimestamp, aSequence, aSink);
    } else if (m_nFecPercent >= 100 && aCount > 0) {
        // For two packets the circle above would send the same pair twice, so packet 0 is sent as
        // a plain copy and then the pair. A single packet gets just the copy.
        SendFecPacket(&h[0], nullptr, aRefIdc, aTimestamp, aSequence, aSink);
        if (aCount == 2)
            SendFecPacket(&h[0], &h[1], aRefIdc, aTimestamp, aSequence, aSink);
    }
}

void CVideoPacketizer::SendFecPacket(const VideoPacketSlot* aFirst, const VideoPacketSlot* aSecond, int aRefIdc,
                                     uint32_t aTimestamp, uint16_t& aSequence, const PacketSink& aSink)
{
    // The base must be the earlier number, as the mask only reaches forward. This turns the
    // closing pair (last, first) round.
    if (aSecond != nullptr && SequenceBefore(aSecond->nSequence, aFirst->nSequence))
        std::swap(aFirst, aSecond);
    const uint32_t distance = aSecond ? static_cast<uint16_t>(aSecond->nSequence - aFirst->nSequence) : 0;
    // The mask cannot express a greater distance, so the closing pair is left out for a picture of
    // 25 packets or more numbered in a row.
    if (aSecond != nullptr && (distance == 0 || distance > static_cast<uint32_t>(kFecMaxDistance)))
        return;
    const VideoPacketSlot* longer = aSecond && aSecond->nPayloadLength > aFirst->nPayloadLength ? aSecond : aFirst;
    const VideoPacketSlot* shorter = longer == aFirst ? aSecond : aFirst;
    const uint32_t length = longer->nPayloadLength;
    if (kFecHeaderSize + length > kSlotPayloadSize)
        return;
    VideoPacketSlot& slot = NextSlot();
    uint8_t* out = slot.payload;
    // Gives 0x3E for a value of 2 and 0x5E for 3; the low five bits are 30 in both.
    out[0] = static_cast<uint8_t>(((aRefIdc - 1) << 5) + kFecPacketType);
    PutLe16(out + 1, aFirst->nSequence);
    uint32_t lengths = aFirst->nPayloadLength;
    uint32_t timestamps = aFirst->nTimestamp;
    uint32_t mask = 1;
    if (aSecond != nullptr) {
        lengths ^= aSecond->nPayloadLength;
        // Packets of one picture share a timestamp, so a pair's field is 0, and the receiver gets
        // the value back from the packet that came.
        timestamps ^= aSecond->nTimestamp;
        mask |= 1u << distance;
    }
    PutLe16(out + 3, lengths & 0xFFFFu);
    // A pair's equal payload types cancel out to 0 under XOR; a lone packet keeps its 98.
    // RecoverPackets does not read this byte.
    out[5] = aSecond ? 0 : kH264PayloadType;
    out[6] = static_cast<uint8_t>(mask);
    out[7] = static_cast<uint8_t>(mask >> 8);
    out[8] = static_cast<uint8_t>(mask >> 16);
    PutLe32(out + 9, timestamps);
    const uint32_t common = aSecond != nullptr ? shorter->nPayloadLength : 0;
    // XOR covers the shorter length and the longer packet's tail is copied, as if the shorter were
    // padded with zeros. Without a second packet the count is 0 and shorter is null, hence the
    // test before its payload is used.
    XorBytes(out + kFecHeaderSize, longer->payload, aSecond != nullptr ? shorter->payload : longer->payload, common);
    std::memcpy(out + kFecHeaderSize + common, longer->payload + common, length - common);
    slot.nPayloadLength = kFecHeaderSize + length;
    slot.nTimestamp = aTimestamp;
    slot.nSequence = aSequence++;
    // One below the nal_ref_idc of the picture it protects.
    slot.nPriority = static_cast<uint16_t>(aRefIdc - 1);
    slot.bMarker = 0;
    Send(slot, kH264PayloadType, aSink);
}
