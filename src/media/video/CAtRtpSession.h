#pragma once
// Joins a channel to its RTP session: the session's upcalls go to the channel and to the engine's sink, and the
// channel's calls go into the session. A target that throws is dropped, so one bad sink cannot fail every packet.
//
// Threads: each upcall runs on the thread that handed the session its packet (a play channel's worker).
#include <cstdint>

#include "RtpSession.h"
#include "VDRtpAdapter.h"
#include "ZrVideoEngine.h"

class CAtRtpSession : public VDRtpAdapter, public IRTPSessionSink
{
public:
    explicit CAtRtpSession(ZrVideoEngineSink* aEngineSink);
    ~CAtRtpSession() override;

    // VDRtpAdapter
    bool CreateRTPSession() override;
    void Bind(VDChannelBase* aChannel, int aChannelId) override;
    int InputRtpData(const uint8_t* aData, int aLength, uint32_t aSsrc) override;
    void CloseSession() override;

    int Send(const uint8_t* aPayload, uint32_t aLength, int aIgnored, int aPayloadType, uint32_t aTimestamp,
             uint16_t aSeq, const uint8_t* aExtension, uint32_t aExtensionLength, int aTag, int aMarker,
             uint32_t aSsrc);
    int SendAppValue(uint32_t aValue);
    CRTPSession* GetSession() const { return m_pSession; }

    // IRTPSessionSink
    void OnSendRtcpPacket(const uint8_t* aBytes, uint32_t aLength, int aType, uint32_t aLocalSsrc) override;
    void OnSendRtpPacket(CRTPPacket* aPacket) override;
    void OnRTPFrameRecvIndicate(const uint8_t* aPacket, uint32_t aLength, int aMode) override;
    void OnRtcpReportBlock(const RtcpReport& aReport, uint32_t aReporter) override;
    void OnAppValue(uint32_t aValue) override;

private:
    CRTPSession* m_pSession;
    int m_nChannelId;
    VDChannelBase* m_pVideoRtpSink;
    ZrVideoEngineSink* m_pEngineSink;
};
