/*
 * Checks received RTP packets and reads RTCP compounds in place, without copying: the pointers
 * handed out point into the caller's buffer and live as long as it does. CheckCompound judges a
 * compound as a whole, RtcpWalk then yields its packets one by one, and the readers below take
 * such an RtcpPacket and test its length before they touch its fields. ReadReportBlock and
 * WriteReportBlock take a bare pointer instead, so their caller must provide 24 bytes.
 */
#include "RtpWire.h"

namespace RtpWire {

uint32_t HeaderLength(const uint8_t* aPacket, uint32_t aSize)
{
    if (aPacket == nullptr || aSize < 1)
        return 12;
    uint32_t length = 12 + 4 * static_cast<uint32_t>(aPacket[0] & 0x0F);
    // The extension is read only if its four bytes lie inside aSize; otherwise the X bit adds
    // nothing. Example: first byte 0x92 has two CSRCs, so length is 20; a zero word there and a
    // length word of 3 give 20 + 4 + 12 = 36.
    if ((aPacket[0] & 0x10) != 0 && length + 4 <= aSize) {
        if (Get16(aPacket + length) != 0)
            length += 2;
        else
            length += 4 + 4 * static_cast<uint32_t>(Get16(aPacket + length + 2));
    }
    return length;
}

RtpCheck CheckRtp(const uint8_t* aPacket, uint32_t aSize, uint32_t* aHeader, uint32_t* aPayload)
{
    if (aPacket == nullptr)
        return RtpCheck::NullPacket;
    if (aSize < 1 || (aPacket[0] >> 6) != 2)
        return RtpCheck::BadVersion;
    uint32_t fixed = 12 + 4 * static_cast<uint32_t>(aPacket[0] & 0x0F);
    if (aSize < fixed)
        return RtpCheck::ShortHeader;
    uint32_t header = HeaderLength(aPacket, aSize);
    // An extension that claims more than the packet holds is refused like a short header.
    if ((aPacket[0] & 0x10) != 0 && (aSize < fixed + 4 || header > aSize))
        return RtpCheck::ShortHeader;
    uint32_t padding = 0;
    if ((aPacket[0] & 0x20) != 0) {
        // The last byte counts the padding, itself included: 100 bytes with a 12-byte header and a
        // last byte of 4 leave a payload of 84. Since header <= aSize holds here, the subtractions
        // cannot wrap. The outputs are written only on Ok.
        padding = aPacket[aSize - 1];
        if (padding == 0)
            return RtpCheck::PaddingZero;
        if (padding > aSize - header)
            return RtpCheck::PaddingTooLong;
    }
    if (aHeader != nullptr)
        *aHeader = header;
    if (aPayload != nullptr)
        *aPayload = aSize - header - padding;
    return RtpCheck::Ok;
}

bool CheckCompound(const uint8_t* aData, uint32_t aLength)
{
    if (aData == nullptr || aLength < 4)
        return false;
    // The mask 0xE0 covers the version and padding bits, so 0x80 demands version 2 without
    // padding.
    if ((aData[0] & 0xE0) != 0x80 || !IsRtcpType(aData[1]))
        return false;
    uint32_t offset = 0;
    while (offset + 4 <= aLength) {
        if ((aData[offset] >> 6) != 2)
            return false;
        // The field counts 32-bit words minus one: 6 means 28 bytes. An overrun or a rest of one
        // to three bytes fails the final comparison.
        offset += (static_cast<uint32_t>(Get16(aData + offset + 2)) + 1) * 4;
    }
    return offset == aLength;
}

bool RtcpWalk::Next(RtcpPacket& aOut)
{
    if (m_data == nullptr || m_offset + 4 > m_length)
        return false;
    const uint8_t* p = m_data + m_offset;
    uint32_t length = (static_cast<uint32_t>(Get16(p + 2)) + 1) * 4;
    // A refused packet leaves m_offset where it is, so further calls fail too.
    if (!IsRtcpType(p[1]) || length > m_length - m_offset)
        return false;
    aOut.type = p[1];
    aOut.count = p[0] & 0x1F;
    aOut.length = length;
    aOut.data = p;
    m_offset += length;
    return true;
}

void ReadReportBlock(const uint8_t* b, ReportBlock& aOut)
{
    aOut.ssrc = Get32(b);
    aOut.fractionLost = b[4];
    aOut.cumulativeLost = Get32(b + 4) & 0xFFFFFF;
    aOut.extendedHighest = Get32(b + 8);
    aOut.jitter = Get32(b + 12);
    aOut.lsr = Get32(b + 16);
    aOut.dlsr = Get32(b + 20);
}

void WriteReportBlock(uint8_t* b, const ReportBlock& aIn)
{
    Put32(b, aIn.ssrc);
    // Loss fraction and count share one word: 0x20 and 5 give 0x20000005.
    Put32(b + 4, static_cast<uint32_t>(aIn.fractionLost) << 24 | (aIn.cumulativeLost & 0xFFFFFF));
    Put32(b + 8, aIn.extendedHighest);
    Put32(b + 12, aIn.jitter);
    Put32(b + 16, aIn.lsr);
    Put32(b + 20, aIn.dlsr);
}

uint32_t ReportBlocks(const RtcpPacket& aPacket, const uint8_t** aFirst)
{
    uint32_t head = aPacket.type == kSr ? 28 : 8;
    *aFirst = nullptr;
    if ((aPacket.type != kSr && aPacket.type != kRr) || aPacket.length < head)
        return 0;
    // An SR of 56 bytes has room for (56 - 28) / 24 = 1 block, even if its count says 3.
    uint32_t room = (aPacket.length - head) / kReportBlockBytes;
    uint32_t n = aPacket.count < room ? aPacket.count : room;
    if (n > 0)
        *aFirst = aPacket.data + head;
    return n;
}

bool SenderSsrc(const RtcpPacket& aPacket, uint32_t& aSsrc)
{
    if (aPacket.length < 8)
        return false;
    aSsrc = Get32(aPacket.data + 4);
    return true;
}

bool ReadSenderInfo(const RtcpPacket& aPacket, SenderInfo& aOut)
{
    if (aPacket.type != kSr || aPacket.length < 28)
        return false;
    const uint8_t* p = aPacket.data + 8;
    aOut.ntpSeconds = Get32(p);
    aOut.ntpFraction = Get32(p + 4);
    aOut.rtpTimestamp = Get32(p + 8);
    aOut.packetCount = Get32(p + 12);
    aOut.octetCount = Get32(p + 16);
    return true;
}

uint32_t ByeCount(const RtcpPacket& aPacket)
{
    if (aPacket.length < 4)
        return 0;
    // A length of 12 holds two SSRCs, whatever larger count the header claims.
    uint32_t room = (aPacket.length - 4) / 4;
    return aPacket.count < room ? aPacket.count : room;
}

bool ReadApp(const RtcpPacket& aPacket, uint32_t& aSsrc, const uint8_t** aName, const uint8_t** aValue)
{
    if (aPacket.type != kApp || aPacket.length < 12)
        return false;
    aSsrc = Get32(aPacket.data + 4);
    *aName = aPacket.data + 8;
    *aValue = aPacket.length >= 16 ? aPacket.data + 12 : nullptr;
    return true;
}

} // namespace RtpWire
