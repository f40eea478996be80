/*
 * Keeps the records of RTP participants and the report blocks they sent, both in maps behind a
 * lock. Free functions create and destroy a record, follow its sequence numbers and hold its SDES
 * texts, after checking that the record is marked valid. The source list owns the records and
 * returns bare pointers that outlive the lock, so a pointer may be used only until its SSRC is
 * removed. Some list methods call others while holding the lock, which therefore has to be
 * recursive.
 */
#include "RtpSource.h"

#include <cstring>
#include <new>

namespace {
bool Valid(const CRTPSource* aSource)
{
    return aSource != nullptr && aSource->validity == kRtpSourceValid;
}
} // namespace

int CreateSource(uint32_t aSsrc, CRTPSource** aOut, bool aProbation)
{
    if (aOut == nullptr)
        return -10;
    *aOut = nullptr;
    auto* s = new (std::nothrow) CRTPSource;
    if (s == nullptr)
        return -20;
    s->ssrc = aSsrc;
    s->srSsrc = aSsrc;
    CRTPTime now = CRTPTime::Now();
    s->lastSrArrival = s->createdAt = s->prevTransit = s->stepTimeOrigin = now;
    // -1 means on probation with no packet seen yet; OnProcessRecvData turns it into 2 when the
    // first one arrives. 0 accepts packets at once.
    s->probation = aProbation ? -1 : 0;
    *aOut = s;
    return 0;
}

int DestroySource(CRTPSource* aSource)
{
    if (aSource == nullptr)
        return -10;
    if (!Valid(aSource))
        return -30;
    // Items never set are null, which delete[] accepts.
    for (char*& text : aSource->sdes) {
        delete[] text;
        text = nullptr;
    }
    aSource->validity = 0;
    delete aSource;
    return 0;
}

// Starts counting afresh at aSeq without counting that packet itself; received stays 0 until the
// caller adds it.
bool InitSequence(CRTPSource* s, uint16_t aSeq)
{
    if (!Valid(s))
        return false;
    s->baseSeq = s->maxSeq = aSeq;
    // Lies outside the 16-bit range, so no sequence number can match it until a jump has been
    // seen.
    s->badSeq = 65537;
    s->cycles = s->received = s->receivedPrior = s->expectedPrior = 0;
    // Receiver reports are triggered by the distance from this value, so the distance starts at
    // zero too.
    s->lastReportedSeq = aSeq;
    return true;
}

bool UpdateSequence(CRTPSource* s, uint16_t aSeq)
{
    if (!Valid(s))
        return false;
    auto maxSeq = static_cast<uint16_t>(s->maxSeq);
    if (s->probation != 0) {
        // A new record's probation (negative) starts with its first packet: counting down from -1 a stream that
        // begins at 0 would never be accepted.
        if (s->probation > 0 && aSeq == static_cast<uint16_t>(maxSeq + 1)) {
            // With probation 2 and maxSeq 9, packet 10 lowers it to 1 and is refused; packet 11
            // brings it to 0, restarts the counters and is the first to be accepted.
            --s->probation;
            s->maxSeq = aSeq;
            if (s->probation == 0) {
                InitSequence(s, aSeq);
                ++s->received;
                return true;
            }
        } else {
            // A gap starts the run again with this packet as its first, so one more consecutive
            // packet is enough.
            s->probation = 1;
            s->maxSeq = aSeq;
        }
        return false;
    }
    // The distance is taken modulo 65536, so a wrap looks like a small step: from 65534 to 1 gives
    // 3, and the smaller number then adds 65536 to cycles. A duplicate gives 0 and still counts as
    // received.
    auto delta = static_cast<uint16_t>(aSeq - maxSeq);
    if (delta < 3000) {
        if (aSeq < maxSeq)
            s->cycles += 65536;
        s->maxSeq = aSeq;
    } else if (delta <= 65436) {
        // A jump is believed only when two consecutive numbers follow it: after 500, packet 20000
        // is refused and 20001 is noted, and if 20001 comes next, counting restarts there. A
        // distance above 65436 means 1 to 99 behind: such a late packet is counted and maxSeq
        // stays.
        if (aSeq == s->badSeq) {
            InitSequence(s, aSeq);
        } else {
            s->badSeq = static_cast<uint16_t>(aSeq + 1);
            return false;
        }
    }
    ++s->received;
    return true;
}

bool SetSdesItem(CRTPSource* s, int aType, const char* aText, uint32_t aLength)
{
    if (!Valid(s) || aType < 1 || aType > 8 || (aText == nullptr && aLength > 0))
        return false;
    // The copy is made before the old text is freed, so the old item survives when memory runs
    // out. The extra byte holds the terminating zero.
    char* copy = new (std::nothrow) char[aLength + 1];
    if (copy == nullptr)
        return false;
    if (aLength > 0)
        std::memcpy(copy, aText, aLength);
    copy[aLength] = 0;
    delete[] s->sdes[aType - 1];
    s->sdes[aType - 1] = copy;
    return true;
}

const char* GetSdesItem(const CRTPSource* s, int aType)
{
    if (!Valid(s) || aType < 1 || aType > 8)
        return nullptr;
    // The text belongs to the record and is valid until the item is replaced or the record is
    // destroyed; null means it was never set.
    return s->sdes[aType - 1];
}

CRTPSourceList::~CRTPSourceList()
{
    for (auto& entry : m_map)
        DestroySource(entry.second);
}

CRTPSource* CRTPSourceList::Find(uint32_t aSsrc)
{
    CRTPScopedLock hold(m_lock);
    auto it = m_map.find(aSsrc);
    return it == m_map.end() ? nullptr : it->second;
}

// aProbation applies only to a record created here; an existing one keeps its state. Null means
// memory ran out.
CRTPSource* CRTPSourceList::FindOrCreate(uint32_t aSsrc, bool aProbation, bool aIsLocal)
{
    CRTPScopedLock hold(m_lock);
    auto it = m_map.find(aSsrc);
    CRTPSource* s = it == m_map.end() ? nullptr : it->second;
    if (s == nullptr) {
        if (CreateSource(aSsrc, &s, aProbation) != 0)
            return nullptr;
        try {
            m_map.emplace(aSsrc, s);
        } catch (const std::bad_alloc&) {
            // The map did not take the record, so it would leak unless it is destroyed here.
            DestroySource(s);
            return nullptr;
        }
    }
    if (aIsLocal)
        m_localSsrc = aSsrc;
    return s;
}

// Frees the record, so callers must drop every pointer to it, such as RtpSharedState::localSource.
int CRTPSourceList::Remove(uint32_t aSsrc)
{
    CRTPScopedLock hold(m_lock);
    auto it = m_map.find(aSsrc);
    if (it == m_map.end())
        return -1;
    // The contributor count has to follow the flags, because NextContributor uses it as the length
    // of its round.
    if (it->second->contributor != 0 && m_contributors > 0)
        --m_contributors;
    DestroySource(it->second);
    m_map.erase(it);
    return 0;
}

int CRTPSourceList::Count()
{
    CRTPScopedLock hold(m_lock);
    return static_cast<int>(m_map.size());
}

bool CRTPSourceList::SetSdesItem(uint32_t aSsrc, int aType, const char* aText, uint32_t aLength)
{
    CRTPScopedLock hold(m_lock);
    // For an unknown SSRC Find returns null, which the global function rejects with false.
    return ::SetSdesItem(Find(aSsrc), aType, aText, aLength);
}

const char* CRTPSourceList::GetSdesItem(uint32_t aSsrc, int aType)
{
    CRTPScopedLock hold(m_lock);
    return ::GetSdesItem(Find(aSsrc), aType);
}

// Changes the flags only; a caller that relies on RtpSharedState::pendingReports must bring that
// into line itself.
void CRTPSourceList::SetHasNewsAll(uint8_t aValue)
{
    CRTPScopedLock hold(m_lock);
    for (auto& entry : m_map)
        entry.second->hasNews = aValue;
}

void CRTPSourceList::AddContributor(uint32_t aSsrc)
{
    CRTPScopedLock hold(m_lock);
    CRTPSource* s = FindOrCreate(aSsrc, false, false);
    // The flag is counted only once, so adding the same SSRC again changes nothing.
    if (s == nullptr || s->contributor != 0)
        return;
    s->contributor = 1;
    ++m_contributors;
}

void CRTPSourceList::RemoveContributor(uint32_t aSsrc)
{
    CRTPScopedLock hold(m_lock);
    CRTPSource* s = Find(aSsrc);
    if (s == nullptr || s->contributor == 0)
        return;
    s->contributor = 0;
    --m_contributors;
    // The modulo keeps the index below the reduced count, and the test avoids dividing by zero
    // when the last contributor leaves.
    m_contributorIndex = m_contributors > 0 ? (m_contributorIndex + 1) % m_contributors : 0;
}

uint32_t CRTPSourceList::NextContributor()
{
    CRTPScopedLock hold(m_lock);
    if (m_contributors <= 0)
        return 0;
    int seen = 0;
    uint32_t ssrc = 0;
    for (auto& entry : m_map) {
        if (entry.second->contributor == 0)
            continue;
        // The index counts contributors only, in ascending SSRC order. With contributors 10, 20
        // and 30 and index 1 this returns 20, and the next call returns 30, then 10.
        if (seen++ == m_contributorIndex) {
            ssrc = entry.first;
            break;
        }
    }
    m_contributorIndex = (m_contributorIndex + 1) % m_contributors;
    return ssrc;
}

int CRTPSourceList::ContributorCount()
{
    CRTPScopedLock hold(m_lock);
    return m_contributors;
}

void CRTCPReportList::Store(uint32_t aReporter, const RtpWire::ReportBlock& aBlock, const CRTPTime& aArrival)
{
    CRTPScopedLock hold(m_lock);
    auto key = std::make_pair(aReporter, aBlock.ssrc);
    auto it = m_map.find(key);
    if (it != m_map.end()) {
        // The old loss and arrival must be saved before the new block overwrites them;
        // GetStatistics subtracts this loss from the current one.
        it->second.previousCumulativeLost = it->second.block.cumulativeLost;
        it->second.previousArrival = it->second.arrival;
        it->second.block = aBlock;
        it->second.arrival = aArrival;
        return;
    }
    Entry e;
    e.block = aBlock;
    // With both times equal, Lookup gives an interval of 0 after a first report, so a caller must
    // not divide by it unchecked.
    e.previousArrival = aArrival;
    e.arrival = aArrival;
    try {
        m_map.emplace(key, e);
    } catch (const std::bad_alloc&) {
    }
}

bool CRTCPReportList::Lookup(uint32_t aReporter, uint32_t aReported, RtpWire::ReportBlock* aBlock,
                             uint32_t* aPreviousCumulativeLost, double* aIntervalMicroseconds)
{
    CRTPScopedLock hold(m_lock);
    auto it = m_map.find(std::make_pair(aReporter, aReported));
    if (it == m_map.end())
        return false;
    // Each output is optional; a null pointer skips it.
    if (aBlock != nullptr)
        *aBlock = it->second.block;
    if (aPreviousCumulativeLost != nullptr)
        *aPreviousCumulativeLost = it->second.previousCumulativeLost;
    if (aIntervalMicroseconds != nullptr)
        *aIntervalMicroseconds = it->second.arrival.MicrosecondsSince(it->second.previousArrival);
    return true;
}

// The map is ordered by reporter first, so with several reporters the one with the lowest SSRC
// answers, not the most recent.
bool CRTCPReportList::FindAbout(uint32_t aReported, RtpWire::ReportBlock* aBlock, uint32_t* aPreviousCumulativeLost,
                                CRTPTime* aArrival)
{
    CRTPScopedLock hold(m_lock);
    for (auto& entry : m_map) {
        if (entry.first.second != aReported)
            continue;
        if (aBlock != nullptr)
            *aBlock = entry.second.block;
        if (aPreviousCumulativeLost != nullptr)
            *aPreviousCumulativeLost = entry.second.previousCumulativeLost;
        if (aArrival != nullptr)
            *aArrival = entry.second.arrival;
        return true;
    }
    return false;
}

void CRTCPReportList::RemoveSsrc(uint32_t aSsrc)
{
    CRTPScopedLock hold(m_lock);
    // Drops the blocks the SSRC sent as well as those about it. erase returns the next position,
    // which keeps the iterator usable.
    for (auto it = m_map.begin(); it != m_map.end();)
        it = it->first.first == aSsrc || it->first.second == aSsrc ? m_map.erase(it) : std::next(it);
}

size_t CRTCPReportList::Size()
{
    CRTPScopedLock hold(m_lock);
    return m_map.size();
}
