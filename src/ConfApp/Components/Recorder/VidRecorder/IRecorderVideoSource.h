#pragma once
// The recorder's screen video source: an uncompressed, continuously updated picture of the whole desktop or of the
// windows of chosen processes (everything else painted over by a grid). Two process-wide sources exist side by
// side, one of each kind. The operations' order is the layout its callers rely on.
//
// Threads: the caller's thread (the recorder window's) for every operation; the sink is called on the caller's
// thread (OnScreenInfo from Start, OnVideoFrame from GetFrame) and on the capture library's thread (OnScreenInfo
// after a change of the screen mode, OnFailure).
#include <cstdint>

#include "KwGdiTypes.h"
#include "KwPlatformTypes.h"

#define KWVIDRECORDER_EXPORT __attribute__((visibility("default")))

#pragma pack(push, 1)
struct VideoSourceFormat
{
    uint32_t dwSize; // always 12
    uint16_t wWidth;
    uint16_t wHeight;
    uint16_t wBitsPerPixel; // of the frame
    uint16_t wReserved; // not set
};
#pragma pack(pop)
static_assert(sizeof(VideoSourceFormat) == 12, "the record crosses the library boundary");

// A frame of the source, valid only during the call.
struct VideoFrameRef
{
    const BYTE* pData;
    uint32_t dwSize;
};

class IRecorderVideoSourceSink
{
public:
    // The capture library stopped on an error: its code (-1) and text as it gave them.
    virtual void OnFailure(int aCode, const char* aText) = 0;
    // The frame format is (re)defined: bottom-up rows of 24 or 32 bits, each a multiple of 4 bytes.
    virtual void OnScreenInfo(const VideoSourceFormat* aFormat, unsigned aFrameSize) = 0;
    // The current frame, or NULL when the source is not recording.
    virtual void OnVideoFrame(const VideoFrameRef* aFrame) = 0;

protected:
    IRecorderVideoSourceSink() = default;
    virtual ~IRecorderVideoSourceSink() = default;
};

class KWVIDRECORDER_EXPORT IRecorderVideoSource
{
public:
    // The source of the kind aKind (nonzero: the recorder dialogs'), made on the first call of that kind; aArg goes
    // to the capture library. NULL only when it cannot be allocated.
    static IRecorderVideoSource* Create(int aArg, int aKind);
    // Destroys the source of that kind, if any, and forgets it.
    static void Destroy(int aKind);

    // 0; 10001 without the capture library, without the recording thread, or while recording.
    virtual int Start(IRecorderVideoSourceSink* aSink, int aBitsPerPixel) = 0;
    // 1 when recording begins; 0 without a running thread or while recording already.
    virtual int BeginRecord() = 0;
    // 1 done; 0 without a running thread or while stopped. Pausing returns once no copy runs.
    virtual int PauseRecord(int aPause) = 0;
    virtual void EndRecord() = 0;
    // Hands the current frame (or NULL when not recording) to the sink.
    virtual void GetFrame() = 0;
    // 1 when the point is recorded unchanged, 0 when it lies in the painted-over area.
    virtual int IsPointVisible(const POINT* aPoint) = 0;
    // 1 added, 0 listed already.
    virtual int AddRecordProgID(DWORD aProcessId) = 0;
    // 1 removed, 0 not listed.
    virtual int DelRecordProgID(DWORD aProcessId) = 0;
    // Nonzero records the whole desktop, zero only the windows of the listed processes.
    virtual int SaveRecordFromDesktop(int aDesktop) = 0;

protected:
    IRecorderVideoSource() = default;
    virtual ~IRecorderVideoSource() = default;
};
