#pragma once
// The capture library's contract with its client: the capture object's interface, the sink interface the client
// implements, and the screen record handed to sinks. The operations' order is the layout both sides rely on.
#include <cstdint>

#include "KwPlatformTypes.h"

class CSimpleUpdateTracker;

#pragma pack(push, 1)
// The pixel format of the frame buffer, copied by the client.
struct MirrorScreenInfo
{
    uint16_t width;
    uint16_t height;
    uint8_t bitsPerPixel; // 8, 16 or 32
    uint8_t depth; // = bitsPerPixel
    uint8_t bigEndian; // always 0
    uint8_t trueColour; // 1 unless the display is palette-based
    uint16_t redMax;
    uint16_t greenMax;
    uint16_t blueMax;
    uint8_t redShift;
    uint8_t greenShift;
    uint8_t blueShift;
    uint8_t pad[3];
    uint32_t nameLength; // always 0
};
#pragma pack(pop)
static_assert(sizeof(MirrorScreenInfo) == 24, "the record crosses the library boundary");

// Implemented by the client. Calls come from the capture thread (updates, pause, screen info after a restart) or
// from the thread of the export that caused them (screen info at registration, priority), always under the
// library's sink lock; a sink must not register or unregister sinks from inside one.
class IMirrorDriverSink
{
public:
    virtual void OnMirrorError(int aCode, const char* aText) = 0;
    // The round's changes: a copy of its tracker, valid during the call.
    virtual void OnScreenUpdate(CSimpleUpdateTracker* aUpdate) = 0;
    // The live frame buffer (valid until the next call or the end of capture) and its format.
    virtual void OnScreenInfo(BYTE* aFrameBuffer, MirrorScreenInfo* aInfo, int aDriverFlag) = 0;
    virtual int OnGetPriority() = 0;
    virtual void OnClientOperation1() = 0;
    virtual void OnClientOperation2() = 0;
    virtual void OnClientOperation3() = 0;
    virtual void OnClientOperation4() = 0;
    virtual void SetMirrorDriver(HMODULE aModule, int aFlag) = 0;
    virtual void OnAppListOrDeskFlagChanged() = 0;
    virtual void OnUpdatePauseFlag(int aPaused) = 0;

protected:
    IMirrorDriverSink() = default;
    virtual ~IMirrorDriverSink() = default;
};

class IMirrorDriver
{
public:
    // 0, or 514 when the sink is registered already.
    virtual int SetSink(IMirrorDriverSink* aSink) = 0;
    // 0, or 513 when it is not registered.
    virtual int UnSink(IMirrorDriverSink* aSink) = 0;
    // Capture rounds per second, clamped to 1..30; read when the capture loop starts. 0, or 515 with no manager.
    virtual int SetFrequence(int aFrequency) = 0;
    // 0; the capture ends only once no sink is registered.
    virtual int Destroy() = 0;
    virtual IMirrorDriverSink* GetMaxPrioritySink() = 0;
    virtual void SinkAppListOrDeskFlagChanged(IMirrorDriverSink* aSink) = 0;

protected:
    IMirrorDriver() = default;
    virtual ~IMirrorDriver() = default;
};

constexpr int KW_MIRROR_ERR_SINK_NOT_REGISTERED = 513;
constexpr int KW_MIRROR_ERR_SINK_REGISTERED = 514;
constexpr int KW_MIRROR_ERR_NO_MANAGER = 515;
