#pragma once
// The H.263 encoder behind IVideoEncoder: checks and forwards the channel's settings to the core, serialises
// encoding with one lock, and hands out the coded picture as RFC 2190 payloads or as whole RTP packets.
#include <cstdint>
#include <mutex>

#include "Encodec.h"
#include "IVideoEncoder.h"

class CH263Encoder : public IVideoEncoder
{
public:
    CH263Encoder();
    ~CH263Encoder() override;
    // False when the core or the packet buffer could not be set up.
    bool IsUsable() const { return m_pPacketBuffer != nullptr && m_bCoreReady; }

    int Init(const VideoEncoderInitParam* aParam, int aReserved) override;
    bool SetSize(int aWidth, int aHeight) override;
    int Reserved(int aFirst, int aSecond) override;
    int Encode(const uint8_t* aFrame, uint8_t** aPayloads, int32_t* aSizes, uint8_t* aKind) override;
    int EncodeToRtp(const uint8_t* aFrame, VideoEncoderPacket** aPackets, int* aCount) override;
    bool RequestKeyFrame() override;
    bool SetFrameRate(int aFramesPerSecond) override;
    int GetFrameRate() override;
    bool SetQP(int aQp) override;
    int GetQP() override;
    bool AdjustBitRate(int aBitsPerSecond, int aVbr) override;
    int GetBitRate() override;
    bool SetInputFormat(int aFormat) override;
    bool AdjustFramePeriod(int aPeriod) override;
    bool IsFieldCoding() override;
    bool MarkLostReference(uint32_t aReport) override;

    // For tests.
    Encodec& Core() { return m_core; }

private:
    int m_nWidth = 0;
    int m_nHeight = 0;
    Encodec m_core;
    bool m_bCoreReady = false;
    std::mutex m_lock;
    uint8_t* m_pPacketBuffer = nullptr;
    size_t m_nPacketBufferSize = 0;
    uint8_t* m_aPayloads[H263_MAX_PAYLOADS];
    int32_t m_aSizes[H263_MAX_PAYLOADS];
    VideoEncoderPacket m_aPackets[H263_MAX_PAYLOADS];
    uint32_t m_nTimestamp = 1000;
    uint16_t m_nSequence = 0;
};

// 1 with a new encoder in *aEncoder (null and 0 when it cannot be made); 0 for a null aEncoder.
int CreateH263Encoder(IVideoEncoder** aEncoder);
// Null accepted.
void DestroyH263Encoder(IVideoEncoder* aEncoder);
