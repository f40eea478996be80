/*
 * Ties the video engine to the runtime that loads it. VideoEngine_Attach reads the system version,
 * builds the product text, selects filter kernels and registers a descriptor holding the
 * DravoVideo_ callbacks; the runtime then asks for the engine or a sub-tool through them and
 * delivers messages to DravoVideo_OnNotify. The notify window and the engine pointer are
 * process-wide atomics, read by the dispatcher and by VideoEngine_PostNotifyMsg.
 * VideoEngine_Detach destroys the engine, registers an empty descriptor and clears the window, in
 * that order.
 */
#include "VideoEngineModule.h"

#include <atomic>
#include <cstdio>
#include <new>
#include <string>

#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "CRenderImage.h"
#include "CVideoViewBase.h"
#include "DrCpuInfo.h"
#include "DravoToolkit.h"
#include "VDFilterKernels.h"
#include "VideoEngine.h"
#include "visca/VISCA_CameraControl.h"
#include "ZrLog.h"
#include "ZrThreadWithEventQueue.h"

const char kVideoEngineVersion[] = "4115.805.0.1";
const char kVideoEngineBuildDate[] = "2010-08-05";
const char kVideoEngineName[] = "Vantorel Video Engine ";

namespace {
std::atomic<HWND> g_videoNotifyWindow{nullptr};
std::atomic<VideoEngine*> g_videoEngine{nullptr};
char g_videoProductText[256] = {};

unsigned VideoModuleTag(const void* aPointer)
{
    // Keeps the low 32 bits, because the log's %x takes an unsigned int. On a 64-bit build the
    // upper half is lost, so the result is for printing, not for turning back into a pointer.
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(aPointer));
}
} // namespace

HWND VideoEngine_GetNotifyWindow()
{
    return g_videoNotifyWindow.load();
}

void VideoEngine_SetNotifyWindow(HWND aWindow)
{
    g_videoNotifyWindow.store(aWindow);
}

VideoEngine* VideoEngine_GetInstance()
{
    // No reference is taken here, unlike in DravoVideo_GetEngine. The atomic covers the pointer
    // alone and does not keep the engine alive for the caller.
    return g_videoEngine.load();
}

void VideoEngine_SetInstance(VideoEngine* aEngine)
{
    g_videoEngine.store(aEngine);
}

const char* VideoEngine_GetProductText()
{
    return g_videoProductText;
}

char* VideoEngine_ProductTextBuffer(size_t* aSize)
{
    *aSize = sizeof(g_videoProductText);
    return g_videoProductText;
}

bool VideoEngine_PostNotifyMsg(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // One load serves both the null test and the post, so VideoEngine_Detach clearing the window
    // in between cannot turn this into a post to a null window.
    HWND window = g_videoNotifyWindow.load();
    if (window == nullptr) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "CVideoEngine::PostNotifyMsg: s_hNotifyWnd is NULL, uMsg:%d.",
                       static_cast<int>(aMessage));
        return false;
    }
    // PostMessageA queues the message and returns at once: true means queued, not handled.
    // Whatever the parameters point to must still exist when the message is dispatched.
    return PostMessageA(window, aMessage, aWParam, aLParam) != FALSE;
}

namespace {
struct VideoSubTool
{
    uint32_t id;
    VideoSubToolFactory factory;
};
void* NewVideoView()
{
    return CreateVideoView();
}
void* TheCameraControl()
{
    return VISCA_CameraControl::Instance();
}
VideoSubTool g_videoSubTools[2] = {{DRAVO_TOOL_VIDEO_VIEW, NewVideoView},
                                   {DRAVO_TOOL_VIDEO_CAMERA_CONTROL, TheCameraControl}};
std::atomic<VideoStretchQualityHandler> g_videoStretchQuality{VD_SetStretchQuality};
int32_t g_videoIsNT = 0;
int32_t g_videoIsNewerThanXP = 0;

// What the library's version resource holds.
const VideoEngineVersionRecord kVideoVersionRecord = {"Vantorel Video Engine", "4115, 805, 0, 1", "2010-08-05"};
// Identifies the library to the runtime; only its presence is required.
const uint32_t kVideoModuleData[4] = {0x4F444956u, 4115, 805, 1};

} // namespace

void VideoEngine_BuildProductText(const VideoEngineVersionRecord* aRecord)
{
    size_t size = 0;
    char* buffer = VideoEngine_ProductTextBuffer(&size);
    std::string text;
    // Null fields are replaced one by one. The built-in record's "4115, 805, 0, 1" becomes
    // "4115.805.0.1", which gives "Vantorel Video Engine 4115.805.0.1 Build Date: 2010-08-05".
    if (aRecord != nullptr) {
        text += aRecord->productName != nullptr ? aRecord->productName : kVideoEngineName;
        text += ' ';
        text += aRecord->fileVersion != nullptr ? DravoDottedVersion(aRecord->fileVersion) : kVideoEngineVersion;
        text += " Build Date: ";
        text += aRecord->buildDate != nullptr ? aRecord->buildDate : kVideoEngineBuildDate;
    }
    // A record always adds at least the separators, so the text is empty here only when aRecord
    // was null.
    if (text.empty())
        text = std::string(kVideoEngineName) + kVideoEngineVersion + " Build Date: " + kVideoEngineBuildDate;
    // Cuts the text to 255 characters plus the terminator. The "%s" keeps a percent sign in a
    // product name from being read as a format.
    std::snprintf(buffer, size, "%s", text.c_str());
}

bool VideoEngine_Attach(HMODULE aModule)
{
    if (!DravoReadSystemVersion(&g_videoIsNT, &g_videoIsNewerThanXP))
        return false;
    // The library carries its version record in its own data, so every file of it has one.
    VideoEngine_BuildProductText(&kVideoVersionRecord);
    // Done before registration, because from then on the runtime holds the callbacks and may ask
    // for an engine.
    VDFilterKernels_Use(Zr_GetCpuInfo()->features, Zr_GetCpuVectorRecord());
    DravoEngineDescriptor descriptor{};
    descriptor.pfnGetEngine = DravoVideo_GetEngine;
    descriptor.pfnCreateSubTool = DravoVideo_CreateSubTool;
    descriptor.pfnNotify = DravoVideo_OnNotify;
    descriptor.pszVersion = kVideoEngineVersion;
    descriptor.pszBuildDate = kVideoEngineBuildDate;
    descriptor.pszTitle = kVideoEngineName;
    // The descriptor is a local, but the strings and the module record it points to have static
    // storage, so those pointers stay good after this function returns.
    descriptor.pszProduct = VideoEngine_GetProductText();
    descriptor.pModuleRecord = kVideoModuleData;
    descriptor.hModuleOrWindow = aModule;
    RegisterEngine(&descriptor, static_cast<int32_t>(sizeof(descriptor)), DRAVO_ENGINE_VIDEO);
    // The field is used in both directions: it goes in as the module handle and is read back after
    // the call as the notify window.
    auto window = static_cast<HWND>(descriptor.hModuleOrWindow);
    VideoEngine_SetNotifyWindow(window);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VideoEngine::SetNotifyWnd: s_hNotifyWnd:0x%.8x", VideoModuleTag(window));
    return true;
}

void VideoEngine_Detach()
{
    // The engine goes first, while the notify window is still set, so messages it posts during
    // Destroy still have a target.
    if (VideoEngine* engine = VideoEngine_GetInstance())
        engine->Destroy();
    DravoEngineDescriptor none{};
    RegisterEngine(&none, static_cast<int32_t>(sizeof(none)), DRAVO_ENGINE_VIDEO);
    VideoEngine_SetNotifyWindow(nullptr);
    // The cached DCs belong to the drawing layer, which outlives this library.
    CRenderImage::FreeDcCache();
}

int VideoEngine_IsNT()
{
    return g_videoIsNT;
}

int VideoEngine_IsNewerThanXP()
{
    return g_videoIsNewerThanXP;
}

void* DravoVideo_GetEngine()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "+------------------DravoVideo API: GetEngine------------------+");
    if (VideoEngine* engine = VideoEngine_GetInstance()) {
        engine->AddRef();
        // The cast to the interface comes before the conversion to void*, since a base class may
        // lie at another address than the object. The receiver must cast back to ZrVideoEngine*,
        // not to VideoEngine*.
        return static_cast<ZrVideoEngine*>(engine);
    }
    // The constructor makes itself the instance.
    if (new (std::nothrow) VideoEngine() == nullptr)
        return nullptr;
    // A new engine is returned without AddRef; only a caller that finds an existing one adds a
    // reference here.
    return static_cast<ZrVideoEngine*>(VideoEngine_GetInstance());
}

void VideoEngine_SetSubToolFactory(uint32_t aToolId, VideoSubToolFactory aFactory)
{
    // An unknown id changes nothing. The table has no lock, so makers should be swapped before
    // other threads create sub-tools.
    for (VideoSubTool& tool : g_videoSubTools)
        if (tool.id == aToolId)
            tool.factory = aFactory;
}

void VideoEngine_SetStretchQualityHandler(VideoStretchQualityHandler aHandler)
{
    g_videoStretchQuality.store(aHandler);
}

void* DravoVideo_CreateSubTool(uint32_t aToolId)
{
    for (const VideoSubTool& tool : g_videoSubTools)
        if (tool.id == aToolId)
            return tool.factory != nullptr ? tool.factory() : nullptr;
    return nullptr;
}

LRESULT DravoVideo_OnNotify(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    VideoEngine* engine = VideoEngine_GetInstance();
    // Until the engine is initialised every message is dropped, including those that do not use
    // the engine, such as a thread stop.
    if (engine == nullptr || !engine->IsInitialised())
        return 0;
    switch (aMessage) {
    case kVideoMsgDeviceChange:
        // The one case whose result goes back to the sender; the others end in 0.
        return engine->OnDeviceChannged(aWParam, aLParam);
    case kVideoMsgCaptureFps:
        engine->OnCaptureFps(aWParam);
        break;
    case kVideoMsgStopThread: {
        // The message carries the thread's address in aLParam, so the thread object must live
        // until this message is handled.
        auto* thread = reinterpret_cast<ZrThreadWithEventQueue*>(aLParam);
        if (thread != nullptr)
            ZrThreadWithEventQueue::Stop(thread, kThreadStopWaitMs);
        break;
    }
    case kVideoMsgRecoverTimer:
        engine->RecoverTimer();
        break;
    case kVideoMsgStretchQuality:
        // Loaded once, so the handler tested is the one called even if it is replaced meanwhile. A
        // null handler turns the message into a no-op.
        if (VideoStretchQualityHandler handler = g_videoStretchQuality.load())
            handler(static_cast<int>(aWParam));
        break;
    default:
        break;
    }
    return 0;
}
