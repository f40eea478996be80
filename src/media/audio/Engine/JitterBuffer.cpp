/*
 * Parses RTP packets into a store ordered by timestamp and hands out decoded 10 ms blocks through
 * the playout. A codec must be registered first: its payload type and decoder sit in a slot that
 * packet intake searches when the type or the sender changes. Intake then gives the playout the
 * new decoder, tracks packet size and jitter, and drops late or duplicate speech before storing.
 * The output call applies a pending packet size to the store's capacity, then lets the playout
 * decode. Both directions share one instance, which also keeps the last error.
 */
#include "JitterBuffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "JbPacketStore.h"
#include "JbPlayout.h"
#include "ZrLog.h"

namespace {

// Static RTP payload type for comfort noise. TypeAllowed leaves it out, so it can't be registered,
// and JbRecIn lets it through without a slot.
constexpr int kComfortNoiseType = 13;
constexpr int kMaxPayloadLength = 55146;

struct CodecSlot
{
    const char* name;
    const char* lowerName;
    int rate;
    bool takesDecoder;
};

// Slot order: mu-law, A-law, wide band, 30 ms wide band, G.729.
constexpr CodecSlot kSlots[] = {
    {"G711u", "g711u", 8000, true}, {"G711a", "g711a", 8000, true}, {"IPCMWB", "ipcmwb", 16000, true},
    {"VX30", "vx30", 16000, false}, {"G729", "g729", 8000, true},
};
constexpr int kSlotCount = sizeof(kSlots) / sizeof(kSlots[0]);
// Index into kSlots, so it must follow a reordering of the table. JbRecIn refuses this slot's type
// because the slot holds no decoder.
constexpr int kVx30Slot = 3;

// Accepts three spellings: g711u, G711u and G711U match, while g711U does not.
bool NameMatches(const CodecSlot& aSlot, const char* aName)
{
    if (std::strcmp(aName, aSlot.lowerName) == 0)
        return true;
    // Upper-case spelling of the G.711 names as well as their mixed case.
    char upper[16] = {};
    std::strncpy(upper, aSlot.name, sizeof(upper) - 1);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return std::strcmp(aName, aSlot.name) == 0 || std::strcmp(aName, upper) == 0;
}

bool TypeAllowed(int aType)
{
    return aType == 0 || aType == 8 || aType == 18 || (aType >= 96 && aType <= 127);
}

uint32_t ReadU32(const uint8_t* aBytes)
{
    return (uint32_t{aBytes[0]} << 24) | (uint32_t{aBytes[1]} << 16) | (uint32_t{aBytes[2]} << 8) | aBytes[3];
}

// Packets kept after a cut, by packet duration in samples at 8 kHz.
int KeepAfterCut(int aSamples8k)
{
    // At the steps from 40 to 320 samples the counts leave 60 to 100 ms of sound: 160 samples are
    // 20 ms, so five packets leave 100 ms.
    if (aSamples8k <= 40)
        return 12;
    if (aSamples8k <= 80)
        return 7;
    if (aSamples8k <= 160)
        return 5;
    if (aSamples8k <= 240)
        return 3;
    if (aSamples8k <= 320)
        return 2;
    return 1;
}

} // namespace

struct JbInstance
{
    int lastError = 0;
    int slotType[kSlotCount] = {-1, -1, -1, -1, -1};
    JbDecoder slotDecoder[kSlotCount] = {};
    int rate = 8000;
    // Payload type the playout was last set up for. The values -2 after an init and -1 after a
    // change of SSRC match no 7-bit type, so the next speech packet goes through the slot search.
    int typeInUse = -2;
    uint32_t ssrc = 0;
    bool haveSsrc = false;
    bool firstPacket = true;
    uint16_t lastSequence = 0;
    uint32_t lastTimestamp = 0;
    int packets = 0;
    int wraps = 0;
    bool packetSizeChanged = false;
    int packetSize = 960;
    int64_t jitter = 0;
    int32_t lastTransit = 0;
    int maxLevel = 0;
    int discardedSamples = 0;
    JbPacketStore store;
    JbPlayout playout;
};

namespace {

int Fail(JbInstance* aInstance, int aCode)
{
    aInstance->lastError = aCode;
    return -1;
}

int Shift(const JbInstance* aInstance)
{
    return aInstance->rate == 16000 ? 1 : 0;
}

} // namespace

int JbCreate(JbInstance** aInstance)
{
    if (!aInstance)
        return -1;
    *aInstance = new (std::nothrow) JbInstance();
    if (!*aInstance)
        return -1;
    // The instance can exist while its store failed to get memory; it is then deleted and the
    // caller gets a null pointer.
    if (!(*aInstance)->store.IsAllocated()) {
        delete *aInstance;
        *aInstance = nullptr;
        return -1;
    }
    return 0;
}

void JbFree(JbInstance* aInstance)
{
    delete aInstance;
}

// The checks run before the slot is written, so a refused registration leaves it as it was.
// Registering a codec again under another free type replaces its type and decoder; under the same
// type it fails as taken.
int JbRegisterCodec(JbInstance* aInstance, const char* aName, int aRate, int aPayloadType, const JbDecoder* aDecoder)
{
    if (!aInstance)
        return -1;
    if (!aName)
        return Fail(aInstance, kJbErrorNoDecoder);
    int slot = -1;
    for (int i = 0; i < kSlotCount && slot < 0; ++i) {
        if (NameMatches(kSlots[i], aName))
            slot = i;
    }
    if (slot < 0 || kSlots[slot].rate != aRate)
        return Fail(aInstance, kJbErrorCodecName);
    for (int type : aInstance->slotType) {
        if (type == aPayloadType)
            return Fail(aInstance, kJbErrorTypeTaken);
    }
    if (!TypeAllowed(aPayloadType))
        return Fail(aInstance, kJbErrorTypeNotAllowed);
    if (kSlots[slot].takesDecoder && (!aDecoder || !aDecoder->plugin))
        return Fail(aInstance, kJbErrorNoDecoder);
    aInstance->slotType[slot] = aPayloadType;
    aInstance->slotDecoder[slot] = kSlots[slot].takesDecoder ? *aDecoder : JbDecoder{};
    aInstance->lastError = 0;
    return 0;
}

// A bad rate is refused before the reset, a bad payload type after it, which leaves an emptied
// instance with no codec. Type and rate must agree: 97 at 8000 Hz fails because IPCMWB is listed
// at 16000.
int JbInitCodec(JbInstance* aInstance, const JbDecoder* aDecoder, int aRate, int aPayloadType)
{
    if (!aInstance)
        return -1;
    if (aRate != 8000 && aRate != 16000)
        return Fail(aInstance, kJbErrorBadRate);
    // Clearing the types first keeps the registration at the end from finding aPayloadType taken
    // by an earlier setup.
    for (int& type : aInstance->slotType)
        type = -1;
    aInstance->rate = aRate;
    aInstance->typeInUse = -2;
    aInstance->packetSize = 960;
    aInstance->packetSizeChanged = false;
    aInstance->firstPacket = true;
    aInstance->haveSsrc = false;
    aInstance->store.Empty();
    aInstance->store.SetCapacityForPacketSize(aInstance->packetSize);
    if (aInstance->playout.Init(aRate, 0, true) != 0)
        return Fail(aInstance, kJbErrorBadRate);
    const char* name = nullptr;
    switch (aPayloadType) {
    case 0:
        name = "G711u";
        break;
    case 8:
        name = "G711a";
        break;
    case 18:
        name = "G729";
        break;
    case 97:
        name = "IPCMWB";
        break;
    default:
        return Fail(aInstance, kJbErrorTypeNotAllowed);
    }
    return JbRegisterCodec(aInstance, name, aRate, aPayloadType, aDecoder);
}

int JbRecIn(JbInstance* aInstance, const uint8_t* aPacket, int aLength, uint32_t aArrival)
{
    if (!aInstance)
        return -1;
    if (!aPacket || aLength <= 11)
        return Fail(aInstance, kJbErrorMalformed);
    const int csrcCount = aPacket[0] & 0x0F;
    const int padding = (aPacket[0] & 0x20) ? aPacket[aLength - 1] : 0;
    const int payloadType = aPacket[1] & 0x7F;
    const uint16_t sequence = static_cast<uint16_t>((aPacket[2] << 8) | aPacket[3]);
    const uint32_t timestamp = ReadU32(aPacket + 4);
    const uint32_t ssrc = ReadU32(aPacket + 8);
    if (!aInstance->haveSsrc || ssrc != aInstance->ssrc) {
        aInstance->ssrc = ssrc;
        aInstance->haveSsrc = true;
        aInstance->typeInUse = -1;
    }
    // One CSRC entry gives 12 + 4 = 16; an extension of two words adds its 4-byte header and 8
    // bytes, so the payload starts at 28.
    int payloadOffset = 12 + 4 * csrcCount;
    // A header extension is not payload: the decoder must not hear it.
    if ((aPacket[0] & 0x10) && payloadOffset + 4 <= aLength)
        payloadOffset += 4 + 4 * ((aPacket[payloadOffset + 2] << 8) | aPacket[payloadOffset + 3]);
    else if (aPacket[0] & 0x10)
        payloadOffset = aLength;
    // CSRC, extension or padding counts larger than the packet make this less than 1, which is
    // refused before the payload pointer is formed.
    const int payloadLength = aLength - payloadOffset - padding;
    if (payloadLength < 1 || payloadLength > kMaxPayloadLength) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "JitterBuffer::RecIn: malformed packet of %d bytes", aLength);
        return Fail(aInstance, kJbErrorMalformed);
    }
    const uint8_t* payload = aPacket + payloadOffset;

    if (payloadType != aInstance->typeInUse && payloadType != kComfortNoiseType) {
        int slot = -1;
        for (int i = 0; i < kSlotCount && slot < 0; ++i) {
            if (aInstance->slotType[i] == payloadType)
                slot = i;
        }
        if (slot < 0 || slot == kVx30Slot) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "JitterBuffer::RecIn: no decoder for payload type %d", payloadType);
            return Fail(aInstance, kJbErrorNoDecoder);
        }
        aInstance->rate = kSlots[slot].rate;
        // The packet's own timestamp becomes the pending playout position, so the lateness check
        // below sees it as due now. The store is emptied because its packets belong to the
        // previous decoder.
        aInstance->playout.SetCodec(aInstance->slotDecoder[slot].plugin, aInstance->slotDecoder[slot].instance,
                                    aInstance->rate, timestamp);
        aInstance->store.Empty();
        aInstance->typeInUse = payloadType;
        aInstance->firstPacket = true;
    }
    const int s = Shift(aInstance);

    if (aInstance->firstPacket) {
        aInstance->firstPacket = false;
        aInstance->lastSequence = sequence;
        aInstance->lastTimestamp = timestamp;
        aInstance->packets = 1;
        aInstance->lastTransit = static_cast<int32_t>(timestamp - aArrival);
    } else {
        // Modular difference: 0 after 65535 gives 1 and counts as a wrap. A negative one is a
        // reordered packet, which leaves the last values alone.
        const int16_t seqDiff = static_cast<int16_t>(sequence - aInstance->lastSequence);
        if (seqDiff >= 0) {
            const int32_t tsDiff = static_cast<int32_t>(timestamp - aInstance->lastTimestamp);
            if (sequence < aInstance->lastSequence)
                ++aInstance->wraps;
            // Dividing by the sequence step allows for loss: two numbers and 320 timestamp units
            // on still mean 160 per packet. JbRecOut passes a new size to the store.
            if (seqDiff > 0 && tsDiff > 0 && int64_t{seqDiff} * aInstance->packetSize != tsDiff &&
                tsDiff / seqDiff <= kAudioDecoderMaxSamples) {
                aInstance->packetSize = tsDiff / seqDiff;
                aInstance->packetSizeChanged = true;
            }
            aInstance->lastSequence = sequence;
            aInstance->lastTimestamp = timestamp;
        }
        ++aInstance->packets;
        const int32_t transit = static_cast<int32_t>(timestamp - aArrival);
        // Modular, as the timestamps are: a sender's jump must not overflow the estimate.
        const int64_t d = std::llabs(int64_t{
            static_cast<int32_t>(static_cast<uint32_t>(aInstance->lastTransit) - static_cast<uint32_t>(transit))});
        // The RFC 3550 estimate scaled by 16, moved a sixteenth of the way with rounding: from 0,
        // d = 160 gives a step of 2560 and a jitter of 160, or ten samples.
        const int64_t step = 16 * d - aInstance->jitter;
        aInstance->jitter += (step + (step >= 0 ? 8 : -8)) / 16;
        aInstance->lastTransit = transit;
    }

    // typeInUse can outlast its slot entry: registering the same codec under another type drops
    // the old one, and packets still using it stop here.
    bool registered = payloadType == kComfortNoiseType;
    for (int type : aInstance->slotType)
        registered = registered || type == payloadType;
    if (!registered)
        return Fail(aInstance, kJbErrorNoDecoder);

    // Room is made before the insert. The discarded total is an estimate that counts the current
    // packet size for each packet cut.
    if (aInstance->store.Count() >= aInstance->store.Capacity()) {
        const int discarded = aInstance->store.CutTo(KeepAfterCut(aInstance->packetSize >> s));
        aInstance->discardedSamples += discarded * aInstance->packetSize;
    }

    const uint32_t position = aInstance->playout.PlayoutPosition();
    const int32_t ahead = static_cast<int32_t>(timestamp - position);
    const bool speech = payloadType != kComfortNoiseType;
    // With 160 samples per packet, speech exactly 160 behind is kept, a packet 320 behind is
    // dropped, and one more than 3200 behind is let in again. A dropped late or duplicate packet
    // still makes the call succeed.
    const bool inTime =
        ahead >= 0 || ahead < -20 * aInstance->packetSize || (speech && ahead == -aInstance->packetSize);
    if (inTime && !(speech && aInstance->store.HasSpeechAt(timestamp))) {
        const int kind = speech ? JbPacketStore::kKindSpeech : JbPacketStore::kKindComfortNoise;
        if (!aInstance->store.Insert(timestamp, kind, payload, payloadLength)) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "JitterBuffer::RecIn: the store refused a packet of %d bytes",
                           payloadLength);
            return Fail(aInstance, kJbErrorNoMemory);
        }
    }
    if (aInstance->store.Count() > aInstance->maxLevel)
        aInstance->maxLevel = aInstance->store.Count();
    aInstance->lastError = 0;
    return 0;
}

int JbRecOut(JbInstance* aInstance, int16_t* aOut, int* aOutLength, uint32_t* aSsrc)
{
    if (!aInstance)
        return -1;
    if (!aOut || !aOutLength)
        return Fail(aInstance, kJbErrorNoDecoder);
    // The size is brought to the 8 kHz scale first, so 320 samples at 16000 Hz count as 160.
    if (aInstance->packetSizeChanged) {
        aInstance->store.SetCapacityForPacketSize(aInstance->packetSize >> Shift(aInstance));
        aInstance->packetSizeChanged = false;
    }
    if (aInstance->playout.Output(aInstance->store, aOut, aOutLength) != 0)
        return Fail(aInstance, aInstance->playout.Error() ? aInstance->playout.Error() : kJbErrorDecoder);
    if (aSsrc)
        *aSsrc = aInstance->ssrc;
    aInstance->lastError = 0;
    return 0;
}

int JbGetOutputType(const JbInstance* aInstance)
{
    return aInstance ? aInstance->playout.OutputType() : 0;
}

int JbGetLastError(const JbInstance* aInstance)
{
    return aInstance ? aInstance->lastError : 0;
}

int JbGetStatistics(const JbInstance* aInstance, JbStatistics* aStatistics)
{
    if (!aInstance || !aStatistics)
        return -1;
    aStatistics->storedPackets = aInstance->store.Count();
    aStatistics->discardedSamples = aInstance->discardedSamples;
    aStatistics->jitter = static_cast<int>(std::min<int64_t>(aInstance->jitter, INT32_MAX));
    aStatistics->maxLevel = aInstance->maxLevel;
    aStatistics->mode = aInstance->playout.Mode();
    aStatistics->expansions = aInstance->playout.ExpansionCount();
    aStatistics->minimumLevel = aInstance->playout.MinimumLevel();
    aStatistics->rate = aInstance->playout.Rate();
    aStatistics->decisions = aInstance->playout.Decisions();
    return 0;
}
