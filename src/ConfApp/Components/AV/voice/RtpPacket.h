#pragma once
// One RTP packet in a heap buffer of its own, its fixed header's fields read and written in network byte order.
#include <cstdint>

#define KW_RTP_PACKET_MIN_CAPACITY 1152

class CRtpPacket
{
public:
    // An empty packet of version 2 in a zeroed buffer of exactly aCapacity bytes.
    explicit CRtpPacket(int aCapacity);
    // A copy of aData, in a buffer of at least KW_RTP_PACKET_MIN_CAPACITY bytes (room for an extension word).
    CRtpPacket(const uint8_t* aData, int aLength);
    virtual ~CRtpPacket();
    CRtpPacket(const CRtpPacket&) = delete;
    CRtpPacket& operator=(const CRtpPacket&) = delete;

    // Copies aData in (a larger buffer when it does not fit); returns the header length.
    int Assign(const uint8_t* aData, int aLength);

    bool GetExtensionBit() const;
    void SetExtensionBit(bool aOn);
    int GetPayloadType() const;
    void SetVersion(int aVersion);
    uint16_t GetSequenceNumber() const;
    void SetSequenceNumber(uint16_t aSequence);
    uint32_t GetTimestamp() const;
    void SetTimestamp(uint32_t aTimestamp);
    void SetSSRC(uint32_t aSsrc);
    int GetCSRCCount() const;
    // 12 + 4 CC, and with the X bit the extension: 4 bytes when its profile word is not 0, else 4 + 4 x its length.
    int GetHeaderLength() const;
    int GetPayloadLength() const { return m_payloadLength; }
    void SetPayloadLength(int aLength);
    uint8_t* GetPayload() const { return m_buffer + GetHeaderLength(); }
    uint8_t* GetBuffer() const { return m_buffer; }
    int GetTotalLength() const { return m_totalLength; }
    int GetCapacity() const { return m_capacity; }
    // Inserts a 4-byte word between the fixed header and the payload and sets X; nothing when X is set already or
    // the word would not fit.
    void AddExtensionWord(uint32_t aWord);
    uint32_t GetExtensionWord() const;

private:
    uint16_t Read16(int aAt) const;
    uint32_t Read32(int aAt) const;
    void Write16(int aAt, uint16_t aValue);
    void Write32(int aAt, uint32_t aValue);

    uint8_t* m_buffer;
    int m_payloadLength;
    int m_totalLength;
    int m_capacity;
};
