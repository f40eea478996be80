#pragma once
// The capture thread: starts the capture, turns hook reports and its own polling into a pending region, grabs
// and compares it each round and hands the round's changes to every sink. It owns the sink window and the
// capture's screen objects; other threads meet it only in Init, WaitStarted, Stop and WaitLoopLeft.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include "KwThread.h"
#include "KwUserTypes.h"

class CMirrorDriverManager;

constexpr int KW_MIRROR_THREAD_TYPE = 949483;

// The poll period of a capture frequency: 1000 / frequency ms, 33 ms above 3 rounds a second, 1000 / 33 for 0.
int KwMirrorPollPeriod(int aFrequency);

class CMirrorDriverThread : public CKwThread
{
public:
    CMirrorDriverThread();
    ~CMirrorDriverThread() override;

    // Creates the thread; 1 once it runs, 0 when it could not be made.
    int Init(CMirrorDriverManager* aManager);
    int Stop(CKwTimeValue* aTimeout = nullptr) override;
    void OnThreadInit() override;
    void OnThreadRun() override;

    // Waits (at most 5 s) until the loop runs or its start failed.
    void WaitStarted();
    // Waits at most aMsec (real time) until the loop has been left; false on the time-out.
    bool WaitLoopLeft(int aMsec);
    bool IsLoopActive() const { return m_LoopActive.load(); }
    bool HasStartFailed() const { return m_StartFailed.load(); }

private:
    void Round(class CRegion& aPending, class CSimpleUpdateTracker& aUpdate, class CClippedUpdateTracker& aClipped,
               bool& aLeave);
    void SetLoopActive(bool aActive);
    // Starts or stops the hooks when their state changed; a box after 21 failed starts.
    void ChooseHooks();

    CMirrorDriverManager* m_Manager = nullptr;
    std::atomic<bool> m_Running{false};
    std::atomic<bool> m_LoopActive{false};
    std::atomic<bool> m_StartFailed{false};
    std::mutex m_Mutex;
    std::condition_variable m_Changed;
    bool m_Started = false; // the loop ran or the start failed
    DWORD m_LastMouseMove = 0;
    DWORD m_LastPoll = 0;
    POINT m_LastCursor{0, 0};
    bool m_CursorChanged = false; // another picture to draw since the last round
    HWND m_Foreground = nullptr;
    RECT m_ForegroundRect{0, 0, 0, 0};
    int m_Period = 33;
    BOOL m_SaverWasActive = FALSE;
    bool m_SaverSwitched = false;
};
