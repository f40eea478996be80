/*
 * AsfRead walks the bytes from front to back into one AsfFile and stops at the first mismatch,
 * with m_error set and everything parsed so far kept. Its offsets are tied to the layout
 * CAsfWriter produces: file properties as the first header object, 4,096-byte packets, and the
 * index as the last thing in the file. AsfSamples then takes that AsfFile and joins the payloads
 * back into whole samples, so they can be compared with what was given to WriteSample.
 */
#pragma once
// Reads back what the writer wrote, as a reader of the format would: the header's counts, every data packet with
// its payloads, and the index.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

struct AsfPayload
{
    int m_stream = 0;
    bool m_key = false;
    int m_objectNumber = 0;
    // Where this piece starts within its sample; 0 marks a new sample.
    uint32_t m_offset = 0;
    // Size of the whole sample, repeated in each of its payloads, so it can be larger than
    // m_bytes.
    uint32_t m_objectSize = 0;
    uint32_t m_time = 0;
    std::vector<uint8_t> m_bytes;
};

struct AsfPacket
{
    // 0x09 or 0x11: whether the padding length is stored in one byte or two.
    uint8_t m_lengthFlags = 0;
    uint32_t m_padding = 0;
    // The writer stores the packet's number here, so it should count up from 0.
    uint32_t m_sendTime = 0;
    uint16_t m_duration = 0;
    int m_payloadCount = 0;
    std::vector<AsfPayload> m_payloads;
    // Cleared by any non-zero padding byte; that does not set m_error, so it has to be looked at
    // separately.
    bool m_paddingIsZero = true;
};

struct AsfIndexEntry
{
    uint32_t m_packet;
    uint16_t m_count;
};

struct AsfFile
{
    std::string m_bytes;
    uint64_t m_headerSize = 0;
    uint32_t m_headerObjects = 0;
    uint64_t m_fileDataPackets = 0; // in the file properties
    uint64_t m_playDuration = 0;
    uint32_t m_maxBitrate = 0;
    uint64_t m_dataSize = 0;
    uint64_t m_dataPackets = 0; // in the data object
    std::vector<AsfPacket> m_packets;
    bool m_haveIndex = false;
    uint64_t m_indexInterval = 0;
    uint32_t m_indexMaxCount = 0;
    std::vector<AsfIndexEntry> m_index;
    std::string m_error; // the first thing that did not parse

    // Copies with memcpy because the fields are not aligned, and gives zero when the value would
    // run past the end of the bytes.
    template <typename T>
    T At(size_t aOffset) const
    {
        T value{};
        if (aOffset + sizeof(T) <= m_bytes.size())
            std::memcpy(&value, m_bytes.data() + aOffset, sizeof(T));
        return value;
    }
};

inline AsfFile AsfRead(const std::string& aBytes)
{
    AsfFile file;
    file.m_bytes = aBytes;
    // 30 bytes is the Header Object's own head: GUID 16, size 8, object count 4 and two single
    // bytes.
    if (aBytes.size() < 30) {
        file.m_error = "short";
        return file;
    }
    file.m_headerSize = file.At<uint64_t>(16);
    file.m_headerObjects = file.At<uint32_t>(24);
    // File properties start at 30, and the packet count lies 56 bytes into them: GUID 16, size 8,
    // file id 16, file size 8, creation date 8.
    file.m_fileDataPackets = file.At<uint64_t>(30 + 56);
    file.m_playDuration = file.At<uint64_t>(30 + 64);
    file.m_maxBitrate = file.At<uint32_t>(30 + 100);
    // The Header Object's size leads straight to the Data Object, whose own head is 50 bytes, so
    // packet 0 starts at data + 50.
    size_t data = static_cast<size_t>(file.m_headerSize);
    file.m_dataSize = file.At<uint64_t>(data + 16);
    file.m_dataPackets = file.At<uint64_t>(data + 40);
    size_t at = data + 50;
    for (uint64_t p = 0; p < file.m_dataPackets; ++p, at += 4096) {
        if (at + 4096 > aBytes.size()) {
            file.m_error = "packet past the end";
            return file;
        }
        AsfPacket packet;
        const uint8_t* b = reinterpret_cast<const uint8_t*>(aBytes.data() + at);
        if (b[0] != 0x82 || b[1] != 0 || b[2] != 0 || b[4] != 0x5D) {
            file.m_error = "packet head " + std::to_string(p);
            return file;
        }
        packet.m_lengthFlags = b[3];
        // pos follows the variable part of the head: with a one-byte padding length the payload
        // flags are at 12 and payloads start at 13, with two bytes at 13 and 14.
        size_t pos = 5;
        if (b[3] == 0x09) {
            packet.m_padding = b[pos++];
        } else if (b[3] == 0x11) {
            packet.m_padding = b[pos] | (b[pos + 1] << 8);
            pos += 2;
        } else {
            file.m_error = "length flags " + std::to_string(p);
            return file;
        }
        std::memcpy(&packet.m_sendTime, b + pos, 4);
        std::memcpy(&packet.m_duration, b + pos + 4, 2);
        pos += 6;
        uint8_t payloadFlags = b[pos++];
        // The top two bits must be 10, as the writer sets them; the lower six hold the count.
        if ((payloadFlags & 0xC0) != 0x80) {
            file.m_error = "payload flags " + std::to_string(p);
            return file;
        }
        packet.m_payloadCount = payloadFlags & 0x3F;
        for (int i = 0; i < packet.m_payloadCount; ++i) {
            if (pos + 17 > 4096) {
                file.m_error = "payload head past the packet " + std::to_string(p);
                return file;
            }
            AsfPayload payload;
            // Stream number in the low seven bits, key frame flag in the top one: 0x81 is a key
            // frame of stream 1.
            payload.m_stream = b[pos] & 0x7F;
            payload.m_key = (b[pos] & 0x80) != 0;
            payload.m_objectNumber = b[pos + 1];
            std::memcpy(&payload.m_offset, b + pos + 2, 4);
            if (b[pos + 6] != 8) {
                file.m_error = "replicated length";
                return file;
            }
            std::memcpy(&payload.m_objectSize, b + pos + 7, 4);
            std::memcpy(&payload.m_time, b + pos + 11, 4);
            uint16_t length;
            std::memcpy(&length, b + pos + 15, 2);
            pos += 17;
            if (pos + length > 4096) {
                file.m_error = "payload past the packet " + std::to_string(p);
                return file;
            }
            payload.m_bytes.assign(b + pos, b + pos + length);
            pos += length;
            packet.m_payloads.push_back(std::move(payload));
        }
        // Head, payloads and padding must fill the packet exactly, for example 1,001 + 3,095 =
        // 4,096.
        if (pos + packet.m_padding != 4096) {
            file.m_error = "packet does not add up " + std::to_string(p);
            return file;
        }
        for (size_t i = pos; i < 4096; ++i)
            packet.m_paddingIsZero &= b[i] == 0;
        file.m_packets.push_back(std::move(packet));
    }
    // at now stands behind the last packet. Too few bytes for an index head means no index, which
    // is not an error: a file finished without any sample has none.
    if (at + 56 <= aBytes.size()) {
        file.m_haveIndex = true;
        file.m_indexInterval = file.At<uint64_t>(at + 40);
        file.m_indexMaxCount = file.At<uint32_t>(at + 48);
        uint32_t entries = file.At<uint32_t>(at + 52);
        // The size is checked twice, against the entry count and against the end of the file, so
        // leftover bytes behind the index are an error too.
        if (file.At<uint64_t>(at + 16) != 56 + 6ull * entries || at + 56 + 6ull * entries != aBytes.size()) {
            file.m_error = "index size";
            return file;
        }
        for (uint32_t i = 0; i < entries; ++i) {
            file.m_index.push_back({file.At<uint32_t>(at + 56 + 6 * i), file.At<uint16_t>(at + 60 + 6 * i)});
        }
    }
    return file;
}

// The samples the payloads make up, per stream, in order: bytes, time and key flag.
struct AsfSample
{
    int m_stream;
    uint32_t m_time;
    bool m_key;
    std::vector<uint8_t> m_bytes;
};

// Collects one sample per stream at a time, because payloads of both streams may share a packet. A
// sample is added when its last piece arrives, so the streams come out mixed in order of
// completion. One that the writer gave up halfway never reaches its full size and is replaced when
// the next one starts.
inline std::vector<AsfSample> AsfSamples(const AsfFile& aFile)
{
    std::vector<AsfSample> samples;
    // Indexed by stream number, so slot 0 stays unused for streams 1 and 2.
    std::vector<AsfSample> open(3);
    for (const AsfPacket& packet : aFile.m_packets) {
        for (const AsfPayload& payload : packet.m_payloads) {
            AsfSample& sample = open[payload.m_stream];
            if (payload.m_offset == 0) {
                sample = AsfSample{payload.m_stream, payload.m_time, payload.m_key, {}};
            }
            // Pieces have to follow without a gap: after 4,066 bytes the next offset must be
            // 4,066.
            if (payload.m_offset != sample.m_bytes.size())
                continue; // a piece whose start is lost
            sample.m_bytes.insert(sample.m_bytes.end(), payload.m_bytes.begin(), payload.m_bytes.end());
            if (sample.m_bytes.size() == payload.m_objectSize)
                samples.push_back(sample);
        }
    }
    return samples;
}
