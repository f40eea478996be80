#pragma once
// The video engine library's process-wide values: the runtime's notify window, the one engine object and the
// product text, with the entry's registration and the callbacks the registration record carries.
#include <cstddef>
#include <cstdint>

#include "DravoToolkit.h"
#include "KwPlatformTypes.h"

class VideoEngine;

constexpr UINT kVideoMsgCaptureFps = 1040;
constexpr UINT kVideoMsgStopThread = 1043;
constexpr UINT kVideoMsgRecoverTimer = 1044;
constexpr UINT kVideoMsgStretchQuality = 1050;

extern const char kVideoEngineVersion[];
extern const char kVideoEngineBuildDate[];
extern const char kVideoEngineName[];

HWND VideoEngine_GetNotifyWindow();
void VideoEngine_SetNotifyWindow(HWND aWindow);
VideoEngine* VideoEngine_GetInstance();
void VideoEngine_SetInstance(VideoEngine* aEngine);
const char* VideoEngine_GetProductText();
// The product text's buffer, filled while the library registers.
char* VideoEngine_ProductTextBuffer(size_t* aSize);
// Posts to the notify window; false, with a line, when there is none.
bool VideoEngine_PostNotifyMsg(UINT aMessage, WPARAM aWParam, LPARAM aLParam);

constexpr UINT kVideoMsgDeviceChange = 537;
constexpr DWORD kThreadStopWaitMs = 1000;

// What a version resource holds; a null field could not be read.
struct VideoEngineVersionRecord
{
    const char* productName;
    const char* fileVersion;
    const char* buildDate;
};
// "<product> <file version with its digits and one point for each run of others> Build Date: <date>"; without a
// record the engine's own name, version and date.
void VideoEngine_BuildProductText(const VideoEngineVersionRecord* aRecord);

// The entry's work: false when the system version cannot be read (the library must not load).
bool VideoEngine_Attach(HMODULE aModule);
void VideoEngine_Detach();
int VideoEngine_IsNT();
int VideoEngine_IsNewerThanXP();

// The registration record's callbacks.
void* DravoVideo_GetEngine();
void* DravoVideo_CreateSubTool(uint32_t aToolId);
LRESULT DravoVideo_OnNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam);

// The makers of the sub-tools (a new video view; the one camera control) and the views' stretch quality; tests put
// their own in place, and a tool without a maker is not created.
using VideoSubToolFactory = void* (*)();
void VideoEngine_SetSubToolFactory(uint32_t aToolId, VideoSubToolFactory aFactory);
using VideoStretchQualityHandler = void (*)(int aQuality);
void VideoEngine_SetStretchQualityHandler(VideoStretchQualityHandler aHandler);
