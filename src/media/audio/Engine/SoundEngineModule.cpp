/*
 * Ties the engine to the media runtime. Attaching reads the system flags, builds the description
 * text, then registers a descriptor of callbacks and takes the notify window from that same
 * descriptor. The runtime then asks for an engine or a device manager through the two factory
 * callbacks, both of which first make sure that the one shared device exists. Window messages go
 * to the device's mixer and then to the engine. Engine, device and window sit in atomics, since
 * callbacks and teardown may run on different threads; detaching destroys the engine before the
 * device.
 */
#include "SoundEngineModule.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "AudioDev.h"
#include "AudioDevManager.h"
#include "DravoToolkit.h"
#include "KwPlatformModules.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "RecordChannel.h"
#include "SoundEngine.h"
#include "SoundEngineModuleForTesting.h"
#include "SoundEngineResults.h"
#include "ZrLog.h"
#include "ZrMempool.h"

namespace {

std::atomic<SoundEngine*> g_engine{nullptr};
std::atomic<AudioDev*> g_device{nullptr};
std::atomic<HWND> g_notifyWindow{nullptr};
// Plain integers, not atomics: the attach fills them before it registers the callbacks, so a
// callback already finds them set.
int32_t g_isNT = 0;
int32_t g_isVista = 0;
// The registered descriptor points into this buffer, so it has to be static. Longer text is cut to
// 127 characters and a terminator.
char g_description[128] = {};

// What the library's version resource holds.
const SoundEngineVersionRecord kVersionRecord = {"Vantorel Audio Engine", "3, 2, 0, 422", "2010-04-22"};
// Identifies the library to the runtime; only its presence is required.
const uint32_t kModuleData[4] = {0x4F44554Eu, 3, 2, 422};

} // namespace

bool SoundEngine_ReadSystemVersion()
{
    return DravoReadSystemVersion(&g_isNT, &g_isVista);
}

namespace {

DravoEngineDescriptor Describe(HMODULE aModule)
{
    // Every pointer set here refers to a function, a literal or static data, so the pointers stay
    // valid after the local descriptor is gone.
    DravoEngineDescriptor descriptor{};
    descriptor.pfnGetEngine = GetISoundEngine;
    descriptor.pfnCreateSubTool = CreateAudioDevManager;
    descriptor.pfnNotify = SoundEngine_NotifyProc;
    descriptor.pszVersion = kSoundEngineVersion;
    descriptor.pszBuildDate = kSoundEngineBuildDate;
    descriptor.pszTitle = kSoundEngineName;
    descriptor.pszProduct = g_description;
    descriptor.pModuleRecord = kModuleData;
    descriptor.hModuleOrWindow = aModule;
    return descriptor;
}

} // namespace

void SoundEngine_ReportApiError(const char* aFile, int aLine, const char* aExpression)
{
    // The last error as an HRESULT: 0x8007xxxx above 0, else as it is.
    DWORD error = GetLastError();
    // For example, error 5 becomes 0x80070005, while 0 stays 0 and 0x80004005, negative as a
    // signed value, passes unchanged.
    DWORD code = static_cast<int32_t>(error) > 0 ? (0x80070000u | (error & 0xFFFFu)) : error;
    ZR_DBGLOG_WRITE_API_ERROR_IMPL(aFile, aLine, aExpression, code);
}

bool SoundEngine_Attach(HMODULE aModule)
{
    // Comes first because a failure here leaves nothing registered and nothing to undo.
    if (!SoundEngine_ReadSystemVersion())
        return false;
    SoundEngine_BuildDescription(aModule);
    DravoEngineDescriptor descriptor = Describe(aModule);
    RegisterEngine(&descriptor, static_cast<int32_t>(sizeof(descriptor)), DRAVO_ENGINE_AUDIO);
    // The field works both ways: it goes in as the module handle and is read back as the notify
    // window. A null or a handle that is no window makes the attach fail.
    HWND window = static_cast<HWND>(descriptor.hModuleOrWindow);
    g_notifyWindow.store(window);
    return window && IsWindow(window);
}

void SoundEngine_Detach()
{
    // The engine goes first, while the device can still be reached through its singleton.
    if (SoundEngine* engine = g_engine.load())
        engine->Destroy();
    // A zeroed descriptor under the same engine id holds no pointers into this library.
    DravoEngineDescriptor none{};
    RegisterEngine(&none, static_cast<int32_t>(sizeof(none)), DRAVO_ENGINE_AUDIO);
    // Taking the device out empties the singleton in one step, so nobody can fetch it while it is
    // being closed and a second taker gets null.
    if (AudioDev* device = SoundEngine_TakeDevice()) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine.Terminate: delete mixer");
        device->Close();
        delete device;
    }
    g_notifyWindow.store(nullptr);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "SoundEngine.Terminate");
}

void SoundEngine_BuildDescriptionFrom(const SoundEngineVersionRecord* aRecord,
                                      const SoundEngineVersionRecord& aDefaults)
{
    // The default product name ends in a space, so this format puts none between name and version;
    // the one below adds its own.
    if (!aRecord) {
        std::snprintf(g_description, sizeof(g_description), "%s%s Build Date: %s", aDefaults.productName,
                      aDefaults.fileVersion, aDefaults.buildDate);
        return;
    }
    std::string version = aRecord->fileVersion ? DravoDottedVersion(aRecord->fileVersion) : aDefaults.fileVersion;
    std::snprintf(g_description, sizeof(g_description), "%s %s Build Date: %s",
                  aRecord->productName ? aRecord->productName : aDefaults.productName, version.c_str(),
                  aRecord->buildDate ? aRecord->buildDate : aDefaults.buildDate);
}

bool SoundEngine_BuildDescription(HMODULE)
{
    // The library carries its version record in its own data, so every file of it has one.
    SoundEngine_BuildDescriptionFrom(&kVersionRecord);
    return true;
}

const char* SoundEngine_GetDescription()
{
    return g_description;
}

HWND SoundEngine_GetNotifyWindow()
{
    return g_notifyWindow.load();
}

int SoundEngine_IsVistaOrLater()
{
    return g_isVista;
}

int SoundEngine_IsNT()
{
    return g_isNT;
}

void SoundEngine_SetNotifyWindow(HWND aWindow)
{
    g_notifyWindow.store(aWindow);
}

void SoundEngine_SetNotifyWindowForTesting(HWND aWindow)
{
    g_notifyWindow.store(aWindow);
}

void SoundEngine_SetSystemFlagsForTesting(int aNT, int aVista)
{
    g_isNT = aNT;
    g_isVista = aVista;
}

SoundEngine* SoundEngine_GetInstance()
{
    return g_engine.load();
}

void SoundEngine_SetInstance(SoundEngine* aEngine)
{
    g_engine.store(aEngine);
}

AudioDev* SoundEngine_GetDevice()
{
    return g_device.load();
}

AudioDev* SoundEngine_TakeDevice()
{
    return g_device.exchange(nullptr);
}

bool SoundEngine_CreateInternalDevMgr()
{
    // The common case: every later request finds the device and returns at once.
    if (g_device.load())
        return true;
    AudioDev* device = new AudioDev();
    if (!device)
        return false;
    if (device->Init() != SE_OK) {
        device->Close();
        delete device;
        return false;
    }
    // Two threads can both get past the check at the top. Only the first exchange stores its
    // device; the other thread closes and deletes its own, yet returns true because a device is in
    // place. The device is published after Init, so no reader sees one that is half set up.
    AudioDev* expected = nullptr;
    if (!g_device.compare_exchange_strong(expected, device)) {
        device->Close();
        delete device;
    }
    return true;
}

void* GetISoundEngine()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "+------------------SoundEngine API: GetISoundEngine------------------+");
    if (!SoundEngine_CreateInternalDevMgr()) {
        SoundEngine_ReportApiError("soundEngineMgr", __LINE__, "SoundEngine_CreateInternalDevMgr");
        return nullptr;
    }
    // An engine that already exists is handed out again without another EngineAddRef; the
    // reference is counted only on creation.
    if (SoundEngine* engine = g_engine.load())
        return static_cast<ISoundEngine*>(engine);
    SoundEngine* engine = new SoundEngine();
    if (!engine)
        return nullptr;
    EngineAddRef(1, DRAVO_ENGINE_AUDIO);
    // The cast to the interface must come before the conversion to void*, since a base may lie at
    // another address inside the object. The receiver has to cast back to ISoundEngine*.
    return static_cast<ISoundEngine*>(engine);
}

void* CreateAudioDevManager(uint32_t)
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "+------------------SoundEngine API: CreateAudioDevManager------------------+");
    if (!SoundEngine_CreateInternalDevMgr()) {
        SoundEngine_ReportApiError("soundEngineMgr", __LINE__, "SoundEngine_CreateInternalDevMgr");
        return nullptr;
    }
    // Unlike the engine, a new manager is made on each call, with one EngineAddRef for each; the
    // tool id is ignored.
    AudioDevManager* manager = new AudioDevManager();
    if (!manager)
        return nullptr;
    EngineAddRef(1, DRAVO_ENGINE_AUDIO);
    return static_cast<IAudioDevManager*>(manager);
}

LRESULT SoundEngine_NotifyProc(UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    // Messages that arrive before the engine is initialized are dropped. The result is 0 in every
    // case.
    SoundEngine* engine = g_engine.load();
    if (!engine || !engine->IsInitialized())
        return 0;
    AudioDev* device = g_device.load();
    RecordChannel* record = engine->Record();
    AudioMixer* mixer = device ? device->Mixer() : nullptr;
    // While the microphone records, the mixer's changes are the gain control's own.
    if (mixer && !(record && record->IsCapturing())) {
        // A microphone volume has a floor of 5: wParam 3 sets 5 and 40 sets 40, while a value
        // equal to InputVolume() sets nothing.
        if (aMessage == SE_WM_MIXER_LINE_CHANGE)
            (void)mixer->OnMixerLineChanged(engine, aWParam, aLParam);
        else if (aMessage == SE_WM_MIXER_CONTROL_CHANGE)
            (void)mixer->OnMixerControlChanged(engine, aWParam, aLParam);
        else if (aMessage == SE_WM_MIC_VOLUME && static_cast<int>(aWParam) != engine->InputVolume())
            (void)mixer->SetInputVolume(static_cast<int>(aWParam) > 5 ? static_cast<int>(aWParam) : 5);
    }
    // The engine gets every message, after the mixer, even while recording or without a mixer.
    engine->OnNotify(aMessage, aWParam, aLParam);
    return 0;
}

void SoundEngine_ReportException(const char* aName, const SoundEngineFault& aFault)
{
    // The guard calls this outside its own try block, so an exception thrown while logging would
    // escape to the guarded caller. Addresses are logged by their low 32 bits.
    try {
        if (aFault.code == SoundEngineFault::kAccessViolation) {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           "%s catch the exception, code = EXCEPTION_ACCESS_VIOLATION, address = 0x%.8x, attempt to "
                           "%s data at 0x%.8x",
                           aName, static_cast<unsigned>(aFault.address), aFault.isWrite ? "WRITE" : "READ",
                           static_cast<unsigned>(aFault.dataAddress));
        } else {
            ZR_LOG_WRITE_A(ZrLogLevelError, "%s catch the exception, code = %d, address = 0x%.8x", aName, aFault.code,
                           static_cast<unsigned>(aFault.address));
        }
    } catch (...) {
    }
}

void SoundEngine_ReportExceptionLimited(const char* aName, const SoundEngineFault& aFault, int* aBudget)
{
    // The decrement comes before the test, so a budget of 3 gives two log lines and a budget of 1
    // gives none.
    if (--*aBudget >= 1)
        SoundEngine_ReportException(aName, aFault);
}
