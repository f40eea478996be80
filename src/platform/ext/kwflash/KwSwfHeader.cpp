/*
 * Turns the first bytes of a movie into a KwSwfHeader. KwReadSwfHeader checks the signature,
 * gathers up to 21 bytes after the 8 plain ones, by copying or by inflating, and walks them with
 * CKwBits: the field width, four edges of that width, then the byte-aligned rate and count. The
 * result is written only once all of these were there, so on failure the caller's struct stays as
 * it was.
 */
#include "KwSwfHeader.h"

#include <cstring>

#include <zlib.h>

namespace {

// Signature, version, file length.
constexpr size_t kPlainPart = 8;
// The frame rectangle (at most 5 + 4 x 31 bits = 17 bytes), the rate and the count.
constexpr size_t kHeaderPart = 21;

// Takes bits from the highest of each byte down. It keeps only the pointer, so the bytes must
// outlive it. A Take that runs out leaves its output unset but has moved the position on.
class CKwBits
{
public:
    CKwBits(const uint8_t* aData, size_t aSize) : m_data(aData), m_size(aSize) {}
    bool Take(int aCount, uint32_t* aValue)
    {
        uint32_t value = 0;
        for (int i = 0; i < aCount; ++i, ++m_bit) {
            if (m_bit / 8 >= m_size)
                return false;
            value = value << 1 | ((m_data[m_bit / 8] >> (7 - m_bit % 8)) & 1);
        }
        *aValue = value;
        return true;
    }
    // Rounds up to a whole byte: 13-bit edges end after 5 + 4 x 13 = 57 bits, so the rate starts
    // at byte 8.
    size_t NextByte() const { return (m_bit + 7) / 8; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_bit = 0;
};

// Extends the sign of an aBits-wide number: 7 in 3 bits gives (7 ^ 4) - 4 = -1. Width 0 is
// answered first, as the shift would be by -1.
int32_t Signed(uint32_t aValue, int aBits)
{
    if (aBits == 0)
        return 0;
    const uint32_t sign = 1u << (aBits - 1);
    return static_cast<int32_t>((aValue ^ sign) - sign);
}

} // namespace

int KwReadSwfHeader(const uint8_t* aData, size_t aSize, KwSwfHeader* aHeader)
{
    if (aData == nullptr || aHeader == nullptr || aSize < kPlainPart || aData[1] != 'W' || aData[2] != 'S')
        return kKwSwfNotSwf;
    const uint8_t kind = aData[0];
    if (kind == 'Z')
        return kKwSwfUnsupported;
    if (kind != 'F' && kind != 'C')
        return kKwSwfNotSwf;
    uint8_t header[kHeaderPart] = {};
    size_t have = 0;
    if (kind == 'F') {
        have = aSize - kPlainPart < kHeaderPart ? aSize - kPlainPart : kHeaderPart;
        std::memcpy(header, aData + kPlainPart, have);
    } else {
        z_stream stream{};
        if (inflateInit(&stream) != Z_OK)
            return kKwSwfDamaged;
        stream.next_in = const_cast<Bytef*>(aData + kPlainPart);
        stream.avail_in = static_cast<uInt>(aSize - kPlainPart > 0xFFFFFFFFu ? 0xFFFFFFFFu : aSize - kPlainPart);
        stream.next_out = header;
        stream.avail_out = sizeof(header);
        const int result = inflate(&stream, Z_SYNC_FLUSH);
        have = sizeof(header) - stream.avail_out;
        inflateEnd(&stream);
        // Z_BUF_ERROR only means that inflate could get no further. Input cut short thus goes on
        // to the checks below, which count the bytes in hand.
        if (result != Z_OK && result != Z_STREAM_END && result != Z_BUF_ERROR)
            return kKwSwfDamaged;
    }
    CKwBits bits(header, have);
    uint32_t count = 0;
    uint32_t edges[4] = {};
    if (!bits.Take(5, &count))
        return kKwSwfNotSwf;
    for (uint32_t& edge : edges) {
        if (!bits.Take(static_cast<int>(count), &edge))
            return kKwSwfNotSwf;
    }
    const size_t at = bits.NextByte();
    if (at + 4 > have)
        return kKwSwfNotSwf;
    const int n = static_cast<int>(count);
    aHeader->m_version = aData[3];
    aHeader->m_fileLength = static_cast<uint32_t>(aData[4]) | static_cast<uint32_t>(aData[5]) << 8 |
                            static_cast<uint32_t>(aData[6]) << 16 | static_cast<uint32_t>(aData[7]) << 24;
    // Twips; a rectangle turned the wrong way round counts as empty.
    const int64_t width = static_cast<int64_t>(Signed(edges[1], n)) - Signed(edges[0], n);
    const int64_t height = static_cast<int64_t>(Signed(edges[3], n)) - Signed(edges[2], n);
    aHeader->m_width = width > 0 ? static_cast<int>(width / 20) : 0;
    aHeader->m_height = height > 0 ? static_cast<int>(height / 20) : 0;
    // 8.8 fixed point, the fraction first.
    aHeader->m_frameRate = header[at + 1] + header[at] / 256.0;
    aHeader->m_frameCount = header[at + 2] | header[at + 3] << 8;
    return kKwSwfOk;
}
