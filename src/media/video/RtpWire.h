#pragma once
// Reading and writing the RTP and RTCP wire forms: big-endian fields, the RTP header check and the bounded walk of
// an RTCP compound. Depends on nothing else of the engine.
#include <cstdint>

namespace RtpWire {

inline uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
inline uint32_t Get32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 |
           p[3];
}
inline void Put16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v >> 8);
    p[1] = static_cast<uint8_t>(v);
}
inline void Put32(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// Header length of a received packet: 12 + 4 x CSRCs; with the X bit, 2 more bytes when the word behind the CSRC
// list is nonzero, else 4 + 4 x its length words. Reads nothing at or beyond aSize.
uint32_t HeaderLength(const uint8_t* aPacket, uint32_t aSize);

enum class RtpCheck
{
    Ok,
    NullPacket,
    BadVersion,
    ShortHeader,
    PaddingTooLong,
    PaddingZero
};
// The received-packet check; aHeader and aPayload (when given) receive the header length and the payload length
// without padding.
RtpCheck CheckRtp(const uint8_t* aPacket, uint32_t aSize, uint32_t* aHeader = nullptr, uint32_t* aPayload = nullptr);

// True for a packet whose second byte marks an RTCP packet type (200..204).
inline bool IsRtcpType(uint8_t aType)
{
    return aType >= 200 && aType <= 204;
}

constexpr uint8_t kSr = 200, kRr = 201, kSdes = 202, kBye = 203, kApp = 204;
constexpr uint32_t kReportBlockBytes = 24;

// A compound is accepted when its first packet has version 2, no padding and an RTCP type, every packet has
// version 2 and the packet lengths add up exactly to the compound.
[[nodiscard]] bool CheckCompound(const uint8_t* aData, uint32_t aLength);

struct RtcpPacket
{
    uint8_t type = 0;
    uint8_t count = 0; // the 5-bit field
    uint32_t length = 0; // bytes, (length field + 1) x 4, within the compound
    const uint8_t* data = nullptr;
};

// Walks a compound by its length fields; a packet whose length runs past the end, or a type outside 200..204,
// ends the walk.
class RtcpWalk
{
public:
    RtcpWalk(const uint8_t* aData, uint32_t aLength) : m_data(aData), m_length(aLength) {}
    [[nodiscard]] bool Next(RtcpPacket& aOut);

private:
    const uint8_t* m_data;
    uint32_t m_length;
    uint32_t m_offset = 0;
};

struct ReportBlock
{
    uint32_t ssrc = 0;
    uint8_t fractionLost = 0;
    uint32_t cumulativeLost = 0; // 24 bits
    uint32_t extendedHighest = 0;
    uint32_t jitter = 0;
    uint32_t lsr = 0;
    uint32_t dlsr = 0;
};
void ReadReportBlock(const uint8_t* aBlock, ReportBlock& aOut);
void WriteReportBlock(uint8_t* aBlock, const ReportBlock& aIn);

struct SenderInfo
{
    uint32_t ntpSeconds = 0, ntpFraction = 0, rtpTimestamp = 0, packetCount = 0, octetCount = 0;
};

// The report blocks of an SR or RR that lie inside the packet: min(count, what the length holds). aFirst points
// at the first block (null when none).
uint32_t ReportBlocks(const RtcpPacket& aPacket, const uint8_t** aFirst);
// The sender SSRC of any packet type; false for a packet shorter than 8 bytes.
[[nodiscard]] bool SenderSsrc(const RtcpPacket& aPacket, uint32_t& aSsrc);
// False for an SR shorter than its 28-byte sender section.
[[nodiscard]] bool ReadSenderInfo(const RtcpPacket& aPacket, SenderInfo& aOut);

// SDES: chunks and items within the packet. The visitor is called for each chunk (item type 0) and item.
struct SdesItem
{
    uint32_t ssrc = 0;
    uint8_t type = 0; // 0: the chunk's start
    uint8_t length = 0;
    const uint8_t* text = nullptr;
};
template <typename F>
void ForEachSdes(const RtcpPacket& aPacket, F&& aVisit);

// BYE: the SSRCs the packet holds, at most its count.
uint32_t ByeCount(const RtcpPacket& aPacket);
inline uint32_t ByeSsrc(const RtcpPacket& aPacket, uint32_t aIndex)
{
    return Get32(aPacket.data + 4 + 4 * aIndex);
}

// APP: false for a packet shorter than 12 bytes; the value is the 4 bytes behind the name when present.
[[nodiscard]] bool ReadApp(const RtcpPacket& aPacket, uint32_t& aSsrc, const uint8_t** aName, const uint8_t** aValue);

template <typename F>
void ForEachSdes(const RtcpPacket& aPacket, F&& aVisit)
{
    uint32_t offset = 4;
    for (uint32_t chunk = 0; chunk < aPacket.count && offset + 4 <= aPacket.length; ++chunk) {
        SdesItem start;
        start.ssrc = Get32(aPacket.data + offset);
        aVisit(start);
        uint32_t at = offset + 4;
        // Items run to a type 0; one that would reach the end of the packet ends the chunk.
        while (at < aPacket.length && aPacket.data[at] != 0) {
            if (at + 2 > aPacket.length || at + 2 + aPacket.data[at + 1] > aPacket.length) {
                at = aPacket.length;
                break;
            }
            SdesItem item;
            item.ssrc = start.ssrc;
            item.type = aPacket.data[at];
            item.length = aPacket.data[at + 1];
            item.text = aPacket.data + at + 2;
            aVisit(item);
            at += 2 + item.length;
        }
        // The next chunk starts on the 32-bit boundary after the terminating null item.
        offset = offset + 4 + ((at - offset) & ~3u);
    }
}

} // namespace RtpWire
