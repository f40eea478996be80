#pragma once
// A queue of compressed frames between the component's thread (Push) and one render pin's worker thread (Pop,
// which blocks). Each entry is a frame and an optional second part (the frame's 8-byte time stamp, 100 ns). The
// queue holds at most two seconds of frames by their time stamps, and at most kFrameFifoMaxEntries entries: a stalled
// graph then refuses frames instead of piling them up. Any thread; a mutex guards the entries and the abort flag.
#include <deque>
#include <vector>

#include "KwPlatformTypes.h"

constexpr LONGLONG kFrameFifoMaxSpan = 2 * 10000000LL;
constexpr int kFrameFifoMaxEntries = 200;

class CFrameFifo
{
public:
    explicit CFrameFifo(LONGLONG aMaxSpan = kFrameFifoMaxSpan, int aMaxEntries = kFrameFifoMaxEntries);
    virtual ~CFrameFifo();
    CFrameFifo(const CFrameFifo&) = delete;
    CFrameFifo& operator=(const CFrameFifo&) = delete;

    // Copies both parts into one entry and wakes the waiting Pop. Refused: no frame, exactly one of the second part
    // and its length, or a full queue (one log line for each run of refusals).
    virtual bool Push(const BYTE* aData, int aLength, const BYTE* aSecond, int aSecondLength);
    // Waits for an entry, then copies at most the capacities (the second part only with a second destination),
    // reports the copied lengths and frees the entry. False at once with no destination, and whenever the queue is
    // aborted, entries or not.
    virtual bool Pop(BYTE* aData, int aCapacity, int* aLength, BYTE* aSecond, int aSecondCapacity, int* aSecondLength);
    virtual int GetCount();
    // Clears the abort flag and the wake-up.
    virtual void Reset();
    // Makes every Pop, waiting or to come, return false until Reset.
    virtual void Abort();
    virtual void Clear();

private:
    struct Entry
    {
        std::vector<BYTE> m_block; // the frame, then the second part
        int m_length;
        int m_secondLength;
        bool m_timed;
        LONGLONG m_time;
    };

    bool IsFull(bool aTimed, LONGLONG aTime) const;

    const LONGLONG m_maxSpan;
    const int m_maxEntries;
    HANDLE m_event = nullptr;
    HANDLE m_mutex = nullptr;
    std::deque<Entry> m_entries;
    bool m_abort = false;
    bool m_refusing = false;
};
