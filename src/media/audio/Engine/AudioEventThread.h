#pragma once
// A channel's own thread: it runs the events posted to it, in order, each under the engine's exception guard. An
// event that throws is logged and the owner's handler hears of it (on this thread); the loop goes on.
#include <deque>
#include <functional>
#include <mutex>

#include "KwPlatformTypes.h"

class AudioEventThread
{
public:
    AudioEventThread() = default;
    ~AudioEventThread() { Stop(); }
    AudioEventThread(const AudioEventThread&) = delete;
    AudioEventThread& operator=(const AudioEventThread&) = delete;

    // Starts the thread when it is not running; aGuardName names the events in the log. False when no thread.
    bool Start(const char* aGuardName, std::function<void()> aOnException);
    // False once the loop has ended or before it started (the work is dropped).
    bool Post(std::function<void()> aWork);
    // Runs aWork on the thread and returns when it has run; on the caller's thread when there is no loop.
    void Run(std::function<void()> aWork);
    // Runs what is queued, ends the loop and joins the thread.
    void Stop();

    bool IsRunning() const { return m_thread != nullptr; }
    bool IsCurrent() const;
    DWORD ThreadId() const { return m_threadId; }

private:
    static DWORD WINAPI Entry(void* aSelf);
    void Loop();

    const char* m_guardName = "";
    std::function<void()> m_onException;
    HANDLE m_thread = nullptr;
    DWORD m_threadId = 0;
    HANDLE m_wake = nullptr;
    std::mutex m_lock;
    std::deque<std::function<void()>> m_events;
    bool m_stopped = false;
};
