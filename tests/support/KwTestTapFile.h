#pragma once
// The packets a conference server's tap file holds so far: each as its length (4 bytes, little-endian) and its
// bytes; a packet still being written is left out.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

inline std::vector<std::vector<uint8_t>> KwTestReadTapFile(const std::string& aPath)
{
    std::vector<std::vector<uint8_t>> packets;
    FILE* in = std::fopen(aPath.c_str(), "rb");
    if (in == nullptr) {
        return packets;
    }
    unsigned char head[4];
    while (std::fread(head, 1, 4, in) == 4) {
        std::vector<uint8_t> packet(head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24);
        if (std::fread(packet.data(), 1, packet.size(), in) != packet.size()) {
            break;
        }
        packets.push_back(std::move(packet));
    }
    std::fclose(in);
    return packets;
}
