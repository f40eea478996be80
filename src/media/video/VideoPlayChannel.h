#pragma once
// One remote participant's stream: received RTP packets are queued for the channel's worker, which rebuilds each
// picture (H.264 single NAL units and FU-A with parity recovery, or RFC 2190 H.263 payloads), decodes it and queues
// the decoded picture for display; the engine's command thread takes the next due picture every 30 ms.
//
// Threads: ReceivePacket on the client's thread; the RTP upcall, assembly and decoding on the worker;
// ShowNextPicture, ResetDecoder, activation and deletion on the command thread. The receive lock guards the receive
// queue, the decoder lock the decoder, the display lock the display queue and its timing.
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

#include "CAtRtpSession.h"
#include "IVideoDecoder.h"
#include "VDChannelBase.h"
#include "VideoPacketizer.h"
#include "ZrVideoEngine.h"

class VideoPlayChannel : public VDChannelBase
{
public:
    static constexpr int kRingSlots = 500;
    static constexpr int kTickMs = 30;

    // aPeerToPeer tells whether lost references are reported back to the sender; null means relayed.
    VideoPlayChannel(ZrVideoEngineSink* aEngineSink, std::function<bool()> aPeerToPeer);
    ~VideoPlayChannel() override;

    bool Init(int aChannelId);
    bool InitDecoder();
    void ReleaseDecoder();
    // The engine's ReceiveData: a copy of the packet goes to the worker.
    void ReceivePacket(const uint8_t* aData, int aLength);
    void ResetDecoder();
    // One 30 ms display tick.
    void ShowNextPicture();

    // A decoded planar 4:2:0 picture joins the display queue, which is then paced by its length.
    void AddDecodedPicture(const uint8_t* aPicture, int aWidth, int aHeight, int aDurationMs, uint32_t aTimestamp);

    int GetCodec() const { return __atomic_load_n(&m_nCodec, __ATOMIC_SEQ_CST); }
    float GetLossRate() const { return m_fLossRate; }
    uint32_t GetLostPackets() const { return m_nLostPackets; }
    size_t GetDisplayQueueLength();
    // The durations of the queued pictures, oldest first.
    std::vector<int> GetDisplayDurations();
    size_t GetReceiveQueueLength();

    // VDChannelBase
    int OnRtpFrameReceived(const uint8_t* aData, int aLength) override;
    int OnReportBlockReceived(uint32_t, double) override { return 0; }
    int OnAppValueReceived(uint32_t) override { return 0; }
    void OnActiveStateChannged(int aActive) override;
    void OnTaskThreadExceptProc() override;
    void DoThreadTask() override;
    bool CanWaitForEvents() override;
    bool KeepsFirstSsrc() override { return false; }

protected:
    VDRtpAdapter* NewRtpAdapter() override;
    // The decoder of a codec, null when none can be made; a derived class that replaces them releases its
    // decoder in its own destructor.
    virtual IVideoDecoder* NewDecoder(int aCodec);
    virtual void DeleteDecoder(int aCodec, IVideoDecoder* aDecoder);

private:
    struct DisplayPicture
    {
        ZrPixmap* pPicture;
        int nFullDuration; // as decoded; pacing shortens nDuration from it
        int nDuration;
        uint32_t nTimestamp;
    };
    class ReceiveEvent;

    void DecodeH264();
    void DecodeH263();
    void AssembleH264(uint32_t aNextTimestamp);
    void Decode(const uint8_t* aData, int aLength, int aDurationMs, uint32_t aTimestamp, uint32_t& aFlag);
    void ResetPicture(uint32_t aTimestamp);
    void RestartAssemblyIfAsked();
    void CountSequence(uint16_t aSequence);
    VideoPacketSlot* TakeFrameSlot();
    void EmptyReceiveQueue();
    void PaceDisplayQueue();
    const char* CodecName(int aCodec) const;

    ZrVideoEngineSink* m_pEngineSink;
    std::function<bool()> m_isPeerToPeer;
    CAtRtpSession* m_pAtSession;

    IVideoDecoder* m_pDecoder;
    std::mutex m_decoderLock;

    std::mutex m_receiveLock;
    std::vector<VideoPacketSlot> m_recvFrames;
    int m_nRecvIndex;
    std::deque<VideoPacketSlot*> m_receiveQueue;

    std::vector<VideoPacketSlot> m_frameRing;
    int m_nFrameSlotsUsed;
    std::vector<VideoPacketSlot*> m_mediaList;
    std::vector<VideoPacketSlot*> m_fecList;
    std::vector<uint8_t> m_assembly;

    bool m_bHasFrame;
    uint32_t m_nFrameTimestamp;
    int m_nPacketsInFrame;
    bool m_bHasLastSequence;
    uint16_t m_nLastSequence;
    int m_nPrevEbit;
    uint32_t m_nLossFlag;

    uint16_t m_nBaseSequence;
    uint32_t m_nLostPackets;
    float m_fLossRate;
    DWORD m_nWindowStart;

    std::mutex m_displayLock;
    std::deque<DisplayPicture> m_displayQueue;
    int m_nElapsedMs;
    int m_nCarriedMs;
    int m_nIdleTicks;

    int m_bReceived;
    unsigned m_nReceiveCalls;
    unsigned m_nUpcallCalls;
    unsigned m_nAssemblyCalls;
    unsigned m_nDecodeCalls;
    unsigned m_nDecodedPictures;
    int m_bRestartAssembly;
};
