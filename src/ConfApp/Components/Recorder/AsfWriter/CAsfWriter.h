#pragma once
// The writer behind IAsfWriter. Packets are built in a 4,096-byte buffer and each goes out with one write and a
// flush, after a free-space check, so a file cut short by a crash is readable up to its last whole packet.
#include <cstdio>
#include <string>
#include <vector>

#include "IAsfWriter.h"

class CAsfWriter : public IAsfWriter
{
public:
    static constexpr size_t kPacketSize = 4096;
    static constexpr size_t kPacketHead = 13;
    static constexpr size_t kPayloadHead = 17;
    static constexpr int kMaxPayloads = 63; // the payload count has six bits

    CAsfWriter() = default;
    ~CAsfWriter() override;
    CAsfWriter(const CAsfWriter&) = delete;
    CAsfWriter& operator=(const CAsfWriter&) = delete;

    int SetFileName(const WCHAR* aPath) override;
    int AddStream(const AsfStreamDesc* aDesc, int* aStreamNumber) override;
    int WriteSample(int aStreamNumber, const BYTE* aData, DWORD aLength, DWORD aTime, WORD aDuration,
                    int aKeyFrame) override;

private:
    struct Stream
    {
        bool m_declared = false;
        AsfStreamDesc m_desc{};
        std::vector<BYTE> m_codecData;
        BYTE m_objectNumber = 0;
    };
    struct KeyFrame
    {
        DWORD m_time;
        ULONGLONG m_packet; // the packet with the sample's first byte
        ULONGLONG m_packets; // how many packets the sample spans
    };

    void BuildHeader(std::vector<BYTE>* aOut) const;
    void BuildIndex(std::vector<BYTE>* aOut) const;
    int WriteHeader();
    int Write(const BYTE* aData, size_t aSize, ULONGLONG aOffset);
    void StartPacket(WORD aDuration);
    int ClosePacket();
    int FlushPacket();
    void Finish();

    FILE* m_file = nullptr;
    ULONGLONG m_position = 0; // where the file stands, ~0 when unknown
    std::u16string m_folder; // where free space is measured; empty: the current folder
    bool m_headerWritten = false;
    size_t m_headerSize = 0; // the Header Object and the Data Object's head
    Stream m_streams[2];
    BYTE m_packet[kPacketSize] = {};
    size_t m_used = 0;
    int m_payloads = 0;
    bool m_packetHeld = false; // a whole packet the disk had no room for yet
    DWORD m_maxTime = 0;
    ULONGLONG m_packets = 0;
    std::vector<KeyFrame> m_keys;
};
