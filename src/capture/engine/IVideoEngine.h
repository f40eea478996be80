#pragma once
// The screen sharing engine's contract with the application sharing component: a presenter object that captures,
// codes and sends the shared screen as units 113 (picture data) and 114 (screen information), and a viewer object
// that decodes them into a picture. Both are process-wide, made on first use. The operations' order is the layout
// both sides rely on.
//
// Threads: the component calls both objects from its user-interface thread. The share sink is called from the
// capture thread and from the thread that asked for a key frame; the browse sink only from the thread that called
// IVideoEngineBrowse::Begin, from its message loop, never inside an engine call.
#include <cstdint>

#include "KwPlatformTypes.h"
#include "KwScreenEngineExport.h"

// Implemented by the component.
class IVideoEngineShareSink
{
public:
    // One unit (it begins with its type as a 32-bit number): 0 sent, 1 no enrolled session.
    virtual int OnSendData1(DWORD aFlag, DWORD aLength, const char* aData) = 0;
    virtual int OnSendData2(DWORD aFlag, DWORD aLength, const char* aData) = 0;
    // The session's unit size in bytes, or 0 when it gives none.
    virtual DWORD OnQueryOption() = 0;

protected:
    IVideoEngineShareSink() = default;
    virtual ~IVideoEngineShareSink() = default;
};

class KW_SCREEN_EXPORT IVideoEngineShare
{
public:
    enum
    {
        CAPTURE_PROCESSES = 1,
        CAPTURE_DESKTOP = 3
    };

    // The presenter (made on first use); null when the engine is unavailable.
    static IVideoEngineShare* Instance();
    static void Release();

    // 0 on success; once, when sharing is granted.
    virtual int Start(int aArgument) = 0;
    // Capture type (CAPTURE_PROCESSES or CAPTURE_DESKTOP), sink, quality byte (37, 35, 30, 20), frames per second.
    // 0 on success; the first units (114, then a key frame) go out before it returns.
    virtual int Begin(int aType, IVideoEngineShareSink* aSink, BYTE aQuality, int aFramesPerSecond) = 0;
    // Ends the capture; no sink call follows its return.
    virtual void Stop() = 0;
    // After Begin with CAPTURE_PROCESSES: the visible windows of the process join the shared area.
    virtual int AddProcess(DWORD aProcessId) = 0;
    virtual int RemoveProcess(DWORD aProcessId) = 0;
    // Non-zero inside the shared area (two signed 32-bit screen coordinates).
    virtual int IsPointShared(const int32_t* aPoint) = 0;
    // Non-zero when the window belongs to the capture.
    virtual int IsWindowShared(HWND aWindow) = 0;
    // The next picture is complete.
    virtual void MakeKeyFrame() = 0;

protected:
    IVideoEngineShare() = default;
    virtual ~IVideoEngineShare() = default;
};

// Implemented by the component; called on the thread that began the viewer.
class IVideoEngineBrowseSink
{
public:
    // aIsImage 1: the picture's rectangle; 0: the presenter's screen rectangle (the remote coordinate space).
    virtual void OnImageRect(int32_t aLeft, int32_t aTop, int32_t aRight, int32_t aBottom, int32_t aBitsPerPixel,
                             int aIsImage) = 0;
    // A new picture can be copied.
    virtual void OnRepaint(int aArgument) = 0;

protected:
    IVideoEngineBrowseSink() = default;
    virtual ~IVideoEngineBrowseSink() = default;
};

class KW_SCREEN_EXPORT IVideoEngineBrowse
{
public:
    static IVideoEngineBrowse* Instance();
    static void Release();

    // The view window is kept for the caller; notices reach aSink through the calling thread's message loop.
    virtual int Begin(HWND aViewWindow, IVideoEngineBrowseSink* aSink) = 0;
    // Drops the picture and every notice not yet delivered.
    virtual void Stop() = 0;
    // Notices are held back while paused (units are still decoded); Resume delivers one repaint.
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    // The announced picture's size; FALSE before the first unit 114.
    virtual BOOL GetPictureSize(int32_t* aWidth, int32_t* aHeight, int32_t* aBitsPerPixel) = 0;
    // One received unit 113 or 114, whole. 0, or 10001 for a unit that is refused (logged; the picture is kept).
    virtual int InputData(const char* aData, DWORD aLength, DWORD aId) = 0;
    // Frames applied since Begin.
    virtual DWORD GetFrameCount() = 0;
    // A bottom-up DIB of the announced width, height and bits per pixel, rows padded to 4 bytes; *aDelivered 0 when
    // there is no picture or aCapacity is too small.
    virtual int CopyPicture(BYTE* aBuffer, DWORD aCapacity, DWORD* aDelivered) = 0;
    virtual int HasPicture() = 0;

protected:
    IVideoEngineBrowse() = default;
    virtual ~IVideoEngineBrowse() = default;
};
