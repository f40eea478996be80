#include "SoundEngineLibrary.h"

#include "AudioDev.h"
#include "DravoToolkit.h"
#include "KwGdiObjects.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwUserWindows.h"
#include "Mixer_Api.h"
#include "Mixer_Vista.h"
#include "SoundEngine.h"
#include "SoundEngineModule.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"

namespace {

const WCHAR kWindowClassW[] = u"IRDADEGNTY";

// What the library's version block holds.
const SoundEngineVersionRecord kVersionRecord = {"Vantorel Sound Engine", "2, 0, 0, 106", "2009-01-06"};
constexpr SoundEngineVersionRecord kVersionDefaults = {kSoundEngineLibraryName, kSoundEngineLibraryVersion,
                                                       kSoundEngineLibraryBuildDate};

HWND CreateNotifyWindow()
{
    HINSTANCE instance = GetModuleHandleA(nullptr);
    HBRUSH background = static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    HWND window;
    if (SoundEngine_IsNT()) {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = EngineNotifyWndProc;
        windowClass.hInstance = instance;
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = kWindowClassW;
        (void)RegisterClassW(&windowClass);
        window = CreateWindowExW(0, kWindowClassW, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    } else {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = EngineNotifyWndProc;
        windowClass.hInstance = instance;
        windowClass.hbrBackground = background;
        windowClass.lpszClassName = kSoundEngineLibraryWindowClass;
        (void)RegisterClassA(&windowClass);
        window = CreateWindowExA(0, kSoundEngineLibraryWindowClass, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                 instance, nullptr);
    }
    if (window && IsWindow(window))
        return window;
    SoundEngine_ReportApiError(__FILE__, __LINE__, "SoundEngine_CreateInternalNotifyWnd");
    return nullptr;
}

// The device object and its mixer belong to the engine; the engine is gone again when either is missing.
ISoundEngine* MakeEngine()
{
    SoundEngine* engine = new SoundEngine();
    if (!engine)
        return nullptr;
    // Balanced by the engine's own release.
    EngineAddRef(1, DRAVO_ENGINE_AUDIO);
    bool device = SoundEngine_CreateInternalDevMgr();
    AudioDev* made = SoundEngine_GetDevice();
    if (!device || !made || made->MixerMissing()) {
        engine->Destroy();
        if (device)
            ZR_LOG_WRITE_A(ZrLogLevelError, "API: GetISoundEngine: insufficient memory.");
        return nullptr;
    }
    return engine;
}

} // namespace

void SoundEngineLibrary_Attach()
{
    // Neither record readable: both flags stay 0.
    (void)SoundEngine_ReadSystemVersion();
    SoundEngine_BuildDescriptionFrom(&kVersionRecord, kVersionDefaults);
    AudioDev_SetMixerFactory(SoundEngineLibrary_MakeMixer);
}

void SoundEngineLibrary_Detach()
{
    HWND window = SoundEngine_GetNotifyWindow();
    if (!window)
        return;
    DestroyWindow(window);
    if (SoundEngine_IsNT())
        (void)UnregisterClassW(kWindowClassW, GetModuleHandleA(nullptr));
    else
        (void)UnregisterClassA(kSoundEngineLibraryWindowClass, GetModuleHandleA(nullptr));
    SoundEngine_SetNotifyWindow(nullptr);
}

ISoundEngine* SoundEngineLibrary_GetEngine()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "+------------------SoundEngine API: GetISoundEngine------------------+");
    if (!SoundEngine_GetNotifyWindow()) {
        HWND window = CreateNotifyWindow();
        if (!window)
            return nullptr;
        SoundEngine_SetNotifyWindow(window);
    }
    if (SoundEngine* engine = SoundEngine_GetInstance())
        return engine;
    try {
        return MakeEngine();
    } catch (...) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "API: GetISoundEngine: An exception occurred.");
        SoundEngine_SetInstance(nullptr);
        return nullptr;
    }
}

BOOL SoundEngineLibrary_SetTraceFileName(const char* aPath)
{
    if (aPath)
        return ZR_CREATE_FILE_LOG(aPath);
    ZR_DISABLE_LOG();
    return FALSE;
}

AudioMixer* SoundEngineLibrary_MakeMixer()
{
    if (SoundEngine_IsVistaOrLater())
        return new Mixer_Vista();
    return new Mixer_Api();
}

LRESULT CALLBACK EngineNotifyWndProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    SoundEngine* engine = SoundEngine_GetInstance();
    AudioDev* device = engine ? SoundEngine_GetDevice() : nullptr;
    if (AudioMixer* mixer = device ? device->Mixer() : nullptr) {
        switch (aMessage) {
        case SE_WM_MIXER_LINE_CHANGE:
            (void)mixer->OnMixerLineChanged(engine, aWParam, aLParam);
            return 0;
        case SE_WM_MIXER_CONTROL_CHANGE:
            (void)mixer->OnMixerControlChanged(engine, aWParam, aLParam);
            return 0;
        case SE_WM_MIC_VOLUME:
            if (static_cast<int>(aWParam) != engine->InputVolume())
                (void)mixer->SetInputVolume(static_cast<int>(aWParam));
            return 0;
        default:
            break;
        }
    }
    if (engine && aWParam == reinterpret_cast<WPARAM>(static_cast<ISoundEngine*>(engine)) &&
        aMessage >= SE_WM_MIXING_THREAD_EXCEPT && aMessage <= SE_WM_INDICATE_THREAD_EXCEPT) {
        engine->OnNotify(aMessage, aWParam, aLParam);
        return 0;
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}
