/*
 * Passes copied frames from a producer to a blocking consumer. Push builds an entry, checks the
 * limits and appends it under the mutex, then signals the event; Pop takes the front entry or
 * sleeps on that event and looks again. Abort sets a flag that Pop tests before the entries, and
 * Reset lifts it. The event is only a hint to look: the deque and the flag, both guarded by the
 * mutex, decide what happens.
 */
#include "CFrameFifo.h"

#include <algorithm>
#include <cstring>

#include "KwLog.h"
#include "KwPlatformThreads.h"

namespace {

// A second part of exactly this many bytes is read as a LONGLONG time stamp.
constexpr int kTimeStampLength = 8;

// Holds the queue's mutex for a scope.
class CFifoLock
{
public:
    explicit CFifoLock(HANDLE aMutex) : m_mutex(aMutex) { WaitForSingleObject(m_mutex, INFINITE); }
    ~CFifoLock() { ReleaseMutex(m_mutex); }
    CFifoLock(const CFifoLock&) = delete;
    CFifoLock& operator=(const CFifoLock&) = delete;

private:
    HANDLE m_mutex;
};

} // namespace

CFrameFifo::CFrameFifo(LONGLONG aMaxSpan, int aMaxEntries) : m_maxSpan(aMaxSpan), m_maxEntries(aMaxEntries)
{
    // Auto-reset and initially unset: one finished wait consumes the signal.
    m_event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_mutex = CreateMutexA(nullptr, FALSE, nullptr);
}

// No thread may still be inside Pop or Push here, since both handles are closed.
CFrameFifo::~CFrameFifo()
{
    Clear();
    if (m_event != nullptr)
        CloseHandle(m_event);
    if (m_mutex != nullptr)
        CloseHandle(m_mutex);
}

// Call with the mutex held. With the default span of 20000000 and a front entry at 0, a frame at
// 20000000 still fits and one at 20000001 is refused. Untimed frames are limited by the count
// alone.
bool CFrameFifo::IsFull(bool aTimed, LONGLONG aTime) const
{
    if (static_cast<int>(m_entries.size()) >= m_maxEntries)
        return true;
    // Time stamps that go back (a seek) start a new span.
    return aTimed && !m_entries.empty() && m_entries.front().m_timed && aTime - m_entries.front().m_time > m_maxSpan;
}

bool CFrameFifo::Push(const BYTE* aData, int aLength, const BYTE* aSecond, int aSecondLength)
{
    if (aData == nullptr || aLength <= 0 || (aSecond == nullptr) != (aSecondLength <= 0) || aSecondLength < 0)
        return false;
    const bool timed = aSecondLength == kTimeStampLength;
    LONGLONG time = 0;
    if (timed)
        std::memcpy(&time, aSecond, sizeof(time));
    // Allocation and copying happen before the lock is taken, so a large frame does not hold up
    // Pop.
    Entry entry{std::vector<BYTE>(static_cast<size_t>(aLength) + (aSecond != nullptr ? aSecondLength : 0)), aLength,
                aSecond != nullptr ? aSecondLength : 0, timed, time};
    std::memcpy(entry.m_block.data(), aData, static_cast<size_t>(aLength));
    if (entry.m_secondLength > 0)
        std::memcpy(entry.m_block.data() + aLength, aSecond, static_cast<size_t>(entry.m_secondLength));
    {
        CFifoLock lock(m_mutex);
        if (IsFull(timed, time)) {
            // Logs only the first refusal of a run; a successful Push or a Clear starts a new run.
            if (!m_refusing)
                KW_INFO_TRACE(
                    "MediaPlayer::CFrameFifo::Push, Queue Full, Frames Refused. Count = " << m_entries.size());
            m_refusing = true;
            return false;
        }
        m_refusing = false;
        m_entries.push_back(std::move(entry));
    }
    // Signalled after the mutex is released, so the woken thread need not wait for it.
    SetEvent(m_event);
    return true;
}

bool CFrameFifo::Pop(BYTE* aData, int aCapacity, int* aLength, BYTE* aSecond, int aSecondCapacity, int* aSecondLength)
{
    if (aData == nullptr)
        return false;
    for (;;) {
        {
            CFifoLock lock(m_mutex);
            if (m_abort)
                return false;
            if (!m_entries.empty()) {
                const Entry& entry = m_entries.front();
                // A frame longer than the destination is cut and the rest is lost with the entry:
                // 500 bytes into a capacity of 300 gives 300.
                const int length = std::max(0, std::min(aCapacity, entry.m_length));
                std::memcpy(aData, entry.m_block.data(), static_cast<size_t>(length));
                if (aLength != nullptr)
                    *aLength = length;
                if (aSecond != nullptr) {
                    const int second = std::max(0, std::min(aSecondCapacity, entry.m_secondLength));
                    // The offset is the stored frame length, not the copied one, so a cut frame
                    // does not shift the second part.
                    std::memcpy(aSecond, entry.m_block.data() + entry.m_length, static_cast<size_t>(second));
                    if (aSecondLength != nullptr)
                        *aSecondLength = second;
                }
                m_entries.pop_front();
                return true;
            }
        }
        // A Push that lands between the unlock and this wait leaves the event set, so its wake-up
        // is not lost. A leftover signal with an empty queue just costs one more pass.
        WaitForSingleObject(m_event, INFINITE);
    }
}

int CFrameFifo::GetCount()
{
    CFifoLock lock(m_mutex);
    return static_cast<int>(m_entries.size());
}

void CFrameFifo::Reset()
{
    CFifoLock lock(m_mutex);
    m_abort = false;
    // Queued entries survive this, and dropping the signal does not hide them, because Pop checks
    // the deque before it waits.
    ResetEvent(m_event);
}

void CFrameFifo::Abort()
{
    {
        CFifoLock lock(m_mutex);
        m_abort = true;
    }
    SetEvent(m_event);
}

// Leaves the abort flag alone, so an aborted queue stays aborted.
void CFrameFifo::Clear()
{
    CFifoLock lock(m_mutex);
    m_entries.clear();
    m_refusing = false;
}
