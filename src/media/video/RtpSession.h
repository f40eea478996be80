/*
 * Declares a session that owns one RtpSharedState and, through it, a media processor and an RTCP
 * handler, both of which work on that state by pointer. An application creates a session with its
 * sink, calls Start, feeds received packets in, sends payloads, and calls the timer method of the
 * session's mode regularly. Results come back through the sink, partly inside the feeding and
 * sending calls and partly from the timer. The sink is borrowed and must outlive the session.
 */
#pragma once
// The video engine's RTP/RTCP endpoint: no socket I/O; outgoing packets go to the sink, incoming ones are handed in.
#include <cstdint>

#include "RtpConfig.h"
#include "RtpFrameQueue.h"
#include "RtpPacket.h"
#include "RtpSource.h"
#include "RtpTime.h"

// Returned by the session's sending and input methods when the buffer pointer is null.
constexpr int kRtpNullArgument = 10008;
// Marks that no remote sender is known yet; the first valid RTP packet replaces it.
constexpr uint32_t kRtpNoSsrc = 0xFFFFFFFF;

struct RtcpReport
{
    double lossRate = 0; // 0..1
    double jitter = 0; // in the sender's timestamp units
    uint32_t roundTripMs = 0; // 0: none
};

// GetStatistics fills this from the latest receiver report about the local SSRC and leaves it
// alone when there is none, so the zeros here then remain.
struct RtpSessionStatistics
{
    // Reported cumulative loss divided by the packets sent over the whole session.
    double lossRatio = 0;
    // The report's 8-bit fraction divided by 256: 64 becomes 0.25.
    double fractionLost = 0;
    double receiveRate = 0; // kbit/s
    double sessionBandwidth = 0; // kbit/s
    uint32_t lostSinceLastReport = 0;
    uint32_t cumulativeLost = 0;
    // Copied from the report block without conversion, in timestamp units.
    uint32_t jitter = 0;
};

// Callbacks run inside the call that causes them. A packet drained from the queue is delivered
// while the processor's lock is held, from a temporary buffer that is gone afterwards, so an
// implementation must return promptly and copy what it wants to keep.
class IRTPSessionSink
{
public:
    virtual void OnSendRtcpPacket(const uint8_t* aBytes, uint32_t aLength, int aType, uint32_t aLocalSsrc) = 0;
    // The packet is a local variable of ProcessSendData; the pointer is valid only during the
    // call.
    virtual void OnSendRtpPacket(CRTPPacket* aPacket) = 0;
    // aPacket/aLength: the whole received packet (header included) that passed the checks.
    virtual void OnRTPFrameRecvIndicate(const uint8_t* aPacket, uint32_t aLength, int aMode) = 0;
    virtual void OnRtcpReportBlock(const RtcpReport& aReport, uint32_t aReporter) = 0;
    virtual void OnAppValue(uint32_t aValue) = 0;
    virtual ~IRTPSessionSink() = default;
};

class CRTPProcessor;
class CRTCPHandler;

struct RtpSharedState
{
    // Points into sources, so that record must not be removed while this is set.
    CRTPSource* localSource = nullptr;
    uint8_t rtcpSent = 0;
    uint32_t invalidRtp = 0;
    uint32_t invalidRtcp = 0;
    // Number of sources with hasNews set. The processor raises it only when a flag goes from 0 to
    // 1, so many packets from one source count once.
    int32_t pendingReports = 0;
    double avgRtcpSize = -1.0;
    uint8_t weSent = 0;
    // The three bandwidths are in bit/s; SetBandwidth keeps this one at a tenth of
    // sessionBandwidth, as the defaults are.
    double rtcpBandwidth = 30000;
    double sessionBandwidth = 300000;
    double peakBandwidth = 500000;
    uint16_t spareRandom = 0;
    uint32_t remoteSsrc = kRtpNoSsrc;
    uint32_t sdesCounter = 0, nameCounter = 0, itemRotation = 0;
    // 0 takes send timestamps from the clock; otherwise SendData advances them by 8 times this
    // value per packet. It also selects how the received jitter is measured.
    uint32_t timestampStep = 0;
    uint32_t runningTimestamp = 0;
    uint16_t timestampBase = 0;
    CRTPTime startTime;
    // CRTPProcessor::Service delivers nothing while this is 0, but received packets are already
    // counted and queued.
    uint8_t started = 0;
    CRTCPReportList reports;
    CRTPSourceList sources;
    CRTPProcessor* processor = nullptr;
    CRTCPHandler* rtcp = nullptr;
    IRTPSessionSink* sink = nullptr;
    CRTPConfig* config = nullptr;
    uint8_t deliverDirect = 0;
    // Leaves received packets out of the frame queue. If deliverDirect is 0 as well, they only
    // update the statistics.
    uint8_t noQueue = 0;
    int mode = 0;
    uint32_t LocalSsrc() const { return localSource != nullptr ? localSource->ssrc : 0; }
};

// Common base of the two workers. m_lock guards m_stopped, and both derived classes delete
// themselves in Release, so they must be created with new and not be used afterwards.
class CRTPTask
{
public:
    virtual ~CRTPTask() = default;
    virtual int GetMode() = 0;
    virtual void Input(const uint8_t* aData, uint32_t aLength) = 0;
    virtual int Service() = 0;
    bool IsStopped()
    {
        CRTPScopedLock hold(m_lock);
        return m_stopped != 0;
    }
    virtual void Release() = 0;
    void Stop()
    {
        CRTPScopedLock hold(m_lock);
        m_stopped = 1;
    }

protected:
    int32_t m_stopped = 0;
    CRTPMutex m_lock;
};

class CRTCPHandler : public CRTPTask
{
public:
    explicit CRTCPHandler(RtpSharedState* aState);
    // Together with CRTPProcessor::GetMode this yields four distinct values: the processor answers
    // 0 or 1, the handler 2 or 3.
    int GetMode() override { return m_mode != 0 ? 3 : 2; }
    void Input(const uint8_t* aData, uint32_t aLength) override;
    int Service() override;
    void Release() override { delete this; }
    void SetMode(int aMode) { m_mode = aMode; }

    // Byte length of what was written at aBuffer (1024 bytes of room).
    uint32_t BuildReceiverReport(uint8_t* aBuffer);
    uint32_t BuildSenderReport(uint8_t* aBuffer, uint32_t aRtpTimestamp, const CRTPTime& aNow);
    void SendAppValue(uint32_t aRemoteSsrc, int aSubtype, const char* aName, uint32_t aValue);
    int FillSenderReport(uint8_t* aPacket, int aFlag);
    double ComputeInterval();
    void OnExpire(uint32_t aRtpTimestamp, const CRTPTime& aNow);
    void SendReport(uint32_t aRtpTimestamp, const CRTPTime& aNow);
    void CheckTimeouts(const CRTPTime& aNow);
    uint32_t BuildSdes(uint8_t* aBuffer, uint32_t aSsrc);

private:
    // Report blocks for the sources with news, at most 31; their count.
    uint32_t BuildReportBlocks(uint8_t* aOut, const CRTPTime& aNow);
    void ProcessReportBlocks(uint32_t aReporter, const uint8_t* aBlocks, uint32_t aCount, const CRTPTime& aArrival);
    void MarkNews(CRTPSource* aSource);

    RtpSharedState* m_state;
    CRTPTime m_nextReportTime;
    CRTPTime m_lastReportTime;
    CRTPTime m_lastTimeoutCheck;
    int m_mode = 0;
};

class CRTPProcessor : public CRTPTask
{
public:
    CRTPProcessor(RtpSharedState* aState, int aMode);
    int GetMode() override { return m_mode == 1; }
    // Takes the current time as arrival and never delivers directly, so the packet goes to the
    // queue unless noQueue is set.
    void Input(const uint8_t* aData, uint32_t aLength) override
    {
        OnProcessRecvData(aData, aLength, CRTPTime::Now(), false, 0);
    }
    int Service() override;
    void Release() override { delete this; }

    void ProcessSendData(const uint8_t* aPayload, uint32_t aLength, uint32_t aTimestamp, uint16_t aSeq,
                         int aPayloadType, int aMarker, int aCsrcCount, const uint32_t* aCsrcs,
                         const uint8_t* aExtension, uint32_t aExtensionLength, uint16_t aProfile, uint32_t aSsrc,
                         int aTag);
    void OnProcessRecvData(const uint8_t* aPacket, uint32_t aLength, const CRTPTime& aArrival, bool aDirect,
                           uint32_t aSsrcHint);
    void StopAndClear();
    // RTP timestamp units per millisecond of the received stream: the jitter is measured in milliseconds.
    void SetTimestampRate(double aRate);
    const CRTPTime& LastSendTime() const { return m_lastSendTime; }
    CRTPFrameQueue& Queue() { return m_queue; }

private:
    int m_mode;
    RtpSharedState* m_state;
    CRTPFrameQueue m_queue;
    CRTPTime m_lastSendTime;
    // A receiver report goes out once the highest sequence number has advanced by more than this
    // since the last one.
    uint32_t m_rrThreshold = 100;
    uint32_t m_packetsSinceReport = 0;
    // 1.0 fits timestamps that already count milliseconds, as SendData produces with step 0; a 90
    // kHz stream needs 90.
    double m_rate = 1.0;
};

class CRTPSession
{
public:
    CRTPSession(IRTPSessionSink* aSink, int aMode, uint32_t aSsrc, bool aDeliverDirect, uint32_t aTimestampStep,
                bool aNoQueue, const char* aConfigFile);
    virtual ~CRTPSession();
    // A copy would share the processor and handler, which point to the first session's state and
    // would be deleted twice.
    CRTPSession(const CRTPSession&) = delete;
    CRTPSession& operator=(const CRTPSession&) = delete;

    void Start() { m_state.started = 1; }
    [[nodiscard]] int SendData(const uint8_t* aPayload, uint32_t aLength, int aIgnored, int aPayloadType,
                               const uint8_t* aExtension, uint32_t aExtensionLength);
    [[nodiscard]] int SendDataEx(const uint8_t* aPayload, uint32_t aLength, int aIgnored, int aPayloadType,
                                 uint32_t aTimestamp, uint16_t aSeq, const uint8_t* aExtension,
                                 uint32_t aExtensionLength, int aTag, int aMarker, uint32_t aSsrc);
    int SendAppValue(uint32_t aValue);
    int InputReceivedRtpData(const uint8_t* aPacket, uint32_t aLength, uint32_t aSsrcHint);
    int InputRtcpData(const uint8_t* aCompound, uint32_t aLength);
    int FillSenderReport(uint8_t* aPacket, int aFlag);
    // Calls for the mode the session does not have return without doing anything.
    void OnTimerMode0();
    void OnTimerMode1();
    void GetStatistics(RtpSessionStatistics* aOut);
    void Release() { delete this; }
    void SetTimestampRate(double aRate);
    void SetBandwidth(double aSessionKbps, double aPeakKbps);
    int DrainReceiveQueue();
    int ServiceRtcp();

    // The reference is valid only as long as the session exists.
    RtpSharedState& State() { return m_state; }

private:
    void RunTimer(int aMode, int& aCalls);

    RtpSharedState m_state;
};

// Returns at once for a null out pointer or one that already holds a session; SSRC 0 is replaced by a random one.
void CreateRTPSession(IRTPSessionSink* aSink, int aMode, CRTPSession** aOut, uint32_t aSsrc, bool aDeliverDirect,
                      uint32_t aTimestampStep, bool aNoQueue, const char* aConfigFile = "RtpConfig.ini");
void DestroyRTPSession(CRTPSession* aSession);
