#pragma once
// What the capture needs of the system: the screen source with its format and palette, the hook library that
// reports drawing, and a hidden sink window for display changes and the copy-data rectangle reports. Created by
// the capture object; StartMirror, StopMirror and the window run on the capture thread, the frequency and the
// recording state are read there and set from the exports' threads.
#include <atomic>
#include <vector>

#include "IMirrorDriver.h"
#include "KwUserScreenSource.h"
#include "MirrorPixelFormat.h"
#include "Region.h"

class CMirrorDriverBuffer;
class CMirrorDriverImplement;
class CMirrorDriverThread;

// A monitor as the capture describes it: 1 the primary display, 2 the secondary, 3 the virtual desktop.
struct MirrorMonitorInfo
{
    int m_Width = 0;
    int m_Height = 0;
    int m_BitsPerPixel = 0;
    char m_DeviceName[32] = {};
    int m_X = 0;
    int m_Y = 0;
};

typedef int (*KwSetHooksProc)(DWORD aThreadId, UINT aDraw, UINT aCopy, UINT aMouse);
typedef int (*KwUnSetHooksProc)(DWORD aThreadId);

class CMirrorDriverManager
{
public:
    CMirrorDriverManager();
    ~CMirrorDriverManager();
    CMirrorDriverManager(const CMirrorDriverManager&) = delete;
    CMirrorDriverManager& operator=(const CMirrorDriverManager&) = delete;

    void SetOwner(CMirrorDriverImplement* aOwner) { m_Owner = aOwner; }
    CMirrorDriverImplement* GetOwner() const { return m_Owner; }

    // Start and end the capture thread: 1 when started (also when the thread then failed to start its capture),
    // 0 when recording already or the thread could not be made. EndRecord waits for the loop's end at most 5 s:
    // 1, or 0 when the thread was let go (the manager must then stay alive).
    int BeginRecord();
    int EndRecord();

    // On the capture thread.
    int StartMirror();
    int StopMirror();
    int SethookMechanism(int aHookAll, int aHookDriver);
    void StartStophookdll(int aEnable);
    int SetPalette();

    // The registered messages shared with the hook library.
    static UINT DrawMessage();
    static UINT CopyMessage();
    static UINT MouseMessage();

    // Copies a rectangle of the screen (capture coordinates) into rows of aStride bytes.
    void CopyScreenRect(const RECT& aRect, BYTE* aBits, int aStride);
    // The copy-data rectangle reports in aData, posted to the sink window as draw messages; how many were posted.
    int OnCopyData(const void* aData, size_t aSize);
    void OnDisplayChange();
    void SetCursorToDraw(HCURSOR aCursor) { m_Cursor = aCursor; }
    HCURSOR GetCursorToDraw() const { return m_Cursor; }
    // Draws the cursor to draw at the pointer into aBits (the main buffer, rows aStride bytes apart) over the
    // screen's own pixels there, and keeps its rectangle (capture coordinates, clipped; empty when none is drawn).
    void DrawCursor(BYTE* aBits, int aStride);
    const RECT& GetCursorRect() const { return m_CursorRect; }
    void SetCursorRect(const RECT& aRect) { m_CursorRect = aRect; }

    void BroadcastScreenInfo();
    const MirrorScreenInfo* GetScreenInfo() const { return &m_ScreenInfo; }
    int GetBytesPerRow() const { return m_BytesPerRow; }
    BYTE* GetFrameBuffer() const;
    CMirrorDriverBuffer* GetBuffer() const { return m_Buffer; }
    const RECT& GetScreenRect() const { return m_ScreenRect; }
    POINT GetScreenOffset() const { return m_ScreenOffset; }
    const MirrorBitmapInfo& GetBitmapInfo() const { return m_BitmapInfo; }
    const MirrorMonitorInfo& GetMonitor(int aIndex) const { return m_Monitors[aIndex - 1]; }
    int GetMonitorCount() const { return m_MonitorCount; }
    HWND GetSinkWindow() const { return m_SinkWindow; }
    CMirrorDriverThread* GetThread() const { return m_Thread; }

    int GetFrequency() const { return m_Frequency.load(); }
    void SetFrequency(int aFrequency);
    int GetRecordState() const { return m_RecordState.load(); }
    // 1 recording, 0 idle: changes found while idle are dropped.
    void SetRecordState(int aState) { m_RecordState.store(aState); }
    int GetDriverFlag() const { return m_DriverFlag.load(); }
    bool IsDisplayChanged() const { return m_DisplayChanged.load(); }
    void ClearDisplayChanged() { m_DisplayChanged.store(false); }
    bool AreHooksWanted() const { return m_HooksWanted; }
    bool AreHooksRunning() const { return m_HooksRunning; }
    bool IsHookChanged() const { return m_HookChanged; }
    void SetHookChanged(bool aChanged) { m_HookChanged = aChanged; }
    void ClearHooksRunning() { m_HooksRunning = false; }
    bool EnsureTimer();
    // The pointer's place on the screen, from the screen source.
    bool GetCursorPos(POINT& aPoint) const;

private:
    int InitOtherInfo();
    int InitBitmap();
    int InitWindow();
    void EnumMonitors();
    HICON DisplayCursorIcon(POINT& aHotspot);
    void ForgetDisplayCursor();
    static LRESULT CALLBACK SinkProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam);

    CMirrorDriverImplement* m_Owner = nullptr;
    CMirrorDriverBuffer* m_Buffer = nullptr;
    CMirrorDriverThread* m_Thread = nullptr;
    const KwPlatformScreenSource* m_Source = nullptr;
    CKwScreenFormat m_Format;
    MirrorBitmapInfo m_BitmapInfo{};
    BOOL m_TrueColour = TRUE;
    RECT m_ScreenRect{0, 0, 0, 0};
    POINT m_ScreenOffset{0, 0};
    int m_BytesPerRow = 0;
    MirrorScreenInfo m_ScreenInfo{};
    int m_MonitorCount = 0;
    MirrorMonitorInfo m_Monitors[3];

    std::atomic<int> m_DriverFlag{0};
    bool m_HooksWanted = false;
    bool m_HooksLastChosen = false;
    bool m_HookChanged = false;
    bool m_HooksRunning = false;
    bool m_SwitchPending = false;
    std::atomic<bool> m_DisplayChanged{false};
    std::atomic<int> m_RecordState{0};
    std::atomic<int> m_Frequency{10};

    HWND m_SinkWindow = nullptr;
    UINT_PTR m_TimerId = 0;
    HCURSOR m_Cursor = nullptr;
    RECT m_CursorRect{0, 0, 0, 0};
    // The display's own pointer picture (where the cursor to draw is none of the layer's icons), made into an
    // icon once per picture.
    CKwScreenCursor m_DisplayCursor;
    HICON m_DisplayCursorIcon = nullptr;
    DWORD m_DisplayCursorSerial = 0;

    HMODULE m_Hooks = nullptr;
    KwSetHooksProc m_SetHooks = nullptr;
    KwUnSetHooksProc m_UnSetHooks = nullptr;
};
