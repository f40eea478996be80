/*
 * Gathers input records between timer ticks and sends them as one low-priority unit; the buffer is
 * filled only between Start and Stop, and both discard what was left unsent.
 */
#include "CAsDataPipe.h"

#include "AsInputRecords.h"
#include "CAsMgrBase.h"
#include "KwTimeValue.h"

namespace {

// Beyond this a viewer's unit could not carry the records anyway (the string limit of the stream).
constexpr size_t kMostPending = 0x7FFE / AS_RECORD_SIZE * AS_RECORD_SIZE;

} // namespace

void CAsDataPipe::Start()
{
    if (m_bRunning)
        Stop();
    m_Timer.Schedule(this, CKwTimeValue(0, 150000), 0);
    m_bRunning = true;
}

void CAsDataPipe::Stop()
{
    m_bRunning = false;
    m_Timer.Cancel();
    m_Buffer.clear();
}

// A record that would push the buffer past kMostPending is dropped whole, so the buffer is never
// cut inside a record.
void CAsDataPipe::Append(const std::string& aRecord)
{
    if (m_bRunning && m_Buffer.size() + aRecord.size() <= kMostPending)
        m_Buffer += aRecord;
}

void CAsDataPipe::OnTimer(CKwTimerWrapper*)
{
    const std::string records = AsCollapseMoves(m_Buffer);
    if (records.empty())
        return;
    CAsUnit unit;
    unit.m_Type = AS_UNIT_INPUT;
    unit.m_Bytes = records;
    m_Mgr.SendUnit(m_Mgr.GetDefaultChannelSid(), unit, DATA_PRIORITY_LOW);
    m_Buffer.clear();
}
