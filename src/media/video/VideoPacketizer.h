#pragma once
// The wire form of the video streams. The sending side cuts one coded picture into RTP payloads (H.263 payloads
// as the encoder made them; H.264 NAL units as single-NAL-unit packets or FU-A fragments) and adds parity packets
// for forward error correction; the receiving side rebuilds one lost packet of a protected pair from them. The RTP
// header is the session's: a payload leaves with its header values in a slot.
#include <cstdint>
#include <functional>
#include <vector>

// One packet of the send ring, the parity history or a receive ring.
struct VideoPacketSlot
{
    uint32_t nPayloadLength;
    uint32_t nTimestamp;
    uint16_t nSequence;
    uint16_t nPriority;
    uint32_t bMarker;
    uint8_t payload[2000];
};

namespace VideoPacketization {
constexpr uint32_t kSlotPayloadSize = sizeof(VideoPacketSlot::payload);
// (1080 - 13) down to a multiple of 4; 13 is what a parity packet adds: its prefix byte and 12-byte header.
constexpr uint32_t kMediaPayloadLimit = 1064;
constexpr uint32_t kFragmentLimit = kMediaPayloadLimit - 1;
constexpr uint32_t kFecHeaderSize = 13;
constexpr int kH263PayloadType = 34;
constexpr int kH264PayloadType = 98; // parity packets too
constexpr int kFecPacketType = 30; // low five bits of a parity packet's first byte
constexpr uint16_t kCompatiblePriority = 5;
constexpr int kMaxPayloads = 1000; // entries of an encoder's payload list
constexpr int kRingSize = 1000;
constexpr int kFecMaxDistance = 23; // sequence numbers a parity packet's mask can reach past its base

// Rebuilds what the parity slots of one picture can: aMedia holds the picture's media slots in sequence order, aFec
// its parity slots. A parity slot that protects one or two packets of which exactly one is missing rebuilds it into
// a slot from aNewSlot, inserted into aMedia in order, and is removed; one whose packets all came, or that protects
// more than two, is removed; one whose two packets are both missing stays for a later pass. Returns the number of
// packets rebuilt.
int RecoverPackets(std::vector<VideoPacketSlot*>& aMedia, std::vector<VideoPacketSlot*>& aFec,
                   const std::function<VideoPacketSlot*()>& aNewSlot);

// aOut = aFirst ^ aSecond over aCount bytes; aOut overlaps neither.
void XorBytes(uint8_t* __restrict aOut, const uint8_t* aFirst, const uint8_t* aSecond, uint32_t aCount);
} // namespace VideoPacketization

// The capture channel's packetiser: its send ring, its parity history and the priority it remembers between
// pictures. One thread uses it at a time (the channel's worker).
class CVideoPacketizer
{
public:
    // Gets each finished packet with its payload type, in sending order.
    using PacketSink = std::function<void(const VideoPacketSlot& aSlot, int aPayloadType)>;

    CVideoPacketizer();

    void SetChannelId(int aId) { m_nChannelId = aId; }
    // Every packet at priority 5, and a warning before an FU-A cut that other products may not decode.
    void SetCompatibilityMode(bool aOn) { m_bCompatible = aOn; }
    // Relayed: a picture that is not a reference after one that was not either goes at priority 0.
    void SetRelayed(bool aOn) { m_bRelayed = aOn; }
    // 0, 50 or 100.
    void SetFecPercent(int aPercent) { m_nFecPercent = aPercent; }

    // The encoder's payload lists (addresses and sizes, ended by a size of 0 or the 1000th entry). Each packet takes
    // the next sequence number from aSequence. Returns the number of packets sent, or -1 when the picture was
    // refused (nothing is sent then).
    int PacketizeH263(uint8_t* const* aPayloads, const int32_t* aSizes, uint32_t aTimestamp, uint16_t& aSequence,
                      const PacketSink& aSink);
    // NAL units with their start codes.
    int PacketizeH264(uint8_t* const* aNalUnits, const int32_t* aSizes, uint32_t aTimestamp, uint16_t& aSequence,
                      const PacketSink& aSink);

    int RingIndex() const { return m_nRingIndex; }

private:
    VideoPacketSlot& NextSlot();
    void Send(VideoPacketSlot& aSlot, int aPayloadType, const PacketSink& aSink);
    void SendFecPackets(int aCount, int aRefIdc, uint32_t aTimestamp, uint16_t& aSequence, const PacketSink& aSink);
    void SendFecPacket(const VideoPacketSlot* aFirst, const VideoPacketSlot* aSecond, int aRefIdc, uint32_t aTimestamp,
                       uint16_t& aSequence, const PacketSink& aSink);

    std::vector<VideoPacketSlot> m_Ring;
    std::vector<VideoPacketSlot> m_FecHistory;
    int m_nRingIndex = 0;
    int m_nChannelId = 0;
    int m_nFecPercent = 0;
    int m_nPreviousRefIdc = -1;
    bool m_bCompatible = false;
    bool m_bRelayed = true;
};
