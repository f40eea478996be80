// A recording video engine for the settings wizard's tests, registered with the media runtime from its attach as
// the runtime's own engines do: one reference-counted engine, views made on request, every call kept as text.
#include "WizardFakeVideo.h"

#include <string>

#include "DravoToolkit.h"
#include "KwPlatformModules.h"
#include "VideoView.h"

// Plays the part of a video engine and keeps what it was asked to do. Loading the library
// registers its callbacks with the media runtime, which then obtains the one shared engine and any
// number of views through them. Engine and views write to a single state object, which a test
// reads and adjusts through the exported function. Each engine reference and each view adds one to
// the runtime's count when handed out and takes it back in its Destroy. Calls may come from
// several threads, so counters change under the state's lock, which is released before the runtime
// is called.
#define WIZARD_FAKE_EXPORT __attribute__((visibility("default")))

namespace {

// Belongs to the library and not to an engine, so calls and counters can still be read after the
// last engine and view have deleted themselves.
CWizardFakeVideoState g_State;

// Builds the exact texts that tests compare: "SwitchCamera" with 0 and 1 gives "SwitchCamera 0 1".
// A changed separator or order of values breaks those comparisons.
std::string Join(const char* aName, std::initializer_list<long> aValues)
{
    std::string text = aName;
    for (long v : aValues) {
        text += " " + std::to_string(v);
    }
    return text;
}

// Created on the heap by CreateSubToolCallback and deleted by its own Destroy, after which the
// pointer must not be used.
class CFakeView final : public VideoView
{
public:
    BOOL Attach(HWND, int aWidth, int aHeight, int aMode, const ZrPixmap*) override
    {
        g_State.Record(Join("Attach", {aWidth, aHeight, aMode}));
        return TRUE;
    }
    BOOL Detach() override
    {
        g_State.Record("Detach");
        return TRUE;
    }
    void Destroy() override
    {
        g_State.Record("Destroy view");
        {
            std::lock_guard<std::mutex> guard(g_State.m_Lock);
            --g_State.m_nViews;
        }
        // Gives back the count that CreateSubToolCallback took for this view.
        EngineAddRef(-1, DRAVO_ENGINE_VIDEO);
        delete this;
    }
    BOOL SetBackgroundColor(COLORREF) override { return TRUE; }
    void SetDisplayMode(int) override {}
    BOOL SetFullScreen(BOOL) override { return TRUE; }
    BOOL ResizeBuffer(int aWidth, int aHeight, const ZrPixmap*) override
    {
        // std::mutex cannot be locked twice by one thread, so nothing that takes m_Lock may be
        // called while the guard lives; the text is added to the list directly, in one step with
        // the counter.
        std::lock_guard<std::mutex> guard(g_State.m_Lock);
        ++g_State.m_nResizes;
        g_State.m_Calls.push_back(Join("ResizeBuffer", {aWidth, aHeight}));
        return TRUE;
    }
    void Blt(const ZrPixmap*) override
    {
        std::lock_guard<std::mutex> guard(g_State.m_Lock);
        // Pictures are only counted, not written as text, so that they do not fill the call lists
        // a test compares.
        ++g_State.m_nBlts;
    }
    void StretchBlt(const ZrPixmap*) override {}
    BOOL SetTextAttributes(const VDTextAttributes*) override { return TRUE; }
    BOOL SetBannerProperty(const tagBannerProperty*) override { return TRUE; }
    ZrPixmap* GetDisplayImage() override { return nullptr; }
};

class CFakeEngine final : public ZrVideoEngine
{
public:
    int Initialize(ZrVideoEngineSink*) override { return 0; }
    // Drops one reference and answers how many are left: with two users the first call gives 1 and
    // the second gives 0 and deletes the engine. The number is copied into a local under the lock,
    // which is what allows it to be returned after delete this.
    int Destroy() override
    {
        int left = 0;
        {
            std::lock_guard<std::mutex> guard(g_State.m_Lock);
            g_State.m_Calls.push_back("Destroy");
            left = --g_State.m_nReferences;
        }
        EngineAddRef(-1, DRAVO_ENGINE_VIDEO);
        if (left == 0) {
            // Cleared so that the next request makes a fresh engine and does not return the
            // deleted one.
            s_pEngine = nullptr;
            delete this;
        }
        return left;
    }
    int SetEngineApplyMode(uint8_t) override { return 0; }
    int SetSessionModePLC(uint8_t) override { return 0; }
    int SetH264CompatibilityFlag(int, uint8_t) override { return 0; }
    int CreatePlayChannel(int*) override { return -1; }
    // The channel is 0 whatever happens, and the call is recorded even when m_nCaptureResult makes
    // it report a failure.
    int CreateCaptureChannel(int* aChannel, uint32_t aSsrc) override
    {
        g_State.Record(Join("CreateCaptureChannel", {static_cast<long>(aSsrc)}));
        *aChannel = 0;
        std::lock_guard<std::mutex> guard(g_State.m_Lock);
        return g_State.m_nCaptureResult;
    }
    int SetCaptureDataSink(int aChannel, ZrCaptureDataSink* aSink) override
    {
        std::lock_guard<std::mutex> guard(g_State.m_Lock);
        // One sink is kept for all channels and the last call wins; null removes it. It is
        // borrowed, so its owner has to take it off before going away. The text ends in 1 for a
        // sink and 0 for null.
        g_State.m_pSink = aSink;
        g_State.m_Calls.push_back(Join("SetCaptureDataSink", {aChannel, aSink != nullptr ? 1 : 0}));
        return 0;
    }
    int DeleteChannel(int) override { return 0; }
    // Records codec, width, height, rate, bitrate and the VBR flag in that order after the
    // channel; the second argument is left out. The parameters are read at once, so the pointer
    // must not be null.
    int SetCaptureParameter(int aChannel, uint32_t, VIDEO_PARAMETER_SETTING* aParameters) override
    {
        g_State.Record(
            Join("SetCaptureParameter", {aChannel, aParameters->codec, aParameters->width, aParameters->height,
                                         aParameters->fps, aParameters->bitrate, aParameters->IsVBR}));
        return 0;
    }
    int StartPreview(int aChannel) override
    {
        g_State.Record(Join("StartPreview", {aChannel}));
        return 0;
    }
    int Start(int) override { return 0; }
    int Stop(int aChannel, int aShutdown) override
    {
        g_State.Record(Join("Stop", {aChannel, aShutdown}));
        return 0;
    }
    int IsCapturePropertySupported(int) override { return 1; }
    // Answers 0 without writing to the outputs, as does the next method, so a caller keeps the
    // values it put there before.
    int GetCapturePropertyInfo(int, int*, int*, int*, int*) override { return 0; }
    int GetCapturePropertyInt(int, int, int*) override { return 0; }
    int SetCaptureProperty(int aChannel, int aProperty, int aValue, int aEnable) override
    {
        g_State.Record(Join("SetCaptureProperty", {aChannel, aProperty, aValue, aEnable}));
        return 0;
    }
    int GetNumberOfDeviceSupportedCaps(int) override { return 0; }
    int GetDeviceSupportedCaps(int, int, int*, int*) override { return 0; }
    int GetCatureDeviceCount() override
    {
        std::lock_guard<std::mutex> guard(g_State.m_Lock);
        return static_cast<int>(g_State.m_Cameras.size());
    }
    // With two cameras 0 and 1 give names, while -1 and 2 give null. The text belongs to the
    // state's camera list and is valid only until that list changes.
    const char* GetDeviceName(int aDevice) override
    {
        std::lock_guard<std::mutex> guard(g_State.m_Lock);
        if (aDevice < 0 || static_cast<size_t>(aDevice) >= g_State.m_Cameras.size()) {
            return nullptr;
        }
        return g_State.m_Cameras[static_cast<size_t>(aDevice)].c_str();
    }
    int SetCaptureDevice(int, int) override { return 0; }
    int SwitchCamera(int aChannel, int aDevice) override
    {
        g_State.Record(Join("SwitchCamera", {aChannel, aDevice}));
        return 0;
    }
    int ReceiveData(int, const uint8_t*, int) override { return 0; }
    int SetSenderTransportType(int, int) override { return 0; }
    // Hands out the state's own object and not a copy: what a caller changes in it is there for
    // the next caller and for the test.
    VIDEO_PARAMETER_SETTING* GetCaptureParameter(int) override { return &g_State.m_Parameters; }
    int UpdateEncoderParameter(int aChannel, VIDEO_PARAMETER_SETTING* aParameters, int, int) override
    {
        g_State.Record(
            Join("UpdateEncoderParameter", {aChannel, aParameters->codec, aParameters->width, aParameters->height,
                                            aParameters->fps, aParameters->bitrate, aParameters->IsVBR}));
        return 0;
    }
    VIDEO_NETWORK_STATUS* GetNetworkStatus(int) override { return nullptr; }
    int SetPlayChannelNeedKeyFrame(int) override { return 0; }
    int GetRefCount() override
    {
        std::lock_guard<std::mutex> guard(g_State.m_Lock);
        return g_State.m_nReferences;
    }
    int SetStretchQuality(int) override { return 0; }
    BOOL IsDriverSupportedDialog(HWND, int aType, int aDevice) override
    {
        g_State.Record(Join("IsDriverSupportedDialog", {aType, aDevice}));
        // Only dialog type 1 is reported as supported, so a test can see both answers.
        return aType == 1;
    }
    int DisplayDriverDialog(HWND, int aType, int aDevice) override
    {
        g_State.Record(Join("DisplayDriverDialog", {aType, aDevice}));
        return 0;
    }

    static CFakeEngine* s_pEngine;
};

CFakeEngine* CFakeEngine::s_pEngine = nullptr;

// Makes the engine at the first request and hands the same one to later callers, each of whom owes
// one Destroy.
void* GetEngineCallback()
{
    {
        std::lock_guard<std::mutex> guard(g_State.m_Lock);
        // Refuses before anything is counted, so a caller that gets null has no reference to give
        // back.
        if (g_State.m_bNoEngine) {
            return nullptr;
        }
        if (CFakeEngine::s_pEngine == nullptr) {
            CFakeEngine::s_pEngine = new CFakeEngine;
        }
        ++g_State.m_nReferences;
    }
    EngineAddRef(1, DRAVO_ENGINE_VIDEO);
    // The receiver turns the void* back into a ZrVideoEngine pointer, so it must be converted to
    // exactly that base here.
    return static_cast<ZrVideoEngine*>(CFakeEngine::s_pEngine);
}

// Makes a new view for every request and counts it; another tool id, or m_bNoView, gives null and
// leaves all counts alone.
void* CreateSubToolCallback(uint32_t aToolId)
{
    {
        std::lock_guard<std::mutex> guard(g_State.m_Lock);
        if (aToolId != DRAVO_TOOL_VIDEO_VIEW || g_State.m_bNoView) {
            return nullptr;
        }
        ++g_State.m_nViews;
    }
    EngineAddRef(1, DRAVO_ENGINE_VIDEO);
    return static_cast<VideoView*>(new CFakeView);
}

LRESULT NotifyCallback(UINT, WPARAM, LPARAM)
{
    return 0;
}

const char kRecord[] = "DravoVideo.dll";

// Runs while the library is being loaded, so the engine is registered before a caller can look up
// the exported function.
__attribute__((constructor)) void FakeVideoAttach()
{
    // Zeroed first, so that fields not set below are null or 0.
    DravoEngineDescriptor d{};
    d.pfnGetEngine = GetEngineCallback;
    d.pfnCreateSubTool = CreateSubToolCallback;
    d.pfnNotify = NotifyCallback;
    d.pszVersion = "1.0.0.1";
    d.pszBuildDate = "Dec 28 2026";
    d.pszTitle = "DravoVideo";
    d.pszProduct = "Recording video engine";
    d.pModuleRecord = kRecord;
    // The address of this very function lies inside the library and so identifies the module that
    // holds the engine.
    d.hModuleOrWindow = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&FakeVideoAttach));
    RegisterEngine(&d, sizeof(d), DRAVO_ENGINE_VIDEO);
}

} // namespace

// extern "C" keeps the name unmangled, so that it can be looked up by its plain text. The object
// stays the library's: callers must not delete it or use it after unloading.
extern "C" WIZARD_FAKE_EXPORT CWizardFakeVideoState* WizardFakeVideoState()
{
    return &g_State;
}
