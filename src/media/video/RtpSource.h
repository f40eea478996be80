#pragma once
// Per-session records of every known SSRC, the locked list that maps SSRCs to them, and the report blocks received
// from other participants.
#include <cstdint>
#include <map>
#include <utility>

#include "RtpTime.h"
#include "RtpWire.h"

constexpr uint32_t kRtpSourceValid = 7668247;

struct CRTPSource
{
    uint32_t ssrc = 0;
    char* sdes[8] = {}; // items 1 CNAME .. 8 PRIV
    uint32_t srSsrc = 0;
    uint32_t ntpSeconds = 0, ntpFraction = 0;
    uint32_t srRtpTimestamp = 0;
    uint32_t packetCount = 0;
    uint32_t octetCount = 0;
    CRTPTime lastSrArrival;
    CRTPTime createdAt;
    uint8_t contributor = 0;
    uint8_t hasNews = 0;
    uint8_t byeReceived = 0;
    uint32_t baseSeq = 0;
    uint32_t maxSeq = 0xFFFFFFFF;
    uint32_t badSeq = 65537;
    uint32_t cycles = 0;
    uint32_t received = 0;
    uint32_t receivedPrior = 0, expectedPrior = 0;
    int32_t probation = 0;
    uint32_t jitter = 0; // x 16
    CRTPTime prevTransit;
    uint32_t validity = kRtpSourceValid;
    CRTPTime stepTimeOrigin;
    double prevTransitStep = 0;
    uint32_t lastReportedSeq = 0;
};

// 0, -10 for a null out pointer, -20 without memory.
int CreateSource(uint32_t aSsrc, CRTPSource** aOut, bool aProbation);
int DestroySource(CRTPSource* aSource); // -10 for null, -30 for an invalid record
bool InitSequence(CRTPSource* aSource, uint16_t aSeq);
// RFC 3550 A.1: true when the packet counts as received.
bool UpdateSequence(CRTPSource* aSource, uint16_t aSeq);
bool SetSdesItem(CRTPSource* aSource, int aType, const char* aText, uint32_t aLength);
const char* GetSdesItem(const CRTPSource* aSource, int aType);

class CRTPSourceList
{
public:
    CRTPSourceList() = default;
    ~CRTPSourceList();
    CRTPSourceList(const CRTPSourceList&) = delete;
    CRTPSourceList& operator=(const CRTPSourceList&) = delete;

    CRTPSource* Find(uint32_t aSsrc);
    CRTPSource* FindOrCreate(uint32_t aSsrc, bool aProbation, bool aIsLocal);
    int Remove(uint32_t aSsrc); // 0, or -1 when absent
    int Count();
    bool SetSdesItem(uint32_t aSsrc, int aType, const char* aText, uint32_t aLength);
    const char* GetSdesItem(uint32_t aSsrc, int aType);
    void SetHasNewsAll(uint8_t aValue);

    void AddContributor(uint32_t aSsrc);
    void RemoveContributor(uint32_t aSsrc);
    uint32_t NextContributor();
    int ContributorCount();

    uint32_t LocalSsrc() const { return m_localSsrc; }
    // The records in ascending SSRC order, under the list's lock.
    template <typename F>
    void ForEach(F&& aVisit)
    {
        CRTPScopedLock hold(m_lock);
        for (auto it = m_map.begin(); it != m_map.end();) {
            auto next = std::next(it);
            aVisit(it->second);
            it = next;
        }
    }
    CRTPMutex& Lock() { return m_lock; }

private:
    std::map<uint32_t, CRTPSource*> m_map;
    CRTPMutex m_lock;
    int m_contributors = 0;
    int m_contributorIndex = 0;
    uint32_t m_localSsrc = 0;
};

class CRTCPReportList
{
public:
    struct Entry
    {
        RtpWire::ReportBlock block;
        CRTPTime previousArrival;
        CRTPTime arrival;
        uint32_t previousCumulativeLost = 0;
    };

    void Store(uint32_t aReporter, const RtpWire::ReportBlock& aBlock, const CRTPTime& aArrival);
    // False when no block of aReporter about aReported is stored.
    bool Lookup(uint32_t aReporter, uint32_t aReported, RtpWire::ReportBlock* aBlock, uint32_t* aPreviousCumulativeLost,
                double* aIntervalMicroseconds);
    bool FindAbout(uint32_t aReported, RtpWire::ReportBlock* aBlock, uint32_t* aPreviousCumulativeLost,
                   CRTPTime* aArrival);
    void RemoveSsrc(uint32_t aSsrc);
    size_t Size();

private:
    std::map<std::pair<uint32_t, uint32_t>, Entry> m_map;
    CRTPMutex m_lock;
};
