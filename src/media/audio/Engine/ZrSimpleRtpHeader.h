#pragma once
// A view over one RTP packet in a byte buffer: finds the payload, checks the header, and allocates, copies and
// frees packet buffers from the runtime's pool 0. Big-endian fields. Not thread-safe; the bytes are not owned
// unless allocated or copied here, and the owner calls free_packet (destruction frees nothing).
//
// Header length: 12 + 4 × CSRC count, and with the extension bit the extension's own 4 + 4 × length bytes. A
// header that does not fit the packet leaves a payload length of 0 and fails validate.
#include <cstdint>

class ZrSimpleRtpHeader
{
public:
    ZrSimpleRtpHeader() = default;

    void attach_packet(uint8_t* aBytes, int aSize);
    // False, with a line, for a packet that cannot be read as RTP version 2 within its size.
    bool validate() const;
    bool alloc_packet(int aSize);
    bool copy_packet(const uint8_t* aBytes, int aSize);
    void free_packet();

    uint8_t* get_packet() const { return m_packet; }
    int get_packet_size() const { return m_size; }
    int get_payload_len() const { return m_payloadLength; }
    // The payload, or null when the header does not fit the packet.
    uint8_t* get_payload() const;
    // -1 when the header (its CSRC list and extension) does not fit in the packet.
    int get_header_len() const;

    int get_version() const { return m_packet ? m_packet[0] >> 6 : 0; }
    bool get_padding() const { return m_packet && (m_packet[0] & 0x20); }
    bool get_extension() const { return m_packet && (m_packet[0] & 0x10); }
    int get_csrc_count() const { return m_packet ? m_packet[0] & 0x0F : 0; }
    bool get_marker() const { return m_packet && (m_packet[1] & 0x80); }
    int get_payload_type() const { return m_packet ? m_packet[1] & 0x7F : 0; }
    uint16_t get_sequence() const;
    uint32_t get_timestamp() const;
    uint32_t get_ssrc() const;

    // Writers of the fixed header; the packet holds at least 12 bytes.
    void set_first_byte(bool aPadding, bool aExtension, int aCsrcCount);
    void set_marker(bool aMarker);
    void set_payload_type(int aType);
    void set_sequence(uint16_t aSequence);
    void set_timestamp(uint32_t aTimestamp);
    void set_ssrc(uint32_t aSsrc);

private:
    uint8_t* m_packet = nullptr;
    int m_payloadLength = 0;
    int m_size = 0;
};
