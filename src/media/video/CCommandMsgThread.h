#pragma once
// A thread that takes messages of four words from a list and hands each to ThreadMessageProc until it returns
// nonzero. The list is copy-on-write storage; the thread sleeps on a semaphore while it is empty.
//
// Threads: PostMsg from any thread; StartThread and deletion by the owner. A derived class ends the thread in its
// own destructor (a message that ThreadMessageProc ends on), since the loop calls its hook.
#include <cstdint>

#include "KwPlatformThreads.h"
#include "ZrListData.h"
#include "ZrSyncObject.h"

class CCommandMsgThread
{
public:
    CCommandMsgThread();
    virtual ~CCommandMsgThread();
    CCommandMsgThread(const CCommandMsgThread&) = delete;
    CCommandMsgThread& operator=(const CCommandMsgThread&) = delete;

    // True when the thread runs. A thread that ended is joined and started again.
    bool StartThread();
    // False only when the message cannot be stored.
    bool PostMsg(uint32_t aId, uint32_t aWParam, uint32_t aLParam, uint32_t aExtra);
    // 1 when the thread ended within the time (or there is none).
    int WaitForExit(DWORD aMilliseconds);
    unsigned GetThreadId() const { return m_nThreadId; }

protected:
    // Nonzero ends the thread. Unknown messages end it too, so that a stray message cannot keep a dead loop.
    virtual int ThreadMessageProc(uint32_t aId, uint32_t aWParam, uint32_t aLParam, uint32_t aExtra);

private:
    struct Message
    {
        uint32_t id;
        uint32_t wParam;
        uint32_t lParam;
        uint32_t extra;
    };
    static unsigned __stdcall ThreadEntry(void* aThis);
    unsigned ThreadProc();
    // False when the owner is going: the loop ends.
    bool TakeMessage(Message& aMessage);

    unsigned m_nThreadId;
    HANDLE m_hThread;
    ZrListData m_messages;
    ZrCriticalSection m_lock;
    ZrThreadSemaphore* m_pSemaphore;
    LONG m_nWaiting;
    int m_bQuit; // set by the destructor
};
