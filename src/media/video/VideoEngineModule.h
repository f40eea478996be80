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
