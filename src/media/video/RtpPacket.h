#pragma once
// The owning RTP packet of the send path: header, CSRCs, extension and payload in one buffer.
#include <cstdint>

class CRTPPacket
{
public:
    enum
    {
        MinCapacity = 1152
    };

    explicit CRTPPacket(uint32_t aCapacity = MinCapacity);
    virtual ~CRTPPacket();
    CRTPPacket(const CRTPPacket&) = delete;
    CRTPPacket& operator=(const CRTPPacket&) = delete;

    // False when the buffer could not be grown; the packet is then left empty.
    [[nodiscard]] bool Assign(const uint8_t* aBytes, uint32_t aSize);

    uint32_t HeaderLength() const;
    int GetVersion() const { return m_buffer[0] >> 6; }
    void SetVersion(int aVersion) { m_buffer[0] = static_cast<uint8_t>((m_buffer[0] & 0x3F) | (aVersion << 6)); }
    bool GetExtensionBit() const { return (m_buffer[0] & 0x10) != 0; }
    void SetExtensionBit(bool aOn)
    {
        m_buffer[0] = static_cast<uint8_t>(aOn ? m_buffer[0] | 0x10 : m_buffer[0] & ~0x10);
    }
    int GetCsrcCount() const { return m_buffer[0] & 0x0F; }
    void SetCsrcCount(int aCount) { m_buffer[0] = static_cast<uint8_t>((m_buffer[0] & 0xF0) | (aCount & 0x0F)); }
    bool GetMarker() const { return (m_buffer[1] & 0x80) != 0; }
    void SetMarker(bool aOn) { m_buffer[1] = static_cast<uint8_t>(aOn ? m_buffer[1] | 0x80 : m_buffer[1] & 0x7F); }
    int GetPayloadType() const { return m_buffer[1] & 0x7F; }
    void SetPayloadType(int aType) { m_buffer[1] = static_cast<uint8_t>((m_buffer[1] & 0x80) | (aType & 0x7F)); }
    uint16_t GetSequenceNumber() const;
    void SetSequenceNumber(uint16_t aSeq);
    uint32_t GetTimestamp() const;
    void SetTimestamp(uint32_t aTimestamp);
    uint32_t GetSsrc() const;
    void SetSsrc(uint32_t aSsrc);
    uint32_t GetCsrc(int aIndex) const;

    uint8_t* GetPayload() const { return m_buffer + HeaderLength(); }
    uint32_t GetPayloadLength() const { return m_payloadLength; }
    // False when header and payload would not fit the buffer.
    bool SetPayloadLength(uint32_t aLength);
    uint32_t GetTotalLength() const { return m_totalLength; }
    uint32_t GetCapacity() const { return m_capacity; }
    const uint8_t* GetBuffer() const { return m_buffer; }

    // False when the index is beyond the 15 CSRCs the header holds or the grown packet would not fit.
    bool AddCsrc(int aIndex, uint32_t aValue);
    // Only when no extension exists and aLength > 0.
    bool AddExtension(uint16_t aProfile, const uint8_t* aBytes, uint32_t aLength);

    uint32_t m_tag = 0;

private:
    uint8_t* m_buffer;
    uint32_t m_payloadLength = 0;
    uint32_t m_totalLength = 0;
    uint32_t m_capacity;
    uint32_t m_spare = 1;
};
