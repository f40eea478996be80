#pragma once
// The recorder's capture sink: binds the capture library, gathers the changed screen areas it reports, keeps the
// list of recorded processes with the desktop flag and the recording settings, and one record per visible
// top-level window with its shape. Of several sinks registered at once, the one of the highest priority decides
// what is recorded; the others ask it.
//
// Threads: the capture library calls the sink operations from its capture thread (or from the thread of the call
// that registers) under its sink-list lock, so none of them waits for the recording thread. The change lock guards
// the change region, the buffer lock the capture buffer and the pause flag, the list lock the process list. Window
// records belong to the recording thread.
#include <atomic>
#include <list>
#include <vector>

#include "CScreenRegion.h"
#include "IMirrorDriver.h"
#include "KwUtilClasses.h"

struct CRecordWindow
{
    DWORD m_ProcessId = 0;
    HWND m_Window = nullptr;
    RECT m_Rect = {0, 0, 0, 0}; // screen points
    CScreenRegion m_Region; // the window's shape in screen points
    std::vector<BYTE> m_RegionData; // the shape's raw data last read; empty when the window has none
    int m_Seen = 0; // 2 when met in the current pass
};

class CMirrorDriverProviderSinkBase : public IMirrorDriverSink
{
public:
    // The record state.
    enum
    {
        RECORD_STOPPED = 0,
        RECORD_RECORDING = 1,
        RECORD_PAUSED = 2
    };

    CMirrorDriverProviderSinkBase();
    ~CMirrorDriverProviderSinkBase() override;

    // From the capture library.
    void OnScreenUpdate(CSimpleUpdateTracker* aUpdate) override;
    int OnGetPriority() override;
    void OnClientOperation1() override {}
    void OnClientOperation2() override {}
    void OnClientOperation3() override {}
    void OnClientOperation4() override {}
    void SetMirrorDriver(HMODULE aModule, int aArg) override;
    void OnUpdatePauseFlag(int aPaused) override;

    // The highest-priority sink's answers (this one's own when it is the highest or alone).
    virtual int IsRecordDesktop();
    virtual std::vector<DWORD> GetShareApps();
    virtual int RemoveShareApp(DWORD aProcessId);
    virtual int IsShareApp(DWORD aProcessId);

    // 1 when the capture library is bound (now or before), 0 when it is missing or refused.
    int BindMirrorDriver(HMODULE aModule, int aArg);
    BOOL HasMirrorDriver() const { return m_Driver != nullptr; }
    // Unregisters from the capture library and lets it go: no call of it comes after this returns.
    void ReleaseMirrorDriver();

    // The own process list: 1 added / removed, 0 listed already / not listed.
    virtual int AddShareApp(DWORD aProcessId);
    virtual int DeleteShareApp(DWORD aProcessId);
    virtual int HasShareApp(DWORD aProcessId);
    virtual std::vector<DWORD> GetOwnShareApps();
    virtual void EmptyShareApps();
    // After a window's shape was rebuilt.
    virtual void OnWindowRegion(HWND aWindow, int aLeft, int aTop, int aRight, int aBottom, HRGN aRegion) = 0;

    virtual void SetRecordFrequence(int aFrequency);
    virtual int GetRecordFrequence() { return m_Frequency; }
    // Below 10 seconds is ignored.
    virtual void SetRecordFullFrameTime(unsigned aSeconds);
    virtual unsigned GetRecordFullFrameTime() { return m_FullFrameTime; }
    virtual void SetRecordQuality(int aQuality);
    virtual int GetRecordQuality() { return m_Quality; }
    virtual void SetRecordDesktop(int aDesktop);
    virtual int GetRecordDesktop() { return m_Desktop.load(); }
    virtual int GetRecordState() { return m_RecordState.load(); }
    virtual void AddFullScreen() = 0;
    // A stand-alone top-down bitmap (40-byte header, pixels) of a rectangle of the capture buffer in *aOut (the
    // caller frees it with delete[]), at 24 bits for 32-bit captures, 16 for 16-bit ones. 1 done, 0 nothing.
    virtual int GetDibFromMirrorBuffer(RECT& aRect, int aBitsPerPixel, BYTE** aOut, DWORD* aOutSize, BOOL aAllocate);
    // Clips (x, y, w, h) to the area; 1 when something is left.
    virtual int ClipRect(int* aX, int* aY, int* aW, int* aH, int aLeft, int aTop, int aWidth, int aHeight);
    // The shape aRegion (window points) of a window at the rectangle, in screen points, cut to the rectangle.
    virtual void RegionFromHrgn(CScreenRegion& aRegion, int aLeft, int aTop, int aRight, int aBottom, HRGN aShape);
    virtual void ClearWindows();
    virtual void MarkWindowsUnseen();
    virtual void RemoveUnseenWindows();
    // The window's record, made when new and marked seen, its shape read again; NULL for a rectangle with all four
    // sides negative.
    virtual CRecordWindow* UpdateWindowRecord(DWORD aProcessId, HWND aWindow, RECT aRect);
    virtual int GetAlternateLayout() { return m_AlternateLayout; }

    CKwMutexThreadRecursive& GetChangeLock() { return m_ChangeLock; }
    // Hands the gathered change over and empties it (under the change lock).
    CScreenRegion TakeChangeRegion();
    BOOL IsPaused();
    void SetBusy(BOOL aBusy);
    BOOL IsBusy() const { return m_Busy.load(); }
    RECT GetScreenRect();
    // Set whenever a change is gathered (auto-reset): the recording thread sleeps on it.
    HANDLE GetChangeEvent() const { return m_ChangeEvent; }

protected:
    // The priority-highest sink when it is another one, else NULL. Takes the capture library's sink-list lock.
    CMirrorDriverProviderSinkBase* OtherMaxPrioritySink();
    void ListChanged();
    // Called with the busy flag just cleared.
    virtual void OnBusyCleared() {}

    CKwMutexThreadRecursive m_ChangeLock;
    CKwMutexThreadRecursive m_BufferLock;
    CKwMutexThreadRecursive m_ListLock;

    BYTE* m_FrameBuffer = nullptr;
    DWORD m_FrameSize = 0;
    MirrorScreenInfo m_ScreenFormat{};
    RECT m_ScreenRect = {0, 0, 0, 0};
    BYTE* m_CaptureBuffer = nullptr;
    int m_CaptureRowBytes = 0;
    CScreenRegion m_ChangeRegion;
    std::atomic<BOOL> m_Busy{FALSE};
    int m_AlternateLayout = 0;
    BOOL m_Paused = FALSE;
    int m_Priority = 0;
    std::atomic<int> m_Desktop{1};
    int m_Frequency = 0;
    unsigned m_FullFrameTime = 0;
    int m_Quality = 0;
    std::atomic<int> m_RecordState{RECORD_STOPPED};
    std::vector<DWORD> m_ShareApps;
    HMODULE m_Module = nullptr;
    IMirrorDriver* m_Driver = nullptr;
    std::list<CRecordWindow> m_Windows;
    HANDLE m_ChangeEvent = nullptr;
};
