#pragma once
// Work handed from a test to the framework's threads: an event that runs a function, and a run on a thread that
// waits for its result.
#include <functional>
#include <utility>

#include "KwEventQueue.h"
#include "KwPlatformMsgQueue.h"
#include "KwThread.h"
#include "KwThreadManager.h"

// Runs a function when it fires; post it or send it to any thread's queue (the queue deletes it).
class CKwTestCallEvent : public IKwEvent
{
public:
    explicit CKwTestCallEvent(std::function<int()> aWork) : m_Work(std::move(aWork)) {}
    int OnEventFire() override { return m_Work(); }

private:
    std::function<int()> m_Work;
};

// Runs aWork on aThread and waits for its result (the caller's own queue is not pumped meanwhile).
inline int KwTestRunOn(CKwThread* aThread, std::function<int()> aWork)
{
    return aThread->GetEventQueue()->SendEvent(new CKwTestCallEvent(std::move(aWork)));
}

inline int OnNetwork(std::function<int()> aWork)
{
    return KwTestRunOn(CKwThreadManager::Instance()->GetThread(CKwThreadManager::TT_NETWORK), std::move(aWork));
}

inline void OnNetworkVoid(std::function<void()> aWork)
{
    OnNetwork([&] {
        aWork();
        return 0;
    });
}
