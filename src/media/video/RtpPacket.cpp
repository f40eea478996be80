/*
 * Builds and reads an RTP packet in one contiguous buffer, with header fields accessed in place at
 * their wire offsets. The payload position is not stored: HeaderLength derives it from the CSRC
 * count and the extension in the buffer. Growing either part therefore means shifting the bytes
 * behind it and renewing m_totalLength, as AddCsrc and AddExtension do. A zero m_capacity marks a
 * buffer that the packet does not own and must not free.
 */
#include "RtpPacket.h"

#include <cstring>

#include "RtpWire.h"
#include "ZrMempool.h"

CRTPPacket::CRTPPacket(uint32_t aCapacity)
    : m_capacity(aCapacity < static_cast<uint32_t>(MinCapacity) ? static_cast<uint32_t>(MinCapacity) : aCapacity)
{
    m_buffer = static_cast<uint8_t*>(Zr_MempoolCalloc(nullptr, 1, m_capacity));
    if (m_buffer == nullptr) {
        // A packet that cannot hold even a header keeps a static one so the accessors stay safe.
        static uint8_t empty[16];
        m_buffer = empty;
        m_capacity = 0;
    }
    SetVersion(2);
}

CRTPPacket::~CRTPPacket()
{
    if (m_capacity != 0)
        Zr_MempoolFree(nullptr, m_buffer);
}

bool CRTPPacket::Assign(const uint8_t* aBytes, uint32_t aSize)
{
    if (aSize > m_capacity) {
        // Obtained before the old buffer is freed, so a failure leaves contents and lengths as
        // they were. It needs no clearing, as the copy below fills all of it.
        uint8_t* grown = static_cast<uint8_t*>(Zr_MempoolAlloc(nullptr, aSize));
        if (grown == nullptr)
            return false;
        if (m_capacity != 0)
            Zr_MempoolFree(nullptr, m_buffer);
        m_buffer = grown;
        m_capacity = aSize;
    }
    std::memcpy(m_buffer, aBytes, aSize);
    m_totalLength = aSize;
    uint32_t header = HeaderLength();
    // A header that claims more than was assigned leaves no payload rather than a wrapped length.
    m_payloadLength = aSize > header ? aSize - header : 0;
    return true;
}

uint32_t CRTPPacket::HeaderLength() const
{
    // Two CSRCs and an extension of 3 words give 12 + 8 + 4 + 12 = 36; the word count in the
    // buffer leaves out the extension's own 4-byte header.
    uint32_t length = 12 + 4 * static_cast<uint32_t>(GetCsrcCount());
    if (GetExtensionBit() && length + 4 <= m_capacity)
        length += 4 + 4 * RtpWire::Get16(m_buffer + length + 2);
    return length;
}

uint16_t CRTPPacket::GetSequenceNumber() const
{
    return RtpWire::Get16(m_buffer + 2);
}
void CRTPPacket::SetSequenceNumber(uint16_t aSeq)
{
    RtpWire::Put16(m_buffer + 2, aSeq);
}
uint32_t CRTPPacket::GetTimestamp() const
{
    return RtpWire::Get32(m_buffer + 4);
}
void CRTPPacket::SetTimestamp(uint32_t aTimestamp)
{
    RtpWire::Put32(m_buffer + 4, aTimestamp);
}
uint32_t CRTPPacket::GetSsrc() const
{
    return RtpWire::Get32(m_buffer + 8);
}
void CRTPPacket::SetSsrc(uint32_t aSsrc)
{
    RtpWire::Put32(m_buffer + 8, aSsrc);
}

uint32_t CRTPPacket::GetCsrc(int aIndex) const
{
    if (aIndex < 0 || aIndex >= GetCsrcCount())
        return 0;
    return RtpWire::Get32(m_buffer + 12 + 4 * aIndex);
}

bool CRTPPacket::SetPayloadLength(uint32_t aLength)
{
    uint32_t header = HeaderLength();
    // Subtracting avoids a sum that could wrap for a huge aLength. With 1152 bytes of capacity and
    // a plain 12-byte header, the limit is 1140.
    if (aLength > m_capacity || header > m_capacity - aLength)
        return false;
    m_payloadLength = aLength;
    m_totalLength = aLength + header;
    return true;
}

bool CRTPPacket::AddCsrc(int aIndex, uint32_t aValue)
{
    if (aIndex < 0 || aIndex > 14)
        return false;
    int count = GetCsrcCount();
    if (aIndex >= count) {
        uint32_t grow = 4 * static_cast<uint32_t>(aIndex + 1 - count);
        uint32_t header = HeaderLength();
        if (header + grow + m_payloadLength > m_capacity)
            return false;
        // The extension and payload move up together behind the grown list.
        uint32_t from = 12 + 4 * static_cast<uint32_t>(count);
        std::memmove(m_buffer + from + grow, m_buffer + from, header - from + m_payloadLength);
        // Skipped entries read as 0: with one CSRC present, index 3 grows the list by 12 bytes and
        // leaves entries 1 and 2 zero.
        std::memset(m_buffer + from, 0, grow);
        // Must follow the move and precede HeaderLength, which then finds the extension at its new
        // place.
        SetCsrcCount(aIndex + 1);
        m_totalLength = HeaderLength() + m_payloadLength;
    }
    RtpWire::Put32(m_buffer + 12 + 4 * aIndex, aValue);
    return true;
}

bool CRTPPacket::AddExtension(uint16_t aProfile, const uint8_t* aBytes, uint32_t aLength)
{
    if (GetExtensionBit() || aLength == 0 || aLength > 4 * 0xFFFFu)
        return false;
    // Padded to whole words: 5 bytes give 2 words with 3 zero bytes at the end, and the packet
    // grows by 12.
    uint32_t words = (aLength + 3) / 4;
    uint32_t grow = 4 + 4 * words;
    uint32_t header = HeaderLength();
    if (header + grow + m_payloadLength > m_capacity)
        return false;
    std::memmove(m_buffer + header + grow, m_buffer + header, m_payloadLength);
    RtpWire::Put16(m_buffer + header, aProfile);
    RtpWire::Put16(m_buffer + header + 2, static_cast<uint16_t>(words));
    std::memset(m_buffer + header + 4, 0, 4 * words);
    std::memcpy(m_buffer + header + 4, aBytes, aLength);
    // Set only now, because HeaderLength above had to return the end of the CSRC list, where the
    // extension goes.
    SetExtensionBit(true);
    m_totalLength = header + grow + m_payloadLength;
    return true;
}
