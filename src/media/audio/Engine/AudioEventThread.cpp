#include "AudioEventThread.h"

#include "KwPlatformThreads.h"
#include "SoundEngineModule.h"

bool AudioEventThread::Start(const char* aGuardName, std::function<void()> aOnException)
{
    if (m_thread)
        return true;
    m_guardName = aGuardName;
    m_onException = std::move(aOnException);
    m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_stopped = false;
    m_thread = m_wake ? CreateThread(nullptr, 0, Entry, this, 0, &m_threadId) : nullptr;
    if (!m_thread) {
        if (m_wake)
            CloseHandle(m_wake);
        m_wake = nullptr;
        return false;
    }
    SetThreadPriority(m_thread, THREAD_PRIORITY_HIGHEST);
    return true;
}

DWORD WINAPI AudioEventThread::Entry(void* aSelf)
{
    static_cast<AudioEventThread*>(aSelf)->Loop();
    return 0;
}

void AudioEventThread::Loop()
{
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            if (!m_events.empty()) {
                work = std::move(m_events.front());
                m_events.pop_front();
            } else if (m_stopped) {
                return;
            }
        }
        if (!work) {
            WaitForSingleObject(m_wake, INFINITE);
            continue;
        }
        if (!SoundEngine_Guard(m_guardName, work) && m_onException)
            m_onException();
    }
}

bool AudioEventThread::IsCurrent() const
{
    return m_thread && GetCurrentThreadId() == m_threadId;
}

bool AudioEventThread::Post(std::function<void()> aWork)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_stopped || !m_thread)
            return false;
        m_events.push_back(std::move(aWork));
    }
    SetEvent(m_wake);
    return true;
}

void AudioEventThread::Run(std::function<void()> aWork)
{
    if (!m_thread || IsCurrent()) {
        aWork();
        return;
    }
    HANDLE done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!done || !Post([&] {
            // Set even when the work throws: the caller waits for it.
            struct Signal
            {
                HANDLE event;
                ~Signal() { SetEvent(event); }
            } signal{done};
            aWork();
        })) {
        // No loop to run it: nothing else runs the channel's code either.
        aWork();
    } else {
        WaitForSingleObject(done, INFINITE);
    }
    if (done)
        CloseHandle(done);
}

void AudioEventThread::Stop()
{
    if (!m_thread)
        return;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_stopped = true;
    }
    SetEvent(m_wake);
    WaitForSingleObject(m_thread, INFINITE);
    CloseHandle(m_thread);
    CloseHandle(m_wake);
    m_thread = nullptr;
    m_wake = nullptr;
    m_events.clear();
}
