/*
 * Runs the RTCP side of an RTP session over the state shared through m_state. Input takes received
 * compounds apart and updates sources, reports and the average packet size. Service is the timed
 * side: OnExpire decides whether a report is due, SendReport builds it from what the sources
 * gathered and hands it to the sink, and CheckTimeouts drops old sources. pendingReports ties both
 * sides together: it counts sources whose hasNews is set, so the two have to change together.
 */
#include <cstring>
#include <vector>

#include "RtpSession.h"
#include "RtpWire.h"

namespace {
constexpr uint32_t kCompoundLimit = 1023;
constexpr const char* kLocalCname = "root@kwhost";

// aBytes is the whole packet, header included, and a multiple of 4; the wire holds 32-bit words
// less one, so 16 bytes become 3. The count has five bits, which limits a report to 31 blocks.
uint32_t PutHeader(uint8_t* p, int aCount, uint8_t aType, uint32_t aBytes, uint32_t aSsrc)
{
    p[0] = static_cast<uint8_t>(0x80 | (aCount & 0x1F));
    p[1] = aType;
    RtpWire::Put16(p + 2, static_cast<uint16_t>(aBytes / 4 - 1));
    RtpWire::Put32(p + 4, aSsrc);
    return aBytes;
}

// The middle 32 bits of an NTP time: low 16 of the seconds, high 16 of the fraction.
uint32_t Middle32(uint32_t aSeconds, uint32_t aFraction)
{
    // Seconds 0x12345678 and fraction 0x9ABCDEF0 give 0x56789ABC: units of 1/65536 s that wrap
    // after 65536 seconds.
    return aSeconds << 16 | aFraction >> 16;
}
} // namespace

CRTCPHandler::CRTCPHandler(RtpSharedState* aState) : m_state(aState)
{
    CRTPTime now = CRTPTime::Now();
    m_nextReportTime = m_lastReportTime = m_lastTimeoutCheck = now;
    if (m_state->localSource != nullptr)
        ::SetSdesItem(m_state->localSource, 1, kLocalCname, static_cast<uint32_t>(std::strlen(kLocalCname)));
}

void CRTCPHandler::MarkNews(CRTPSource* aSource)
{
    if (aSource->hasNews == 0) {
        aSource->hasNews = 1;
        ++m_state->pendingReports;
    }
}

void CRTCPHandler::Input(const uint8_t* aData, uint32_t aLength)
{
    if (aLength == 0 || aData == nullptr)
        return;
    if (!RtpWire::CheckCompound(aData, aLength)) {
        ++m_state->invalidRtcp;
        return;
    }
    CRTPTime now = CRTPTime::Now();
    RtpWire::RtcpWalk walk(aData, aLength);
    RtpWire::RtcpPacket p;
    // Set by an unknown packet type or an APP packet without a source; the packets after it are
    // ignored, whereas a break in the other cases skips only the one packet.
    bool stop = false;
    while (!stop && walk.Next(p)) {
        uint32_t ssrc = 0;
        const uint8_t* blocks = nullptr;
        switch (p.type) {
        case RtpWire::kSr: {
            RtpWire::SenderInfo info;
            if (!RtpWire::SenderSsrc(p, ssrc) || !RtpWire::ReadSenderInfo(p, info))
                break;
            CRTPSource* s = m_state->sources.FindOrCreate(ssrc, false, false);
            if (s == nullptr)
                break;
            {
                // Time, counters and arrival of one sender report belong together;
                // BuildReportBlocks later derives LSR and DLSR from them, so they change under the
                // lock as a set.
                CRTPScopedLock hold(m_state->sources.Lock());
                MarkNews(s);
                s->srSsrc = ssrc;
                s->ntpSeconds = info.ntpSeconds;
                s->ntpFraction = info.ntpFraction;
                s->srRtpTimestamp = info.rtpTimestamp;
                s->packetCount = info.packetCount;
                s->octetCount = info.octetCount;
                s->lastSrArrival = now;
            }
            ProcessReportBlocks(ssrc, blocks, RtpWire::ReportBlocks(p, &blocks), now);
            break;
        }
        case RtpWire::kRr:
            if (RtpWire::SenderSsrc(p, ssrc) && m_state->sources.FindOrCreate(ssrc, false, false) != nullptr) {
                uint32_t n = RtpWire::ReportBlocks(p, &blocks);
                ProcessReportBlocks(ssrc, blocks, n, now);
            }
            break;
        case RtpWire::kSdes: {
            CRTPSource* current = nullptr;
            RtpWire::ForEachSdes(p, [&](const RtpWire::SdesItem& item) {
                if (item.type == 0)
                    current = m_state->sources.FindOrCreate(item.ssrc, false, false);
                else if (current != nullptr && item.type <= 8)
                    m_state->sources.SetSdesItem(item.ssrc, item.type, reinterpret_cast<const char*>(item.text),
                                                 item.length);
            });
            break;
        }
        case RtpWire::kBye:
            for (uint32_t i = 0; i < RtpWire::ByeCount(p); ++i) {
                CRTPSource* s = m_state->sources.FindOrCreate(RtpWire::ByeSsrc(p, i), false, false);
                if (s != nullptr)
                    s->byeReceived = 1;
            }
            break;
        case RtpWire::kApp: {
            const uint8_t* name = nullptr;
            const uint8_t* value = nullptr;
            if (!RtpWire::ReadApp(p, ssrc, &name, &value))
                break;
            if (m_state->sources.FindOrCreate(ssrc, false, false) == nullptr) {
                stop = true;
                break;
            }
            if (p.count == 0 && value != nullptr && std::memcmp(name, "QUEN", 4) == 0 && m_state->sink != nullptr) {
                // The value travels in the sender's little-endian order.
                uint32_t v = static_cast<uint32_t>(value[0]) | static_cast<uint32_t>(value[1]) << 8 |
                             static_cast<uint32_t>(value[2]) << 16 | static_cast<uint32_t>(value[3]) << 24;
                m_state->sink->OnAppValue(v);
            }
            break;
        }
        default:
            stop = true;
        }
    }
    double l = aLength + 28.0;
    // Smoothed with weight 1/16: an average of 200 and a packet counted as 40 give 2.5 + 187.5 =
    // 190. A negative average means none yet, so the first size is taken whole.
    m_state->avgRtcpSize = m_state->avgRtcpSize < 0 ? l : l / 16 + 15.0 / 16 * m_state->avgRtcpSize;
}

void CRTCPHandler::ProcessReportBlocks(uint32_t aReporter, const uint8_t* aBlocks, uint32_t aCount,
                                       const CRTPTime& aArrival)
{
    for (uint32_t i = 0; i < aCount; ++i) {
        RtpWire::ReportBlock b;
        RtpWire::ReadReportBlock(aBlocks + i * RtpWire::kReportBlockBytes, b);
        m_state->sources.FindOrCreate(b.ssrc, false, false);
        RtpWire::ReportBlock previous;
        uint32_t previousHighest = 0;
        uint32_t previousLost = 0;
        // Has to come before Store, since the loss rate is the change from the reporter's previous
        // block on the same source.
        bool had = m_state->reports.Lookup(aReporter, b.ssrc, &previous, nullptr, nullptr);
        if (had) {
            previousHighest = previous.extendedHighest;
            previousLost = previous.cumulativeLost;
        }
        m_state->reports.Store(aReporter, b, aArrival);
        if (b.ssrc != m_state->LocalSsrc() || m_state->sink == nullptr)
            continue;
        RtcpReport report;
        // Without an SR from us the reporter sends LSR 0: no round-trip time then.
        if (b.lsr != 0) {
            uint32_t seconds, fraction;
            RtpNtpNow(seconds, fraction);
            uint32_t now = Middle32(seconds, fraction);
            // (seconds, fraction) pairs, the fraction in 1/4 294 000 000 s.
            double nowMs = (now >> 16) * 1000.0 + (now & 0xFFFF) * 65536.0 / 4294.0 / 1000.0;
            // Both times are in milliseconds from the same 16.16 form: a low half of 0x8000 is
            // about 500 ms. The time the reporter held the SR, dlsr in 1/65536 s, is then taken
            // off. Wraps and clock steps that turn the result negative end as 0.
            double lsrMs = (b.lsr >> 16) * 1000.0 + (b.lsr & 0xFFFF) * 65536.0 / 4294.0 / 1000.0;
            double diff = nowMs - lsrMs;
            if (diff < 0)
                diff = 0;
            double rtt = diff - b.dlsr * 1000.0 / 65536.0;
            report.roundTripMs = rtt > 0 ? static_cast<uint32_t>(rtt) : 0;
        }
        // The loss count has 24 bits, so the mask carries it over a wrap: 0x000002 after 0xFFFFFF
        // is 3. Going from 10 to 15 lost over 100 sequence numbers gives 0.05. A count that fell
        // slightly turns into a huge difference and gives no rate.
        uint32_t lostDelta = (b.cumulativeLost - previousLost) & 0xFFFFFF;
        uint32_t seqDelta = b.extendedHighest - previousHighest;
        if (had && seqDelta > 0 && lostDelta <= seqDelta)
            report.lossRate = static_cast<double>(lostDelta) / seqDelta;
        report.jitter = b.jitter;
        m_state->sink->OnRtcpReportBlock(report, aReporter);
    }
}

// aOut needs room for 31 blocks, 744 bytes. Building a block uses up the source's news and moves
// its interval counters on; sources beyond 31 keep their news for another report.
uint32_t CRTCPHandler::BuildReportBlocks(uint8_t* aOut, const CRTPTime& aNow)
{
    uint32_t n = 0;
    uint32_t local = m_state->LocalSsrc();
    m_state->sources.ForEach([&](CRTPSource* s) {
        if (n >= 31 || m_state->pendingReports <= 0 || s->ssrc == local || s->hasNews == 0)
            return;
        // With cycles 65536, maxSeq 10 and baseSeq 65000 the highest is 65546 and 547 packets were
        // expected; 540 received leave 7 lost. Duplicates can push received above expected, which
        // makes the interval loss negative and the fraction 0.
        uint32_t extendedMax = s->cycles + (s->maxSeq & 0xFFFF);
        uint32_t expected = extendedMax - s->baseSeq + 1;
        uint32_t lost = expected - s->received;
        int32_t expectedInterval = static_cast<int32_t>(expected - s->expectedPrior);
        int32_t receivedInterval = static_cast<int32_t>(s->received - s->receivedPrior);
        s->expectedPrior = expected;
        s->receivedPrior = s->received;
        int32_t lostInterval = expectedInterval - receivedInterval;
        if (lostInterval > 0xFFFE)
            lostInterval = 0;
        RtpWire::ReportBlock b;
        b.ssrc = s->ssrc;
        b.fractionLost = expectedInterval > 0 && lostInterval > 0
                             ? static_cast<uint8_t>((static_cast<uint32_t>(lostInterval) << 8) / expectedInterval)
                             : 0;
        b.cumulativeLost = lost & 0xFFFFFF;
        b.extendedHighest = extendedMax;
        b.jitter = s->jitter >> 4;
        bool hadSr = s->ntpSeconds != 0 || s->ntpFraction != 0;
        b.lsr = hadSr ? Middle32(s->ntpSeconds, s->ntpFraction) : 0;
        double since = aNow.MicrosecondsSince(hadSr ? s->lastSrArrival : s->createdAt);
        b.dlsr = hadSr && since > 0 ? static_cast<uint32_t>(since * 65536.0 / 1000000.0) : 0;
        RtpWire::WriteReportBlock(aOut + n * RtpWire::kReportBlockBytes, b);
        ++n;
        s->hasNews = 0;
        --m_state->pendingReports;
    });
    return n;
}

uint32_t CRTCPHandler::BuildReceiverReport(uint8_t* aBuffer)
{
    // The blocks go behind the eight header bytes first, because the header needs their number.
    // Without news the result is 8 bytes, which SendReport takes as nothing to send.
    uint32_t n = BuildReportBlocks(aBuffer + 8, CRTPTime::Now());
    return PutHeader(aBuffer, static_cast<int>(n), RtpWire::kRr, 8 + 24 * n, m_state->LocalSsrc());
}

uint32_t CRTCPHandler::BuildSenderReport(uint8_t* aBuffer, uint32_t aRtpTimestamp, const CRTPTime& aNow)
{
    uint32_t n = BuildReportBlocks(aBuffer + 28, aNow);
    RtpWire::Put32(aBuffer + 8, aNow.seconds + kNtpEpochOffset);
    RtpWire::Put32(aBuffer + 12, aNow.NtpFraction());
    RtpWire::Put32(aBuffer + 16, aRtpTimestamp);
    CRTPSource* local = m_state->localSource;
    RtpWire::Put32(aBuffer + 20, local != nullptr ? local->packetCount : 0);
    RtpWire::Put32(aBuffer + 24, local != nullptr ? local->octetCount : 0);
    return PutHeader(aBuffer, static_cast<int>(n), RtpWire::kSr, 28 + 24 * n, m_state->LocalSsrc());
}

void CRTCPHandler::SendAppValue(uint32_t aRemoteSsrc, int aSubtype, const char* aName, uint32_t aValue)
{
    if (aName == nullptr || aRemoteSsrc == kRtpNoSsrc || m_state->sink == nullptr)
        return;
    // Eight bytes of header, four of name, four of value. A short name stays zero-filled, a longer
    // one is cut, and the value goes out low byte first as Input reads it.
    uint8_t p[16] = {};
    PutHeader(p, aSubtype, RtpWire::kApp, 16, m_state->LocalSsrc());
    std::memcpy(p + 8, aName, std::strlen(aName) < 4 ? std::strlen(aName) : 4);
    for (int i = 0; i < 4; ++i)
        p[12 + i] = static_cast<uint8_t>(aValue >> (8 * i));
    m_state->sink->OnSendRtcpPacket(p, 16, RtpWire::kApp, m_state->LocalSsrc());
}

int CRTCPHandler::FillSenderReport(uint8_t* aPacket, int aFlag)
{
    if (aPacket == nullptr || aFlag == 0 || aPacket[1] != RtpWire::kSr)
        return 0;
    CRTPTime now = CRTPTime::Now();
    RtpWire::Put32(aPacket + 4, m_state->LocalSsrc());
    RtpWire::Put32(aPacket + 8, now.seconds + kNtpEpochOffset);
    RtpWire::Put32(aPacket + 12, now.NtpFraction());
    return 1;
}

// Gives the time to the next report in seconds, following RTCP's scheme of bandwidth share,
// minimum and random spread. It also writes rtcpBandwidth back, so a call is not free of effects.
double CRTCPHandler::ComputeInterval()
{
    CRTPConfig* c = m_state->config;
    double count = c != nullptr ? c->GetDouble("MinRTPCountPerRTCP", 50) : 50;
    double size = c != nullptr ? c->GetDouble("InitAvgPacketSize", 512) : 512;
    double tmin = c != nullptr ? c->GetDouble("MinRtcpInterval", 5) : 5;
    double maxLost = c != nullptr ? c->GetDouble("MaxLostRate", 0.4) : 0.4;
    double first = c != nullptr ? c->GetDouble("RtcpFirstInterval", 0.2) : 0.2;
    CRTPSource* local = m_state->localSource;
    if (local != nullptr && local->packetCount > 0)
        size = static_cast<double>(local->octetCount) / local->packetCount;
    double loss = 0;
    RtpWire::ReportBlock b;
    if (m_state->reports.FindAbout(m_state->LocalSsrc(), &b, nullptr, nullptr))
        loss = b.fractionLost / 256.0;
    // When the loss reported about us exceeds maxLost, the minimum becomes the time that count
    // packets take: 50 of 512 bytes at 64000 bits per second are 3.2 s.
    double t0 = loss > maxLost && m_state->sessionBandwidth > 0 ? count * size * 8 / m_state->sessionBandwidth : tmin;
    double bw = m_state->rtcpBandwidth;
    // Caps the rate at 5 percent of both bandwidths together. The stored value can fall here but
    // not rise; with 95000 for the session, 5000 stays as it is.
    double share = 0.05 * (m_state->rtcpBandwidth + m_state->sessionBandwidth);
    if (share < bw)
        bw = share;
    m_state->rtcpBandwidth = bw;
    if (m_state->rtcpSent == 0)
        t0 = first;
    double n = m_state->sources.Count();
    double s = m_state->pendingReports;
    // With 8 sources and 2 pending, a sender reckons with 2 sources and a quarter of the rate,
    // others with 6 and three quarters.
    if (s > 0 && s <= 0.25 * n) {
        if (m_state->weSent != 0) {
            n = s;
            bw *= 0.25;
        } else {
            n -= s;
            bw *= 0.75;
        }
    }
    double t = bw > 0 ? m_state->avgRtcpSize * 8 * n / bw : t0;
    if (t < t0)
        t = t0;
    double r = Random16();
    // For r from 0 to 32767 the factor runs from 0.5 to 1.5, which keeps members from reporting in
    // step; 1.21828 makes up for the longer intervals that reconsidering in OnExpire gives. 5 s
    // become 2.05 to 6.16 s.
    return (r / 32767 + 0.5) * t / 1.21828;
}

int CRTCPHandler::Service()
{
    CRTPScopedLock hold(m_lock);
    if (m_stopped != 0 || m_state->started == 0)
        return 1;
    CRTPTime now = CRTPTime::Now();
    // The RTP clock runs in milliseconds: 2.5 s after the start gives 2500 plus the base.
    auto ts = static_cast<uint32_t>(now.MicrosecondsSince(m_state->startTime) / 1000) + m_state->timestampBase;
    OnExpire(ts, now);
    double took = CRTPTime::Now().MicrosecondsSince(now) / 1000;
    // Fills the pass up to about 5 ms, so that calling it in a loop does not spin.
    if (took < 5)
        WaitMilliseconds(static_cast<uint32_t>(5 - took));
    return 1;
}

void CRTCPHandler::OnExpire(uint32_t aRtpTimestamp, const CRTPTime& aNow)
{
    if ((m_state->remoteSsrc == kRtpNoSsrc && m_state->weSent == 0) || aNow.IsBefore(m_nextReportTime))
        return;
    double divisor = m_state->sources.ContributorCount() + 1;
    // Reconsiders: the interval is drawn anew from the last report with the present members, and a
    // report not yet due is put off to tn.
    CRTPTime tn = m_lastReportTime.AddMicroseconds(ComputeInterval() / divisor * 1e6);
    if (aNow.IsNotBefore(tn)) {
        SendReport(aRtpTimestamp, aNow);
        // Set before the next ComputeInterval, which would otherwise take the first-report minimum
        // again.
        m_state->rtcpSent = 1;
        m_lastReportTime = aNow;
        m_nextReportTime = aNow.AddMicroseconds(ComputeInterval() / divisor * 1e6);
        m_state->pendingReports = 0;
        m_state->sources.SetHasNewsAll(0);
    } else {
        m_nextReportTime = tn;
    }
    CheckTimeouts(aNow);
}

void CRTCPHandler::SendReport(uint32_t aRtpTimestamp, const CRTPTime& aNow)
{
    uint8_t buffer[1024] = {};
    uint32_t length;
    int type;
    if (m_state->weSent != 0) {
        length = BuildSenderReport(buffer, aRtpTimestamp, aNow);
        type = RtpWire::kSr;
    } else {
        length = BuildReceiverReport(buffer);
        type = RtpWire::kRr;
        // A receiver report without blocks says nothing and is not sent; a sender report goes out
        // even without them.
        if (length <= 8)
            return;
    }
    // Further receiver reports carry what did not fit, as long as a whole one still fits.
    while (m_state->pendingReports >= 1 && length + 8 + 24 * 31 <= kCompoundLimit) {
        uint32_t more = BuildReceiverReport(buffer + length);
        if (more <= 8)
            break;
        length += more;
    }
    if (m_state->sink != nullptr && m_state->rtcpBandwidth > 0 && length >= 1 && length <= kCompoundLimit)
        m_state->sink->OnSendRtcpPacket(buffer, length, type, m_state->LocalSsrc());
}

void CRTCPHandler::CheckTimeouts(const CRTPTime& aNow)
{
    if (m_state->remoteSsrc == kRtpNoSsrc || aNow.MicrosecondsSince(m_lastTimeoutCheck) < 1000000)
        return;
    m_lastTimeoutCheck = aNow;
    double t = ComputeInterval() * 1e6;
    double silence = m_state->processor != nullptr ? aNow.MicrosecondsSince(m_state->processor->LastSendTime()) : 0;
    if (2 * t <= silence)
        m_state->weSent = 0;
    uint32_t local = m_state->LocalSsrc();
    // Collected first, as removing inside ForEach would change the table being walked.
    std::vector<uint32_t> gone;
    m_state->sources.ForEach([&](CRTPSource* s) {
        if (s->ssrc == local)
            return;
        double d = aNow.MicrosecondsSince(s->createdAt);
        if (s->byeReceived != 0 && d > 2000000) {
            gone.push_back(s->ssrc);
            return;
        }
        if (s->ssrc != m_state->remoteSsrc && d > 2 * t && s->hasNews != 0) {
            s->hasNews = 0;
            --m_state->pendingReports;
        }
        if (d > 5 * t)
            gone.push_back(s->ssrc);
    });
    for (uint32_t ssrc : gone)
        m_state->sources.Remove(ssrc);
}

uint32_t CRTCPHandler::BuildSdes(uint8_t* aBuffer, uint32_t aSsrc)
{
    // The header is written last, when the length is known. Three items of 255 characters are the
    // most, so aBuffer needs 780 bytes.
    uint32_t at = 8;
    int items = 0;
    auto item = [&](int aType) {
        const char* text = m_state->sources.GetSdesItem(aSsrc, aType);
        if (text == nullptr)
            return;
        size_t n = std::strlen(text);
        if (n > 255)
            n = 255;
        aBuffer[at] = static_cast<uint8_t>(aType);
        aBuffer[at + 1] = static_cast<uint8_t>(n);
        std::memcpy(aBuffer + at + 2, text, n);
        at += 2 + static_cast<uint32_t>(n);
        ++items;
    };
    item(1);
    item(7);
    // Every third packet adds an item. Over 24 packets that is type 2 seven times and one from the
    // rotation, so the rarer texts take little bandwidth.
    if (++m_state->sdesCounter % 3 == 0) {
        static const int rotation[] = {6, 3, 4, 5, 8};
        if (++m_state->nameCounter % 8 != 0)
            item(2);
        else
            item(rotation[m_state->itemRotation++ % 5]);
    }
    // One to four zero bytes: the list needs at least one to end it, and the packet a multiple of
    // 4. An end at 20 adds four, at 21 three.
    uint32_t pad = 4 - at % 4;
    std::memset(aBuffer + at, 0, pad);
    at += pad;
    PutHeader(aBuffer, items, RtpWire::kSdes, at, aSsrc);
    return at;
}
