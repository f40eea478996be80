/*
 * Carries RTP packets in both directions between the session and the sink. Sending wraps a payload
 * in a packet, hands it to the sink and counts it in the local source record. Receiving checks a
 * packet, updates the sender's sequence and jitter statistics, then either passes it on whole or
 * puts its payload in the frame queue, from which Service rebuilds at most one packet per call.
 * All of this works on the session's RtpSharedState, which the processor points to but does not
 * own.
 */
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "RtpSession.h"
#include "RtpWire.h"
#include "ZrLog.h"

namespace {
// Limits the payload in ProcessSendData and also sizes its packet buffer, so the check and the
// allocation must keep using the same value.
constexpr uint32_t kMaxPayload = 1800;
} // namespace

CRTPProcessor::CRTPProcessor(RtpSharedState* aState, int aMode)
    : m_mode(aMode), m_state(aState), m_queue(aMode), m_lastSendTime(CRTPTime::Now())
{}

void CRTPProcessor::SetTimestampRate(double aRate)
{
    m_queue.SetTimestampRate(aRate);
    // The rate is read back from the queue, so the jitter calculation divides by the value the
    // queue holds rather than by the argument.
    m_rate = m_queue.TimestampRate();
}

void CRTPProcessor::ProcessSendData(const uint8_t* aPayload, uint32_t aLength, uint32_t aTimestamp, uint16_t aSeq,
                                    int aPayloadType, int aMarker, int aCsrcCount, const uint32_t* aCsrcs,
                                    const uint8_t* aExtension, uint32_t aExtensionLength, uint16_t aProfile,
                                    uint32_t aSsrc, int aTag)
{
    if (aLength > kMaxPayload) {
        ZR_LOG_WRITE_A(1, "ProcessSendData packet is too large to be discarded,seq num:%d", aSeq);
        return;
    }
    if (aLength == 0 || aPayload == nullptr)
        return;
    CRTPPacket packet(CRTPPacket::MinCapacity + kMaxPayload);
    packet.SetPayloadType(aPayloadType);
    packet.SetSsrc(aSsrc);
    packet.SetTimestamp(aTimestamp);
    packet.SetSequenceNumber(aSeq);
    packet.SetMarker(aMarker != 0);
    packet.SetPayloadLength(0);
    for (int i = 0; i < aCsrcCount && i < 15 && aCsrcs != nullptr; ++i)
        packet.AddCsrc(i, aCsrcs[i]);
    if (aExtension != nullptr && aExtensionLength >= 2) {
        // Only the first two extension bytes are sent, filled up to one 32-bit word: 5 and 7 go
        // out as 5, 7, 0, 1. The receiving side assumes the same closing 0 and 1 when a packet has
        // no extension.
        const uint8_t word[4] = {aExtension[0], aExtension[1], 0, 1};
        packet.AddExtension(aProfile, word, 4);
    }
    std::memcpy(packet.GetPayload(), aPayload, aLength);
    packet.SetPayloadLength(aLength);
    packet.m_tag = aTag < 0 ? 0 : static_cast<uint32_t>(aTag);

    packet.SetVersion(2);
    CRTPTime now = CRTPTime::Now();
    if (m_state->sink != nullptr)
        m_state->sink->OnSendRtpPacket(&packet);
    m_lastSendTime = now;
    m_state->weSent = 1;
    if (m_state->localSource != nullptr) {
        m_state->localSource->packetCount += 1;
        // Payload bytes only, without the RTP header; GetStatistics derives its bits per packet
        // from this.
        m_state->localSource->octetCount += aLength;
    }
}

void CRTPProcessor::OnProcessRecvData(const uint8_t* aPacket, uint32_t aLength, const CRTPTime& aArrival, bool aDirect,
                                      uint32_t aSsrcHint)
{
    uint32_t header = 0, payload = 0;
    if (RtpWire::CheckRtp(aPacket, aLength, &header, &payload) != RtpWire::RtpCheck::Ok) {
        ++m_state->invalidRtp;
        return;
    }
    uint32_t ssrc = RtpWire::Get32(aPacket + 8);
    if (m_state->remoteSsrc == kRtpNoSsrc) {
        // The hint matters only while no remote SSRC is set, and a nonzero hint then wins over the
        // SSRC in the packet.
        m_state->remoteSsrc = aSsrcHint != 0 ? aSsrcHint : ssrc;
    } else if (m_state->remoteSsrc != ssrc) {
        // A new sender replaces the old one.
        CRTPSource* old = m_state->sources.Find(m_state->remoteSsrc);
        if (old != nullptr && old->hasNews != 0) {
            // pendingReports counts the sources whose hasNews is set, so the old sender must leave
            // the count before its record goes.
            old->hasNews = 0;
            --m_state->pendingReports;
        }
        // The local record has to stay in the list because localSource points to it.
        if (m_state->remoteSsrc != m_state->LocalSsrc())
            m_state->sources.Remove(m_state->remoteSsrc);
        m_state->remoteSsrc = ssrc;
    }
    CRTPSource* s = m_state->sources.FindOrCreate(m_state->remoteSsrc, false, false);
    if (s == nullptr)
        return;
    auto seq = RtpWire::Get16(aPacket + 2);
    if (s->probation == -1) {
        s->probation = 2;
        s->maxSeq = static_cast<uint16_t>(seq - 1);
    }
    // Without this, maxSeq would still be 0xFFFFFFFF, and a first sequence number of 500 would
    // look like a wrap and add 65536 to cycles.
    if (s->baseSeq == 0 && s->cycles == 0 && s->received == 0)
        InitSequence(s, seq);
    // A packet refused here, during probation or after a large jump, reaches neither the jitter
    // nor the queue nor the sink.
    if (!UpdateSequence(s, seq))
        return;
    int csrcs = aPacket[0] & 0x0F;
    for (int i = 0; i < csrcs; ++i)
        m_state->sources.FindOrCreate(RtpWire::Get32(aPacket + 12 + 4 * i), false, false);
    if (s->hasNews == 0) {
        s->hasNews = 1;
        ++m_state->pendingReports;
    }

    // Interarrival jitter in milliseconds x 16; timestamps are scaled to milliseconds by the stream's rate.
    uint32_t rtpTs = RtpWire::Get32(aPacket + 4);
    double transit;
    if (m_state->timestampStep == 0)
        transit = aArrival.MicrosecondsSince(CRTPTime{0, 0}) / 1000.0 - rtpTs / m_rate;
    else
        transit = aArrival.MicrosecondsSince(s->createdAt) / 1000.0 * 8;
    double previous = s->prevTransitStep;
    // Stored for the first packet too: that one has no predecessor to compare with and only
    // supplies the starting value for the second.
    s->prevTransitStep = transit;
    if (s->received > 1) {
        double d = std::trunc(std::fabs(transit - previous));
        // Converting a double beyond the range of uint32_t is undefined, so a huge jump is capped
        // before the cast.
        auto step = static_cast<uint32_t>(d < 268435455.0 ? d : 268435455.0);
        // Keeps the running average times 16 in integers. At rate 90, packets 40 ms apart with
        // timestamps 3105 apart (34.5 ms) differ by 5.5, cut to 5; a stored 160 (10 ms) then
        // becomes 160 + 5 - 10 = 155.
        s->jitter += step - ((s->jitter + 8) >> 4);
    }

    uint8_t ext[4] = {0, 0, 0, 1};
    bool hasExt = false;
    if ((aPacket[0] & 0x10) != 0) {
        uint32_t at = 12 + 4 * static_cast<uint32_t>(csrcs);
        if (RtpWire::Get16(aPacket + at) == 0 && RtpWire::Get16(aPacket + at + 2) >= 1 && at + 8 <= aLength) {
            std::memcpy(ext, aPacket + at + 4, 4);
            hasExt = true;
        }
    }

    if (aDirect) {
        if (m_state->sink != nullptr)
            m_state->sink->OnRTPFrameRecvIndicate(aPacket, aLength, m_mode);
        else
            ZR_LOG_WRITE_A(1, "CRTPProcessor::OnProcessRecvData:m_MmSessionSink does not exit");
    } else if (m_state->noQueue == 0) {
        // Adding cycles extends the 16-bit number, so it keeps growing past 65535: sequence number
        // 3 after one wrap is queued as 65539.
        m_queue.Insert(aPacket + header, payload, m_state->remoteSsrc, aPacket[1] & 0x7F, rtpTs, seq + s->cycles,
                       hasExt ? RtpWire::Get32(ext) : 0, hasExt ? static_cast<uint8_t>(static_cast<int8_t>(ext[2])) : 0,
                       hasExt ? ext[3] : 1);
    }

    ++m_packetsSinceReport;
    // The subtraction is cut to 16 bits so that it survives a wrap: maxSeq 40 after a report at
    // 65500 gives 76, not yet enough. An advance of 101 triggers the report.
    if (static_cast<uint16_t>(s->maxSeq - s->lastReportedSeq) > m_rrThreshold && m_state->rtcp != nullptr) {
        uint8_t buffer[1024] = {};
        uint32_t n = m_state->rtcp->BuildReceiverReport(buffer);
        if (n > 0 && m_state->sink != nullptr)
            m_state->sink->OnSendRtcpPacket(buffer, n, RtpWire::kRr, m_state->LocalSsrc());
        m_packetsSinceReport = 0;
        s->lastReportedSeq = s->maxSeq;
    }
}

int CRTPProcessor::Service()
{
    CRTPScopedLock hold(m_lock);
    if (m_stopped != 0 || m_state->started == 0 || m_state->remoteSsrc == kRtpNoSsrc)
        return 0;
    uint32_t n = m_queue.ReadySize(m_state->remoteSsrc);
    if (n == 0)
        return 0;
    // Leaves 20 bytes in front of the payload: 12 for the fixed header and 8 for a one-word
    // extension.
    std::vector<uint8_t> packet(n + 12 + 8);
    uint32_t length = n;
    uint8_t pt = 0, marker = 0;
    uint32_t seq = 0, ts = 0, ext = 0;
    if (!m_queue.Take(m_state->remoteSsrc, packet.data() + 20, &length, &pt, &seq, &ts, &ext, &marker))
        return 0;
    uint32_t header = ext != 0 ? 20 : 12;
    // Without an extension the payload moves up to byte 12, closing the 8-byte gap. The regions
    // can overlap, hence memmove. A 500-byte payload is delivered as 512 bytes this way and as 520
    // with an extension.
    if (ext == 0)
        std::memmove(packet.data() + 12, packet.data() + 20, length);
    packet[0] = static_cast<uint8_t>(0x80 | (ext != 0 ? 0x10 : 0));
    packet[1] = static_cast<uint8_t>((pt & 0x7F) | (marker != 0 ? 0x80 : 0));
    RtpWire::Put16(packet.data() + 2, static_cast<uint16_t>(seq));
    RtpWire::Put32(packet.data() + 4, ts);
    RtpWire::Put32(packet.data() + 8, m_state->remoteSsrc);
    if (ext != 0) {
        RtpWire::Put16(packet.data() + 12, 0);
        RtpWire::Put16(packet.data() + 14, 1);
        RtpWire::Put32(packet.data() + 16, ext);
    }
    if (m_state->sink != nullptr)
        m_state->sink->OnRTPFrameRecvIndicate(packet.data(), header + length, m_mode);
    return 1;
}

// Service tests m_stopped under the same lock, so this waits for a delivery in progress, and
// afterwards Service returns 0.
void CRTPProcessor::StopAndClear()
{
    CRTPScopedLock hold(m_lock);
    m_queue.Clear(m_state->remoteSsrc);
    m_stopped = 1;
}
