#pragma once
// A classic pcap file of IPv4/UDP datagrams between 127.0.0.1 ports, for dissecting what a test sent with tshark.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

class KwTestPcap
{
public:
    // False when the file cannot be made.
    bool Open(const std::string& aPath)
    {
        m_file = std::fopen(aPath.c_str(), "wb");
        if (m_file == nullptr)
            return false;
        const uint32_t head[] = {0xA1B2C3D4, 0x00040002, 0, 0, 65535, 101}; // version 2.4, raw IP links
        std::fwrite(head, sizeof head, 1, m_file);
        return true;
    }
    ~KwTestPcap() { Close(); }
    void Close()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
        m_file = nullptr;
    }
    // One datagram; aMicroseconds orders the records (the time tshark shows).
    void Add(uint16_t aSrcPort, uint16_t aDstPort, const uint8_t* aData, size_t aLength, uint64_t aMicroseconds)
    {
        std::vector<uint8_t> ip(28 + aLength, 0);
        size_t total = ip.size();
        ip[0] = 0x45;
        ip[2] = static_cast<uint8_t>(total >> 8);
        ip[3] = static_cast<uint8_t>(total);
        ip[8] = 64;
        ip[9] = 17;
        const uint8_t lo[4] = {127, 0, 0, 1};
        for (int i = 0; i < 4; ++i)
            ip[12 + i] = ip[16 + i] = lo[i];
        uint32_t sum = 0;
        for (int i = 0; i < 20; i += 2)
            sum += static_cast<uint32_t>(ip[i] << 8 | ip[i + 1]);
        while (sum >> 16)
            sum = (sum & 0xFFFF) + (sum >> 16);
        ip[10] = static_cast<uint8_t>(~sum >> 8);
        ip[11] = static_cast<uint8_t>(~sum);
        size_t udp = 8 + aLength;
        ip[20] = static_cast<uint8_t>(aSrcPort >> 8);
        ip[21] = static_cast<uint8_t>(aSrcPort);
        ip[22] = static_cast<uint8_t>(aDstPort >> 8);
        ip[23] = static_cast<uint8_t>(aDstPort);
        ip[24] = static_cast<uint8_t>(udp >> 8);
        ip[25] = static_cast<uint8_t>(udp); // checksum 0: none, as UDP over IPv4 allows
        for (size_t i = 0; i < aLength; ++i)
            ip[28 + i] = aData[i];
        const uint32_t rec[] = {static_cast<uint32_t>(aMicroseconds / 1000000),
                                static_cast<uint32_t>(aMicroseconds % 1000000), static_cast<uint32_t>(total),
                                static_cast<uint32_t>(total)};
        std::fwrite(rec, sizeof rec, 1, m_file);
        std::fwrite(ip.data(), 1, total, m_file);
    }

private:
    FILE* m_file = nullptr;
};
