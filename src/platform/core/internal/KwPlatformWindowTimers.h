#pragma once
// The timers of one thread (internal): SetTimer/KillTimer keep them here, the queue's retrieval asks for the one
// that is due. Owner thread only: no lock, but for the earliest due time, which any thread may read.
#include <atomic>
#include <vector>

#include "internal/KwPlatformMsgFilter.h"

struct CKwTimer
{
    HWND m_Hwnd = nullptr;
    UINT_PTR m_Id = 0;
    DWORD m_Period = 0; // virtual ms
    ULONGLONG m_Due = 0;
    TIMERPROC m_Proc = nullptr;
    bool m_Poll = false; // only polls timers kept elsewhere: no due time of its own for the clock's controller
};

class CKwWindowTimers
{
public:
    // Gives the id (a new one for a thread timer), or 0.
    UINT_PTR Set(HWND aWindow, UINT_PTR aIdEvent, UINT aElapse, TIMERPROC aProc);
    bool Kill(HWND aWindow, UINT_PTR aIdEvent);
    // Virtual ms until the first matching timer is due (0 when one is due), INFINITE when none.
    DWORD NextWait(const CKwFilter& aFilter) const;
    // The WM_TIMER of the matching timer due first; with aRemove its next period starts now. When none is due,
    // aNextWait (if given) receives NextWait as of the same clock read.
    bool TakeDue(const CKwFilter& aFilter, bool aRemove, MSG* aMsg, DWORD* aNextWait = nullptr);
    // The procedure of a live timer that a dispatched WM_TIMER names, or NULL.
    TIMERPROC FindProc(HWND aWindow, UINT_PTR aId, LPARAM aProc) const;
    void DropWindow(HWND aWindow);
    void Clear()
    {
        m_Timers.clear();
        Publish();
    }
    bool MarkPoll(HWND aWindow, UINT_PTR aIdEvent);
    // The earliest due time (virtual ms) of a timer that is not a poll, or KW_CLOCK_NOTHING_DUE; any thread.
    ULONGLONG EarliestDue() const { return m_Earliest.load(std::memory_order_acquire); }

private:
    void Publish();

    std::vector<CKwTimer> m_Timers;
    std::atomic<ULONGLONG> m_Earliest{~0ull};
};
