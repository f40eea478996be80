#pragma once
// The screen source's worker: while the source records, it takes the changed screen areas the capture library
// reported, copies those that belong in the recording into the frame and paints over what must not be seen. In
// desktop mode everything is recorded; in process mode only the visible parts of the listed processes' top-level
// windows. It refreshes the whole frame at intervals and on request.
//
// Threads: its own framework thread runs the passes; Init, Stop and Join come from the source's owner. The hidden
// area is read from any thread (a copy, under a lock of its own).
#include <atomic>
#include <mutex>
#include <vector>

#include "CScreenRegion.h"
#include "KwThread.h"

class CVidRecorderManager;
struct CRecordWindow;

class CVidRecorderThread : public CKwThread
{
public:
    enum
    {
        THREAD_TYPE = 859483 // plus 1 for the recorder dialogs' kind
    };

    CVidRecorderThread();
    ~CVidRecorderThread() override;

    // 1 once the thread runs, 0 when it cannot be made.
    int Init(CVidRecorderManager* aSource);
    // Asks the loop to end (never waits); 0.
    int Stop(CKwTimeValue* aTimeout = NULL) override;
    void OnThreadInit() override;
    void OnThreadRun() override;

    BOOL IsRunning() const { return m_Running.load(); }
    void RequestFullFrame() { m_FullFrameRequest.store(TRUE); }
    // The rectangles of what the frame now shows painted over in process mode.
    std::vector<RECT> GetHiddenRects();

    // Progress, for those who wait on it: passes run, and changes dropped under the capture library's pause flag.
    unsigned GetPasses() const { return m_Passes.load(); }
    unsigned GetDropped() const { return m_Dropped.load(); }

    // Splits the changed area aChanged into what to copy (aCopy) and what to paint over (aHide).
    void SplitRecordedArea(const CScreenRegion& aChanged, BOOL aFull, CScreenRegion& aCopy, CScreenRegion& aHide);

private:
    static BOOL CALLBACK EnumWindowProc(HWND aWindow, LPARAM aParam);
    void OnEnumWindow(HWND aWindow);
    void ProcessChanges(CScreenRegion& aChanged);
    void CopyRects(const CScreenRegion& aRegion);
    void HideRects(const CScreenRegion& aRegion);
    void SetHidden(const CScreenRegion& aHidden);

    CVidRecorderManager* m_Source = nullptr;
    std::vector<CRecordWindow*> m_PassWindows; // bottom of the Z-order first
    std::atomic<BOOL> m_Running{FALSE};
    std::atomic<BOOL> m_Loop{FALSE};
    ULONGLONG m_LastFullFrame = 0;
    std::atomic<BOOL> m_FullFrameRequest{FALSE};
    CScreenRegion m_Hidden; // the thread's own
    std::mutex m_HiddenCopyLock;
    CScreenRegion m_HiddenCopy; // for readers on other threads
    std::atomic<unsigned> m_Dropped{0};
    std::atomic<unsigned> m_Passes{0};
};
