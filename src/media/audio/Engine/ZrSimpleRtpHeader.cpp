/*
 * Reads and writes an RTP header in place over a byte buffer, either attached from outside or
 * taken from the memory pool. Header length is computed from the packet's own bytes and checked
 * against its size, and payload access and validation build on that result. Multi-byte fields are
 * in network order.
 */
#include "ZrSimpleRtpHeader.h"

#include <cstring>

#include "ZrLog.h"
#include "ZrMempool.h"

namespace {

constexpr int kFixedHeader = 12;

// Most significant byte first: 0x01 0x2C gives 300.
uint32_t ReadBig(const uint8_t* aBytes, int aCount)
{
    uint32_t value = 0;
    for (int i = 0; i < aCount; ++i)
        value = (value << 8) | aBytes[i];
    return value;
}

void WriteBig(uint8_t* aBytes, uint32_t aValue, int aCount)
{
    for (int i = aCount - 1; i >= 0; --i, aValue >>= 8)
        aBytes[i] = static_cast<uint8_t>(aValue);
}

} // namespace

int ZrSimpleRtpHeader::get_header_len() const
{
    if (!m_packet || m_size < kFixedHeader)
        return -1;
    // With two CSRC entries the length is 12 + 8 = 20; an extension whose length word is 3 adds 4
    // + 12, giving 36.
    int length = kFixedHeader + 4 * get_csrc_count();
    if (length > m_size)
        return -1;
    if (!get_extension())
        return length;
    // The extension's length word is read only when its 4-byte head lies inside the packet.
    if (length + 4 > m_size)
        return -1;
    length += 4 + 4 * static_cast<int>(ReadBig(m_packet + length + 2, 2));
    return length > m_size ? -1 : length;
}

void ZrSimpleRtpHeader::attach_packet(uint8_t* aBytes, int aSize)
{
    // Without a packet the size is 0, which the getters rely on. The previous buffer is not freed
    // here.
    if (!aBytes || aSize < 0) {
        m_packet = nullptr;
        m_size = 0;
        m_payloadLength = 0;
        return;
    }
    m_packet = aBytes;
    m_size = aSize;
    int header = get_header_len();
    // The length includes any padding and is worked out only here; a later set_first_byte does not
    // update it.
    m_payloadLength = header < 0 ? 0 : aSize - header;
}

uint8_t* ZrSimpleRtpHeader::get_payload() const
{
    int header = get_header_len();
    return header < 0 ? nullptr : m_packet + header;
}

bool ZrSimpleRtpHeader::validate() const
{
    if (!m_packet) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrSimpleRtpHeader::validate:m_packet_header is NULL");
        return false;
    }
    // The size test comes first because the version is read from the first byte.
    if (m_size < 1 || get_version() != 2) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrSimpleRtpHeader::validate:get_version is not 2");
        return false;
    }
    int fixed = kFixedHeader + 4 * get_csrc_count();
    if (m_size < fixed) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrSimpleRtpHeader::validate:get_packet_size is not right:%d, header len:%d",
                       m_size, fixed);
        return false;
    }
    int header = get_header_len();
    if (header < 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError,
                       "ZrSimpleRtpHeader::validate:extension is not inside the packet:%d, header len:%d", m_size,
                       fixed);
        return false;
    }
    if (!get_padding())
        return true;
    // The last byte counts the padding, itself included, so 0 is invalid. With a 12-byte header in
    // a 20-byte packet, 8 passes and leaves no payload, while 9 is refused.
    int padding = m_packet[m_size - 1];
    int room = m_size - header;
    if (padding > room) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrSimpleRtpHeader::validate:packet len is not right:%d, payload_len:%d",
                       padding, room);
        return false;
    }
    if (padding == 0) {
        ZR_LOG_WRITE_A(ZrLogLevelError, "ZrSimpleRtpHeader::validate:packet ptr is not right too:%d", padding);
        return false;
    }
    return true;
}

bool ZrSimpleRtpHeader::alloc_packet(int aSize)
{
    if (aSize < 0)
        return false;
    // Zeroed bytes carry version 0, so validate fails until set_first_byte has been called.
    uint8_t* bytes = static_cast<uint8_t*>(Zr_MempoolCalloc(nullptr, 1, static_cast<uint32_t>(aSize)));
    attach_packet(bytes, bytes ? aSize : 0);
    return bytes != nullptr;
}

bool ZrSimpleRtpHeader::copy_packet(const uint8_t* aBytes, int aSize)
{
    if (!aBytes || aSize < 0) {
        attach_packet(nullptr, 0);
        return false;
    }
    uint8_t* bytes = static_cast<uint8_t*>(Zr_MempoolAlloc(nullptr, static_cast<uint32_t>(aSize)));
    if (!bytes) {
        attach_packet(nullptr, 0);
        return false;
    }
    std::memcpy(bytes, aBytes, static_cast<size_t>(aSize));
    attach_packet(bytes, aSize);
    return true;
}

void ZrSimpleRtpHeader::free_packet()
{
    // The buffer goes back to the pool, so this suits packets from alloc_packet or copy_packet,
    // not a caller's own memory given to attach_packet.
    Zr_MempoolFree(nullptr, m_packet);
    attach_packet(nullptr, 0);
}

uint16_t ZrSimpleRtpHeader::get_sequence() const
{
    // A packet shorter than the fixed header reads as 0, the same as a real 0.
    return m_size >= kFixedHeader ? static_cast<uint16_t>(ReadBig(m_packet + 2, 2)) : 0;
}

uint32_t ZrSimpleRtpHeader::get_timestamp() const
{
    return m_size >= kFixedHeader ? ReadBig(m_packet + 4, 4) : 0;
}

uint32_t ZrSimpleRtpHeader::get_ssrc() const
{
    return m_size >= kFixedHeader ? ReadBig(m_packet + 8, 4) : 0;
}

void ZrSimpleRtpHeader::set_first_byte(bool aPadding, bool aExtension, int aCsrcCount)
{
    // The setters expect a packet of at least 12 bytes. 0x80 is version 2 in the top two bits;
    // padding with one CSRC entry gives 0xA1.
    m_packet[0] = static_cast<uint8_t>(0x80 | (aPadding ? 0x20 : 0) | (aExtension ? 0x10 : 0) | (aCsrcCount & 0x0F));
}

void ZrSimpleRtpHeader::set_marker(bool aMarker)
{
    m_packet[1] = static_cast<uint8_t>((m_packet[1] & 0x7F) | (aMarker ? 0x80 : 0));
}

void ZrSimpleRtpHeader::set_payload_type(int aType)
{
    // Marker and type share this byte, so each setter keeps the other's bits: type 40 with the
    // marker set gives 0xA8.
    m_packet[1] = static_cast<uint8_t>((m_packet[1] & 0x80) | (aType & 0x7F));
}

void ZrSimpleRtpHeader::set_sequence(uint16_t aSequence)
{
    WriteBig(m_packet + 2, aSequence, 2);
}

void ZrSimpleRtpHeader::set_timestamp(uint32_t aTimestamp)
{
    WriteBig(m_packet + 4, aTimestamp, 4);
}

void ZrSimpleRtpHeader::set_ssrc(uint32_t aSsrc)
{
    WriteBig(m_packet + 8, aSsrc, 4);
}
