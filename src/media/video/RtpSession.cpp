/*
 * Builds one RTP session out of a media processor and an RTCP handler that share its state, and
 * forwards the public calls to them. Outgoing payloads get a timestamp and go to the processor,
 * while incoming packets are split between the two by their second byte. Periodic timer calls
 * drain the receive queue and, far less often, run the RTCP service. Queued packets are not
 * delivered until the session is started. Statistics combine the local send counters with what a
 * remote receiver reported about the local SSRC.
 */
#include "RtpSession.h"

#include "ZrLog.h"

CRTPSession::CRTPSession(IRTPSessionSink* aSink, int aMode, uint32_t aSsrc, bool aDeliverDirect,
                         uint32_t aTimestampStep, bool aNoQueue, const char* aConfigFile)
{
    m_state.mode = aMode;
    m_state.noQueue = aNoQueue ? 1 : 0;
    m_state.sink = aSink;
    CRTPTime now = CRTPTime::Now();
    m_state.config = GetRTPConfig(aConfigFile);
    m_state.spareRandom = static_cast<uint16_t>(Random16());
    m_state.timestampBase = static_cast<uint16_t>(Random16());
    // SendData timestamps begin at a random base in both timestamp modes.
    m_state.runningTimestamp = m_state.timestampBase;
    m_state.startTime = now;
    m_state.timestampStep = aTimestampStep;
    // The list owns this record; localSource only borrows it for as long as the session lives.
    m_state.localSource = m_state.sources.FindOrCreate(aSsrc, false, true);
    m_state.deliverDirect = aDeliverDirect ? 1 : 0;
    m_state.processor = new CRTPProcessor(&m_state, aMode);
    m_state.rtcp = new CRTCPHandler(&m_state);
    m_state.rtcp->SetMode(aMode);
}

CRTPSession::~CRTPSession()
{
    // Stopping first takes the processor's lock, so a Service call in progress ends before Release
    // deletes the object.
    m_state.processor->StopAndClear();
    m_state.processor->Release();
    m_state.processor = nullptr;
    m_state.rtcp->Stop();
    m_state.rtcp->Release();
    m_state.rtcp = nullptr;
    m_state.sink = nullptr;
    // Has to come before localSource is cleared, because LocalSsrc() reads the SSRC through that
    // pointer.
    m_state.sources.Remove(m_state.LocalSsrc());
    m_state.localSource = nullptr;
}

int CRTPSession::SendData(const uint8_t* aPayload, uint32_t aLength, int, int aPayloadType, const uint8_t* aExtension,
                          uint32_t aExtensionLength)
{
    if (aPayload == nullptr)
        return kRtpNullArgument;
    uint32_t ts;
    if (m_state.timestampStep != 0) {
        // The step is added before use: with a base of 1000 and a step of 20 the first packets
        // carry 1160 and 1320. With step 0 the timestamp is the number of milliseconds since the
        // session began, plus the base.
        m_state.runningTimestamp += 8 * m_state.timestampStep;
        ts = m_state.runningTimestamp;
    } else {
        ts = static_cast<uint32_t>(CRTPTime::Now().MicrosecondsSince(m_state.startTime) / 1000) + m_state.timestampBase;
    }
    m_state.processor->ProcessSendData(aPayload, aLength, ts, 0, aPayloadType, 0, 0, nullptr, aExtension,
                                       aExtensionLength, 0, m_state.LocalSsrc(), 1);
    // The result covers only the null check: ProcessSendData also drops empty and oversized
    // payloads, and the caller still gets 0.
    return 0;
}

int CRTPSession::SendDataEx(const uint8_t* aPayload, uint32_t aLength, int, int aPayloadType, uint32_t aTimestamp,
                            uint16_t aSeq, const uint8_t* aExtension, uint32_t aExtensionLength, int aTag, int aMarker,
                            uint32_t aSsrc)
{
    if (aPayload == nullptr)
        return kRtpNullArgument;
    m_state.processor->ProcessSendData(aPayload, aLength, aTimestamp, aSeq, aPayloadType, aMarker, 0, nullptr,
                                       aExtension, aExtensionLength, 0, aSsrc, aTag);
    return 0;
}

int CRTPSession::SendAppValue(uint32_t aValue)
{
    // Until a remote SSRC is known there is nobody to address, so the value is dropped and 0 is
    // returned all the same.
    if (m_state.processor != nullptr && m_state.remoteSsrc != kRtpNoSsrc)
        m_state.rtcp->SendAppValue(m_state.remoteSsrc, 0, "QUEN", aValue);
    return 0;
}

int CRTPSession::InputReceivedRtpData(const uint8_t* aPacket, uint32_t aLength, uint32_t aSsrcHint)
{
    if (aPacket == nullptr)
        return kRtpNullArgument;
    // RTP and RTCP may arrive through the same call, and the second byte tells them apart. Input
    // shorter than two bytes goes on to the RTP check.
    if (aLength >= 2 && RtpWire::IsRtcpType(aPacket[1])) {
        m_state.rtcp->Input(aPacket, aLength);
        return 0;
    }
    if (m_state.processor == nullptr) {
        ZR_LOG_WRITE_A(1, "CRTPSession::InputReceivedRtpData:rtp processor does not exit");
        return 0;
    }
    m_state.processor->OnProcessRecvData(aPacket, aLength, CRTPTime::Now(), m_state.deliverDirect != 0, aSsrcHint);
    return 0;
}

int CRTPSession::InputRtcpData(const uint8_t* aCompound, uint32_t aLength)
{
    if (aCompound == nullptr)
        return kRtpNullArgument;
    m_state.rtcp->Input(aCompound, aLength);
    return 0;
}

int CRTPSession::FillSenderReport(uint8_t* aPacket, int aFlag)
{
    if (aPacket == nullptr)
        return kRtpNullArgument;
    m_state.rtcp->FillSenderReport(aPacket, aFlag);
    return 0;
}

namespace {
int g_timerMode0Calls = 0;
int g_timerMode1Calls = 0;
} // namespace

// Each timer operation counts its calls across all sessions; the RTCP service runs on one call in 500.
void CRTPSession::RunTimer(int aMode, int& aCalls)
{
    if (m_state.mode != aMode)
        return;
    ++aCalls;
    DrainReceiveQueue();
    // Runs on calls 10, 510, 1010 and so on of this mode's shared counter. Calls on a session of
    // the other mode have returned above and are not counted.
    if (aCalls % 500 == 10)
        ServiceRtcp();
}

void CRTPSession::OnTimerMode0()
{
    RunTimer(0, g_timerMode0Calls);
}

void CRTPSession::OnTimerMode1()
{
    RunTimer(1, g_timerMode1Calls);
}

int CRTPSession::DrainReceiveQueue()
{
    // Delivers at most one queued packet per call; the result is 1 when one was taken from the
    // queue.
    return m_state.noQueue != 0 ? 0 : m_state.processor->Service();
}

int CRTPSession::ServiceRtcp()
{
    return m_state.rtcp->Service();
}

void CRTPSession::SetTimestampRate(double aRate)
{
    m_state.processor->SetTimestampRate(aRate);
}

void CRTPSession::SetBandwidth(double aSessionKbps, double aPeakKbps)
{
    double d = m_state.config != nullptr ? m_state.config->GetDouble("DiscountOfBandwidth", 0.8) : 0.8;
    // A zero or negative setting would break the divisions below, so the default replaces it.
    if (d <= 0)
        d = 0.8;
    // From kbit/s to bit/s, raised by the discount: 400 with 0.8 gives 400 * 1024 / 0.8 = 512000,
    // and the RTCP share below becomes 51200.
    m_state.sessionBandwidth = aSessionKbps * 1024 / d;
    m_state.peakBandwidth = aPeakKbps * 1024 / d;
    m_state.rtcpBandwidth = m_state.sessionBandwidth * 0.1;
}

void CRTPSession::GetStatistics(RtpSessionStatistics* aOut)
{
    RtpWire::ReportBlock b;
    uint32_t previousLost = 0;
    // aOut stays untouched until some receiver has reported on the local SSRC.
    if (aOut == nullptr || !m_state.reports.FindAbout(m_state.LocalSsrc(), &b, &previousLost, nullptr))
        return;
    CRTPSource* local = m_state.localSource;
    uint32_t sent = local != nullptr ? local->packetCount : 0;
    uint32_t octets = local != nullptr ? local->octetCount : 0;
    aOut->lossRatio = sent > 0 ? static_cast<double>(b.cumulativeLost) / sent : 0;
    aOut->fractionLost = b.fractionLost / 256.0;
    double elapsed = CRTPTime::Now().MicrosecondsSince(m_state.startTime);
    double bitsPerPacket = sent > 0 ? octets * 8.0 / sent : 4096;
    // Packets that arrived times their average size, over the whole session. With 1000 packets of
    // 1024 bytes sent, 100 lost and 10 seconds elapsed, this gives 900 * 8192 / 10 / 1024 = 720
    // kbit/s.
    aOut->receiveRate =
        elapsed > 1 ? (static_cast<double>(sent) - b.cumulativeLost) * bitsPerPacket * 1e6 / elapsed / 1024 : 0;
    aOut->sessionBandwidth = m_state.sessionBandwidth / 1024;
    // The counter is 24 bits wide on the wire, so the mask keeps the difference right across a
    // wrap: from 0xFFFFFF to 2 gives 3. After a single report the previous value is 0 and the full
    // loss is returned.
    aOut->lostSinceLastReport = (b.cumulativeLost - previousLost) & 0xFFFFFF;
    aOut->cumulativeLost = b.cumulativeLost;
    aOut->jitter = b.jitter;
}

void CreateRTPSession(IRTPSessionSink* aSink, int aMode, CRTPSession** aOut, uint32_t aSsrc, bool aDeliverDirect,
                      uint32_t aTimestampStep, bool aNoQueue, const char* aConfigFile)
{
    // DestroyRTPSession takes the pointer by value, so a caller must null its own copy before
    // creating another session into it.
    if (aOut == nullptr || *aOut != nullptr)
        return;
    if (aSsrc == 0)
        aSsrc = static_cast<uint32_t>(Random16());
    *aOut = new CRTPSession(aSink, aMode, aSsrc, aDeliverDirect, aTimestampStep, aNoQueue, aConfigFile);
}

void DestroyRTPSession(CRTPSession* aSession)
{
    delete aSession;
}
