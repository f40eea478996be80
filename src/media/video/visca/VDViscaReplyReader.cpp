#include "visca/VDViscaReplyReader.h"

#include <cstring>

bool VDViscaReplyReader::Feed(uint8_t aByte, VDViscaPacket& aPacket)
{
    if (m_size == 0 && ((aByte & 0x80) == 0 || aByte == 0xFF))
        return false;
    if (m_size == sizeof m_bytes) {
        // Too long for a reply: dropped; the next address byte starts again.
        m_size = 0;
        return false;
    }
    m_bytes[m_size++] = aByte;
    if (aByte != 0xFF)
        return false;
    std::memcpy(aPacket.bytes, m_bytes, m_size);
    aPacket.size = m_size;
    m_size = 0;
    return true;
}

void VDViscaPutNibbles(uint8_t* aOut, uint16_t aValue)
{
    aOut[0] = static_cast<uint8_t>((aValue >> 12) & 0x0F);
    aOut[1] = static_cast<uint8_t>((aValue >> 8) & 0x0F);
    aOut[2] = static_cast<uint8_t>((aValue >> 4) & 0x0F);
    aOut[3] = static_cast<uint8_t>(aValue & 0x0F);
}

uint16_t VDViscaGetNibbles(const uint8_t* aIn)
{
    return static_cast<uint16_t>(((aIn[0] & 0x0F) << 12) | ((aIn[1] & 0x0F) << 8) | ((aIn[2] & 0x0F) << 4) |
                                 (aIn[3] & 0x0F));
}
