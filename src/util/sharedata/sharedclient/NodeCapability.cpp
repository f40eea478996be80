/*
 * Estimates how busy the processors are from two running totals, idle time and system time. Start
 * resets the figures, asks for the processor count and schedules the timer; each tick then
 * compares the totals with those of the tick before.
 */
#include "NodeCapability.h"

#include <cstring>

#include "KwLog.h"
#include "KwTimeValue.h"

namespace {

double TimeOf(DWORD aLow, LONG aHigh)
{
    return (double)aHigh * 4294967296.0 + (double)aLow;
}

void Split(const unsigned char* aAt, DWORD& aLow, LONG& aHigh)
{
    // Copied bytewise, as the buffer is a plain byte array with no promised alignment; the low
    // half comes first.
    memcpy(&aLow, aAt, 4);
    memcpy(&aHigh, aAt + 4, 4);
}

} // namespace

CNodeCapability::CNodeCapability() : CNodeCapability(&NtQuerySystemInformation) {}

CNodeCapability::CNodeCapability(PFN_NtQuerySystemInformation aQuery)
    : m_processors(1), m_cpuLoad(50), m_source(aQuery), m_query(NULL), m_bStarted(FALSE), m_prevIdleLow(0),
      m_prevIdleHigh(0), m_prevSysLow(0), m_prevSysHigh(0)
{}

CNodeCapability::~CNodeCapability()
{
    m_timer.Cancel();
}

BOOL CNodeCapability::Start()
{
    m_prevIdleLow = 0;
    m_prevIdleHigh = 0;
    m_prevSysLow = 0;
    m_prevSysHigh = 0;
    m_processors = 1;
    m_cpuLoad = 50;
    m_query = m_source;
    unsigned char basic[44] = {0};
    // On failure the timer is left as it was and the processor count stays 1.
    if (!m_query || m_query(SYSTEM_BASIC_INFORMATION_CLASS, basic, sizeof(basic), NULL) != 0)
        return m_bStarted;
    m_timer.Schedule(this, CKwTimeValue(2L, 0L), 0);
    m_bStarted = TRUE;
    m_processors = basic[40];
    return TRUE;
}

void CNodeCapability::OnTimer(CKwTimerWrapper* aId)
{
    if (aId != &m_timer || !m_query)
        return;
    unsigned char timeOfDay[32] = {0};
    unsigned char perf[312] = {0};
    // A failed sample keeps the old totals, so the next good one averages over the longer gap.
    if (m_query(SYSTEM_TIME_OF_DAY_INFORMATION_CLASS, timeOfDay, sizeof(timeOfDay), NULL) != 0 ||
        m_query(SYSTEM_PERFORMANCE_INFORMATION_CLASS, perf, sizeof(perf), NULL) != 0)
        return;
    DWORD idleLow, sysLow;
    LONG idleHigh, sysHigh;
    Split(perf, idleLow, idleHigh);
    Split(timeOfDay + 8, sysLow, sysHigh);
    // The first sample only sets the base to compare with.
    if (m_prevIdleLow != 0 || m_prevIdleHigh != 0) {
        double dSys = TimeOf(sysLow, sysHigh) - TimeOf(m_prevSysLow, m_prevSysHigh);
        double dIdle = TimeOf(idleLow, idleHigh) - TimeOf(m_prevIdleLow, m_prevIdleHigh);
        // Idle time adds up over the processors, hence the division: with 2 of them, dSys 20000000
        // and dIdle 30000000 give 150 / 2 = 75 percent idle, so the load is 25.
        if (dSys > 0 && m_processors > 0)
            m_cpuLoad = (int)(100.0 - dIdle / dSys * 100.0 / m_processors + 0.5);
    }
    m_prevIdleLow = idleLow;
    m_prevIdleHigh = idleHigh;
    m_prevSysLow = sysLow;
    m_prevSysHigh = sysHigh;
}
