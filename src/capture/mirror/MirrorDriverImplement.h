#pragma once
// The one capture object of a process: the sink list, the highest-priority sink and the manager that captures.
// Reached through Instance; a second process is refused by the login-wide mutex "OnlyOneMirrorDriver".
// Exports run on the caller's thread; broadcasts come from the capture thread. Every sink call the library makes
// holds the (recursive) sink lock.
#include <atomic>
#include <vector>

#include "IMirrorDriver.h"
#include "KwUtilClasses.h"

class CMirrorDriverManager;

class CMirrorDriverImplement : public IMirrorDriver
{
public:
    // The singleton, made and started on the first call; NULL when refused or the capture cannot start.
    static IMirrorDriver* Instance();
    // The singleton, or NULL (no creation).
    static CMirrorDriverImplement* Current();

    int SetSink(IMirrorDriverSink* aSink) override;
    int UnSink(IMirrorDriverSink* aSink) override;
    int SetFrequence(int aFrequency) override;
    int Destroy() override;
    IMirrorDriverSink* GetMaxPrioritySink() override;
    void SinkAppListOrDeskFlagChanged(IMirrorDriverSink* aSink) override;

    void BroadcastScreenUpdate(CSimpleUpdateTracker* aUpdate);
    void BroadcastScreenInfo();
    void BroadcastPauseFlag(int aPaused);

    CMirrorDriverManager* GetManager() const { return m_Manager; }
    int GetSinkCount() const { return m_Count; }

private:
    CMirrorDriverImplement();
    ~CMirrorDriverImplement() override;
    int Begin();
    void RecomputeMaxPriority();

    HANDLE m_Mutex = nullptr;
    int m_Count = 0;
    CMirrorDriverManager* m_Manager = nullptr;
    std::vector<IMirrorDriverSink*> m_Sinks;
    CKwMutexThreadRecursive m_Lock;
    std::atomic<IMirrorDriverSink*> m_MaxPrioritySink{nullptr};
};
