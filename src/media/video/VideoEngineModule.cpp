#include "VideoEngineModule.h"

#include <atomic>

#include "KwPlatformMsgQueue.h"
#include "ZrLog.h"

const char kVideoEngineVersion[] = "4115.805.0.1";
const char kVideoEngineBuildDate[] = "2010-08-05";
const char kVideoEngineName[] = "Vantorel Video Engine ";

namespace {
std::atomic<HWND> g_notifyWindow{nullptr};
std::atomic<VideoEngine*> g_engine{nullptr};
char g_productText[256] = {};
} // namespace

HWND VideoEngine_GetNotifyWindow()
{
    return g_notifyWindow.load();
}

void VideoEngine_SetNotifyWindow(HWND aWindow)
{
    g_notifyWindow.store(aWindow);
}

VideoEngine* VideoEngine_GetInstance()
{
    return g_engine.load();
}

void VideoEngine_SetInstance(VideoEngine* aEngine)
{
    g_engine.store(aEngine);
}

const char* VideoEngine_GetProductText()
{
    return g_productText;
}

char* VideoEngine_ProductTextBuffer(size_t* aSize)
{
    *aSize = sizeof(g_productText);
    return g_productText;
}

bool VideoEngine_PostNotifyMsg(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    HWND window = g_notifyWindow.load();
    if (window == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "CVideoEngine::PostNotifyMsg: s_hNotifyWnd is NULL, uMsg:%d.",
                       static_cast<int>(aMessage));
        return false;
    }
    return PostMessageA(window, aMessage, aWParam, aLParam) != FALSE;
}
