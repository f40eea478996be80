#pragma once
// VISCA replies as they come off the line: packets from an address byte (high bit set) up to the terminator 0xFF,
// at most 16 bytes. Bytes before an address byte are skipped; a packet that grows past 16 bytes without its
// terminator is dropped and the reader waits for the next address byte. One reader per port, one thread at a time.
#include <cstddef>
#include <cstdint>

struct VDViscaPacket
{
    uint8_t bytes[16];
    size_t size = 0;

    // The reply's kind: 0x40 acknowledge, 0x50 completion, 0x60 error (0 for a packet under 3 bytes).
    uint8_t Kind() const { return size >= 3 ? static_cast<uint8_t>(bytes[1] & 0xF0) : 0; }
    // The bytes between the kind byte and the terminator.
    const uint8_t* Data() const { return bytes + 2; }
    size_t DataSize() const { return size >= 3 ? size - 3 : 0; }
};

class VDViscaReplyReader
{
public:
    // Takes one byte; true when it completed a packet, which aPacket then holds.
    bool Feed(uint8_t aByte, VDViscaPacket& aPacket);
    void Reset() { m_size = 0; }

private:
    uint8_t m_bytes[16] = {};
    size_t m_size = 0;
};

// Four nibbles of a 16-bit value (0p 0q 0r 0s), most significant first.
void VDViscaPutNibbles(uint8_t* aOut, uint16_t aValue);
uint16_t VDViscaGetNibbles(const uint8_t* aIn);
