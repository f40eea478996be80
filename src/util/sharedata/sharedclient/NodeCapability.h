#pragma once
// The processor part of the capability a node announces: the share of processor time that is not idle, sampled
// every 2 seconds from the system counters, and the number of processors.
//
// Thread: the timer fires on the thread that started the sampler (the conference thread), which also reads the
// values; nothing is locked.
#include "KwPlatformSysInfo.h"
#include "KwTimerWrapper.h"
#include "SDExport.h"

class SD_EXPORT CNodeCapability : public CKwTimerWrapperSink
{
public:
    // Samples the platform's counters.
    CNodeCapability();
    // Samples aQuery instead (tests).
    explicit CNodeCapability(PFN_NtQuerySystemInformation aQuery);
    ~CNodeCapability() override;

    // TRUE when sampling runs; otherwise the previous started flag. Resets the figures first.
    BOOL Start();
    void OnTimer(CKwTimerWrapper* aId) override;

    int m_processors; // 1 until Start succeeds
    int m_cpuLoad; // percent, 50 until the second sample; not clamped

private:
    PFN_NtQuerySystemInformation m_source; // what Start looks up
    PFN_NtQuerySystemInformation m_query; // NULL until looked up
    CKwTimerWrapper m_timer;
    BOOL m_bStarted;
    DWORD m_prevIdleLow;
    LONG m_prevIdleHigh;
    DWORD m_prevSysLow;
    LONG m_prevSysHigh;
};
