#pragma once
// The viewer's input pipe: records collected while control is active and sent every 150 ms as one unit 104 to
// the default channel, each run of moves reduced to its last.
// Threads: the user-interface thread (its timer runs there).
#include <string>

#include "KwTimerWrapper.h"

class CAsMgrBase;

class CAsDataPipe : public CKwTimerWrapperSink
{
public:
    explicit CAsDataPipe(CAsMgrBase& aMgr) : m_Mgr(aMgr) {}
    ~CAsDataPipe() override { Stop(); }

    void Start();
    void Stop();
    void Append(const std::string& aRecord);
    bool IsRunning() const { return m_bRunning; }
    const std::string& Pending() const { return m_Buffer; }
    // What the timer does: the filtered buffer sent, when there is any.
    void OnTimer(CKwTimerWrapper* aId) override;

private:
    CAsMgrBase& m_Mgr;
    CKwTimerWrapper m_Timer;
    bool m_bRunning = false;
    std::string m_Buffer;
};
