#include "RtpPacket.h"

#include <algorithm>
#include <cstring>

CRtpPacket::CRtpPacket(int aCapacity)
    : m_buffer(new uint8_t[static_cast<size_t>(std::max(aCapacity, 1))]()), m_payloadLength(0), m_totalLength(0),
      m_capacity(aCapacity)
{
    SetVersion(2);
}

CRtpPacket::CRtpPacket(const uint8_t* aData, int aLength)
    : m_buffer(nullptr), m_payloadLength(0), m_totalLength(0), m_capacity(std::max(aLength, KW_RTP_PACKET_MIN_CAPACITY))
{
    m_buffer = new uint8_t[static_cast<size_t>(m_capacity)]();
    Assign(aData, aLength);
}

CRtpPacket::~CRtpPacket()
{
    delete[] m_buffer;
}

int CRtpPacket::Assign(const uint8_t* aData, int aLength)
{
    aLength = std::max(aLength, 0);
    if (aLength > m_capacity) {
        delete[] m_buffer;
        m_buffer = new uint8_t[static_cast<size_t>(aLength)]();
        m_capacity = aLength;
    }
    if (aLength > 0)
        std::memcpy(m_buffer, aData, static_cast<size_t>(aLength));
    m_totalLength = aLength;
    int header = GetHeaderLength();
    m_payloadLength = aLength - header;
    return header;
}

uint16_t CRtpPacket::Read16(int aAt) const
{
    if (aAt + 2 > m_capacity)
        return 0;
    return static_cast<uint16_t>((m_buffer[aAt] << 8) | m_buffer[aAt + 1]);
}

uint32_t CRtpPacket::Read32(int aAt) const
{
    return (static_cast<uint32_t>(Read16(aAt)) << 16) | Read16(aAt + 2);
}

void CRtpPacket::Write16(int aAt, uint16_t aValue)
{
    if (aAt + 2 > m_capacity)
        return;
    m_buffer[aAt] = static_cast<uint8_t>(aValue >> 8);
    m_buffer[aAt + 1] = static_cast<uint8_t>(aValue);
}

void CRtpPacket::Write32(int aAt, uint32_t aValue)
{
    Write16(aAt, static_cast<uint16_t>(aValue >> 16));
    Write16(aAt + 2, static_cast<uint16_t>(aValue));
}

bool CRtpPacket::GetExtensionBit() const
{
    return (m_buffer[0] & 0x10) != 0;
}

void CRtpPacket::SetExtensionBit(bool aOn)
{
    m_buffer[0] = static_cast<uint8_t>(aOn ? (m_buffer[0] | 0x10) : (m_buffer[0] & ~0x10));
}

int CRtpPacket::GetPayloadType() const
{
    return m_capacity > 1 ? (m_buffer[1] & 0x7F) : 0;
}

void CRtpPacket::SetVersion(int aVersion)
{
    m_buffer[0] = static_cast<uint8_t>((m_buffer[0] & 0x3F) | ((aVersion & 3) << 6));
}

uint16_t CRtpPacket::GetSequenceNumber() const
{
    return Read16(2);
}

void CRtpPacket::SetSequenceNumber(uint16_t aSequence)
{
    Write16(2, aSequence);
}

uint32_t CRtpPacket::GetTimestamp() const
{
    return Read32(4);
}

void CRtpPacket::SetTimestamp(uint32_t aTimestamp)
{
    Write32(4, aTimestamp);
}

void CRtpPacket::SetSSRC(uint32_t aSsrc)
{
    Write32(8, aSsrc);
}

int CRtpPacket::GetCSRCCount() const
{
    return m_buffer[0] & 0x0F;
}

int CRtpPacket::GetHeaderLength() const
{
    int at = 12 + 4 * GetCSRCCount();
    uint16_t length = static_cast<uint16_t>(at);
    if (GetExtensionBit()) {
        if (Read16(at) != 0)
            length = static_cast<uint16_t>(length + 4);
        else
            length = static_cast<uint16_t>(length + 4 + 4 * Read16(at + 2));
    }
    return length;
}

void CRtpPacket::SetPayloadLength(int aLength)
{
    m_payloadLength = aLength;
    m_totalLength = GetHeaderLength() + aLength;
}

void CRtpPacket::AddExtensionWord(uint32_t aWord)
{
    if (GetExtensionBit())
        return;
    int at = 12 + 4 * GetCSRCCount();
    if (m_payloadLength < 0 || at + 4 + m_payloadLength > m_capacity)
        return;
    std::memmove(m_buffer + at + 4, m_buffer + at, static_cast<size_t>(m_payloadLength));
    Write32(at, aWord);
    SetExtensionBit(true);
    m_totalLength += 4;
}

uint32_t CRtpPacket::GetExtensionWord() const
{
    if (!GetExtensionBit())
        return 0;
    return Read32(12 + 4 * GetCSRCCount());
}
