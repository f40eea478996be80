#pragma once
#include <vector>
// The screen video source: the capture sink that keeps a bottom-up frame of 24 or 32 bits per pixel, updated from
// the capture library's screen copy by its recording thread, and hands it to the recorder on request.
//
// Threads: the recorder's window thread calls the IRecorderVideoSource operations; the capture library calls the
// sink operations from its own thread, under its sink-list lock, so they never wait for the recording thread
// (which asks the capture library for the highest-priority sink under that lock). The frame lock guards the frame,
// the pattern lines and the sink call of GetFrame; a copy takes the buffer lock before the frame lock.
#include <condition_variable>
#include <mutex>

#include "CMirrorDriverProviderSinkBase.h"
#include "IRecorderVideoSource.h"

class CVidRecorderThread;

class CVidRecorderManager : public IRecorderVideoSource, public CMirrorDriverProviderSinkBase
{
public:
    CVidRecorderManager(int aArg, int aKind);
    ~CVidRecorderManager() override;

    int Start(IRecorderVideoSourceSink* aSink, int aBitsPerPixel) override;
    int BeginRecord() override;
    int PauseRecord(int aPause) override;
    void EndRecord() override;
    void GetFrame() override;
    int IsPointVisible(const POINT* aPoint) override;
    int AddRecordProgID(DWORD aProcessId) override;
    int DelRecordProgID(DWORD aProcessId) override;
    int SaveRecordFromDesktop(int aDesktop) override;

    void OnMirrorError(int aCode, const char* aText) override;
    void OnScreenInfo(BYTE* aFrameBuffer, MirrorScreenInfo* aInfo, int aAlternateLayout) override;
    void OnAppListOrDeskFlagChanged() override;
    void OnWindowRegion(HWND, int, int, int, int, HRGN) override {}
    void AddFullScreen() override;
    // Copies the rectangle (cut to the screen; aRect becomes the part copied) from the capture buffer into the
    // frame; the last three arguments are not read. 1 done, 0 nothing copied.
    int GetDibFromMirrorBuffer(RECT& aRect, int aBitsPerPixel, BYTE** aOut, DWORD* aOutSize, BOOL aAllocate) override;
    // The same for every rectangle of a pass, the locks taken once; how many were copied.
    int CopyRects(std::vector<RECT>& aRects);

    // Paints the grid over a rectangle of the frame (screen points).
    void FillHidden(const RECT& aRect);
    int GetKind() const { return m_Kind; }
    int GetBitsPerPixel() const { return m_BitsPerPixel; }
    BOOL HasFrameBuffer();
    CVidRecorderThread* GetThread() const { return m_Thread; }

protected:
    void OnBusyCleared() override;
    // One rectangle's copy, with the buffer and frame locks held.
    int CopyLocked(RECT& aRect);

private:
    // Sizes the frame for the last screen format (zeroed when it changes); under the frame lock.
    void ResizeFrameLocked();
    void SetUnDispLineDib();
    // Wakes the recording thread and waits until it has left its recording mode.
    void WaitNotBusy();
    void StopThread();
    void SetState(int aState);

    int m_Kind;
    int m_BitsPerPixel = 32;
    CVidRecorderThread* m_Thread = nullptr;
    CKwMutexThreadRecursive m_FrameLock;
    BYTE* m_RuledLine = nullptr;
    BYTE* m_PlainLine = nullptr;
    IRecorderVideoSourceSink* m_Sink = nullptr;
    std::atomic<BOOL> m_Failed{FALSE}; // the capture library stopped: no recording until made again
    std::mutex m_BusyMutex;
    std::condition_variable m_BusyCleared;
};
