/*
 * Stands in for the video engine and its views, so that tests can script results and read back
 * what was asked. Install() registers callbacks that lead to one shared instance: Hold() hands out
 * the engine and MakeView() a view, each taking a runtime reference that Destroy() or DropView()
 * gives back. Engine calls pass through Record(), which keeps a line and looks up the result by
 * the call's first word; views report through RecordView(). One mutex guards the records and the
 * views' fields, and it is released before the sink, the Blt hook or the runtime is called. Tests
 * start with Reset().
 */
#pragma once
// A recording video engine registered with the media runtime as engine type 1, with recording views: every call is
// kept as a line of text, results come from a table, and pictures can be handed to the sinks from any thread as
// the engine's decoding and capture threads would.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "DravoToolkit.h"
#include "KwPlatformModules.h"
#include "VideoView.h"
#include "ZrVideoEngine.h"

// The view keeps a reference to the engine, so the bodies that use the engine's members stand
// after its class.
class CAVVideoDouble;

// Created by MakeView() and deleted by its own Destroy(), so pointers from Views() are good only
// until then. Its fields are written under the owner's lock.
class CAVRecordingView final : public VideoView
{
public:
    explicit CAVRecordingView(CAVVideoDouble& aOwner) : m_owner(aOwner) {}

    BOOL Attach(HWND aWnd, int aWidth, int aHeight, int aMode, const ZrPixmap* aBackground) override;
    BOOL Detach() override;
    void Destroy() override;
    BOOL SetBackgroundColor(COLORREF) override { return TRUE; }
    void SetDisplayMode(int aMode) override;
    BOOL SetFullScreen(BOOL aOn) override;
    BOOL ResizeBuffer(int aWidth, int aHeight, const ZrPixmap*) override;
    void Blt(const ZrPixmap* aPicture) override;
    void StretchBlt(const ZrPixmap*) override {}
    BOOL SetTextAttributes(const VDTextAttributes* aItems) override;
    BOOL SetBannerProperty(const tagBannerProperty*) override { return TRUE; }
    ZrPixmap* GetDisplayImage() override;

    // Null again after Detach(), while size, mode and background keep their last values.
    HWND m_hWnd = nullptr;
    int m_nMode = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    // Counts finished pictures: it goes up after the hook has returned.
    int m_nBlts = 0;
    // Only the pointer passed to Attach() is kept; the view does not own or copy the picture.
    const ZrPixmap* m_pBackground = nullptr;
    // The texts of the last overlay, each with whether it shows.
    std::vector<std::pair<std::string, BOOL>> m_texts;

private:
    CAVVideoDouble& m_owner;
};

// Channel ids tell the two kinds apart: capture channels lie below kVideoCaptureChannelCount, play
// channels start at it. Start() relies on this split.
class CAVVideoDouble final : public ZrVideoEngine
{
public:
    static CAVVideoDouble& Instance()
    {
        static CAVVideoDouble engine;
        return engine;
    }

    // Registers once per process, as the engine library's attach would.
    static void Install()
    {
        // The initialiser of a local static runs once even when several threads arrive together,
        // so repeated calls register nothing further.
        static bool installed = [] {
            // Static, so that the pointer put in the descriptor outlives the lambda.
            static const char record[] = "DravoVideo.dll";
            DravoEngineDescriptor d{};
            // Lambdas without captures turn into plain function pointers, which is why they reach
            // the object through Instance().
            d.pfnGetEngine = [] { return Instance().Hold(); };
            d.pfnCreateSubTool = [](uint32_t aTool) -> void* { return Instance().MakeView(aTool); };
            d.pfnNotify = [](UINT, WPARAM, LPARAM) -> LRESULT { return 0; };
            d.pszVersion = "1.0.0.1";
            d.pszBuildDate = "Dec 28 2026";
            d.pszTitle = "DravoVideo";
            d.pszProduct = "Recording video engine";
            d.pModuleRecord = record;
            // The handle of whichever module this code was linked into, found from the address of
            // one of its functions.
            d.hModuleOrWindow = KwPlatformModuleFromAddress(reinterpret_cast<const void*>(&CAVVideoDouble::Install));
            RegisterEngine(&d, sizeof(d), DRAVO_ENGINE_VIDEO);
            return true;
        }();
        (void)installed;
    }

    // Gives the next test a known start. m_views, m_properties, m_bQuiet and m_bltHook are not
    // touched, and m_references goes to 0 without any EngineAddRef(), so engines should have been
    // given back before.
    void Reset(std::vector<std::string> aDevices = {})
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_devices = std::move(aDevices);
        m_calls.clear();
        m_results.clear();
        m_captures.clear();
        m_plays.clear();
        m_received.clear();
        // Starting the ids over makes them predictable: the first play channel after a reset is
        // kVideoCaptureChannelCount.
        m_nextPlay = kVideoCaptureChannelCount;
        m_references = 0;
        m_pDisplayImage = nullptr;
        m_pSink = nullptr;
        m_bNoEngine = false;
    }
    // aCall is the bare method name. SetResult("Start", 5) makes "Start 3" return 5 and leaves
    // "StartPreview 3" at 0; a key containing a space would never match.
    void SetResult(const std::string& aCall, int aResult)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_results[aCall] = aResult;
    }
    // Quiet: packets and view calls are not kept (benchmarks and fuzz targets run long).
    // The picture every view holds on the screen (none by default).
    void SetDisplayImage(ZrPixmap* aPicture)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_pDisplayImage = aPicture;
    }
    ZrPixmap* DisplayImage()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_pDisplayImage;
    }
    void SetQuiet(bool aQuiet)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Only RecordView() and ReceiveData() look at this flag; calls that go through Record()
        // are still kept.
        m_bQuiet = aQuiet;
    }
    // Drops the history only. Channels, scripted results and references stay, so a test can clear
    // between two steps.
    void ClearRecords()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_calls.clear();
        m_received.clear();
    }
    void SetNoEngine(bool aNone)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bNoEngine = aNone;
    }
    std::vector<std::string> Calls()
    {
        // Handed out as a copy, so the caller can walk it while other threads go on recording.
        std::lock_guard<std::mutex> guard(m_lock);
        return m_calls;
    }
    // The calls that begin with aPrefix.
    std::vector<std::string> Calls(const std::string& aPrefix)
    {
        std::vector<std::string> out;
        // Works on the copy from Calls(), so the lock is not held here. A trailing space in the
        // prefix matters: "Start " leaves out "StartPreview 0".
        for (const std::string& call : Calls()) {
            if (call.compare(0, aPrefix.size(), aPrefix) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }
    std::vector<std::string> Received()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_received;
    }
    std::set<int> PlayChannels()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_plays;
    }
    std::vector<CAVRecordingView*> Views()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_views;
    }
    int References()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_references;
    }
    ZrVideoEngineSink* Sink()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_pSink;
    }
    // One decoded picture of a play channel, as the decoding thread hands it; false once the channel is stopped.
    bool Decode(int aChannel, ZrPixmap* aPicture)
    {
        // The sink is fetched under the lock but called after its release, because it may call
        // back into the engine, for instance Stop(), which takes the same mutex.
        ZrVideoEngineSink* sink = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // A play id is in m_plays only after a successful Start() and until Stop() or
            // DeleteChannel().
            if (m_plays.count(aChannel) == 0 || m_pSink == nullptr) {
                return false;
            }
            sink = m_pSink;
        }
        sink->OnSendPicForLocalDisplay(aChannel, aPicture, 0.0f, 0);
        return true;
    }

    // ZrVideoEngine
    int Initialize(ZrVideoEngineSink* aSink) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Stored before the result is looked up, so a scripted error still leaves the sink set.
        m_pSink = aSink;
        return Record("Initialize");
    }
    // Returns the references left, not a scripted result. After two holds the first call returns 1
    // and keeps the sink; the second returns 0 and clears the sink and the channels.
    int Destroy() override
    {
        int left = 0;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_calls.push_back("Destroy");
            left = --m_references;
            if (left == 0) {
                m_pSink = nullptr;
                m_plays.clear();
                m_captures.clear();
            }
        }
        EngineAddRef(-1, DRAVO_ENGINE_VIDEO);
        return left;
    }
    int SetEngineApplyMode(uint8_t aMode) override { return Locked("SetEngineApplyMode " + std::to_string(aMode)); }
    int SetSessionModePLC(uint8_t aOn) override { return Locked("SetSessionModePLC " + std::to_string(aOn)); }
    int SetH264CompatibilityFlag(int aChannel, uint8_t aOn) override
    {
        return Locked("SetH264CompatibilityFlag " + std::to_string(aChannel) + " " + std::to_string(aOn));
    }
    // A scripted error goes to aCode and the return value is -1; no id is used up, so the next
    // success gets the number this call would have had.
    int CreatePlayChannel(int* aCode) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        *aCode = Record("CreatePlayChannel");
        if (*aCode != 0) {
            return -1;
        }
        return m_nextPlay++;
    }
    int CreateCaptureChannel(int* aChannel, uint32_t aSsrc) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int rv = Record("CreateCaptureChannel " + std::to_string(aSsrc));
        if (rv != 0) {
            return rv;
        }
        for (int id = 0; id < kVideoCaptureChannelCount; ++id) {
            // The insert succeeds only for an id not yet taken, so the lowest free one is given:
            // with 0 in use, 1. When none is left, or on a scripted error, aChannel is not
            // written.
            if (m_captures.insert(id).second) {
                *aChannel = id;
                return 0;
            }
        }
        return VE_INVALID_CHANNEL;
    }
    int SetCaptureDataSink(int aChannel, ZrCaptureDataSink* aSink) override
    {
        // Records only whether a sink was passed, since a pointer's value would differ from run to
        // run.
        return Locked("SetCaptureDataSink " + std::to_string(aChannel) + " " + (aSink != nullptr ? "1" : "0"));
    }
    int DeleteChannel(int aChannel) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Ends Decode() for this channel even if Stop() was never called; for a capture id the
        // erase does nothing.
        m_plays.erase(aChannel);
        return Record("DeleteChannel " + std::to_string(aChannel));
    }
    int SetCaptureParameter(int aChannel, uint32_t aSsrc, VIDEO_PARAMETER_SETTING* p) override
    {
        // The line reads channel, SSRC, codec, size, frame rate, bit rate, VBR, as in
        // "SetCaptureParameter 0 7 1 640x360 15 300 0". p is read without a check and must not be
        // null.
        return Locked("SetCaptureParameter " + std::to_string(aChannel) + " " + std::to_string(aSsrc) + " " +
                      std::to_string(p->codec) + " " + std::to_string(p->width) + "x" + std::to_string(p->height) +
                      " " + std::to_string(p->fps) + " " + std::to_string(p->bitrate) + " " + std::to_string(p->IsVBR));
    }
    int StartPreview(int aChannel) override { return Locked("StartPreview " + std::to_string(aChannel)); }
    int Start(int aChannel) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        int rv = Record("Start " + std::to_string(aChannel));
        // A start scripted to fail is recorded but leaves the channel out, so Decode() keeps
        // returning false for it.
        if (rv == 0 && aChannel >= kVideoCaptureChannelCount) {
            m_plays.insert(aChannel);
        }
        return rv;
    }
    int Stop(int aChannel, int aShutdown) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Taken out whatever result is scripted for Stop.
        m_plays.erase(aChannel);
        return Record("Stop " + std::to_string(aChannel) + " " + std::to_string(aShutdown));
    }
    int IsCapturePropertySupported(int) override { return 1; }
    int GetCapturePropertyInfo(int, int*, int*, int*, int*) override { return 0; }
    int GetCapturePropertyInt(int aChannel, int aProperty, int* aValue) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // A property absent from m_properties reads as 0 and is no error; the return value comes
        // from the result table alone.
        auto it = m_properties.find(aProperty);
        *aValue = it != m_properties.end() ? it->second : 0;
        return Record("GetCapturePropertyInt " + std::to_string(aChannel) + " " + std::to_string(aProperty));
    }
    int SetCaptureProperty(int aChannel, int aProperty, int aValue, int aEnable) override
    {
        return Locked("SetCaptureProperty " + std::to_string(aChannel) + " " + std::to_string(aProperty) + " " +
                      std::to_string(aValue) + " " + std::to_string(aEnable));
    }
    int GetNumberOfDeviceSupportedCaps(int) override { return 0; }
    int GetDeviceSupportedCaps(int, int, int*, int*) override { return 0; }
    int GetCatureDeviceCount() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return static_cast<int>(m_devices.size());
    }
    const char* GetDeviceName(int aDevice) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // With two devices, 0 and 1 give names while -1 and 2 give null. The pointer returned
        // belongs to m_devices and holds until Reset() replaces the list.
        if (aDevice < 0 || static_cast<size_t>(aDevice) >= m_devices.size()) {
            return nullptr;
        }
        return m_devices[static_cast<size_t>(aDevice)].c_str();
    }
    int SetCaptureDevice(int aChannel, int aDevice) override
    {
        return Locked("SetCaptureDevice " + std::to_string(aChannel) + " " + std::to_string(aDevice));
    }
    int SwitchCamera(int aChannel, int aDevice) override
    {
        return Locked("SwitchCamera " + std::to_string(aChannel) + " " + std::to_string(aDevice));
    }
    int ReceiveData(int aChannel, const uint8_t* aData, int aLength) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_bQuiet) {
            return Result("ReceiveData");
        }
        // The length is passed along, so zero bytes inside a packet are kept; the bytes follow the
        // channel number and a space.
        m_received.push_back(std::to_string(aChannel) + " " +
                             std::string(reinterpret_cast<const char*>(aData), static_cast<size_t>(aLength)));
        return Result("ReceiveData");
    }
    int SetSenderTransportType(int aChannel, int aType) override
    {
        return Locked("SetSenderTransportType " + std::to_string(aChannel) + " " + std::to_string(aType));
    }
    VIDEO_PARAMETER_SETTING* GetCaptureParameter(int) override { return nullptr; }
    int UpdateEncoderParameter(int, VIDEO_PARAMETER_SETTING*, int, int) override { return 0; }
    VIDEO_NETWORK_STATUS* GetNetworkStatus(int) override { return nullptr; }
    int SetPlayChannelNeedKeyFrame(int) override { return 0; }
    int GetRefCount() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_references;
    }
    int SetStretchQuality(int) override { return 0; }
    BOOL IsDriverSupportedDialog(HWND, int, int) override { return FALSE; }
    int DisplayDriverDialog(HWND, int, int) override { return 0; }

    // Takes the lock itself, so a view must have let go of it before calling.
    void RecordView(const std::string& aCall)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_bQuiet) {
            return;
        }
        m_calls.push_back(aCall);
        m_changed.notify_all();
    }
    // Whether aCall was made, waiting for it up to aRealMs (a bound against a hang only).
    bool WaitForCall(const std::string& aCall, int aRealMs)
    {
        // A unique_lock, because the wait has to release the mutex for others to record. The
        // condition is tested before waiting, so a call already made returns at once. The whole
        // line must match, for example "Detach".
        std::unique_lock<std::mutex> guard(m_lock);
        return m_changed.wait_for(guard, std::chrono::milliseconds(aRealMs),
                                  [&] { return std::find(m_calls.begin(), m_calls.end(), aCall) != m_calls.end(); });
    }
    // Runs inside every view's Blt before the view counts the picture, outside the engine's lock.
    void SetBltHook(std::function<void()> aHook)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_bltHook = std::move(aHook);
    }
    // Returns a copy, so the hook can run without the lock and stays alive even if it is replaced
    // meanwhile.
    std::function<void()> BltHook()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_bltHook;
    }
    // Called while the view is still alive: its pointer leaves m_views first, then the runtime
    // reference from MakeView() is given back outside the lock.
    void DropView(CAVRecordingView* aView)
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_calls.push_back("Destroy view");
            m_changed.notify_all();
            m_views.erase(std::remove(m_views.begin(), m_views.end(), aView), m_views.end());
        }
        EngineAddRef(-1, DRAVO_ENGINE_VIDEO);
    }
    // Lent to the views, so that one mutex covers their fields and the engine's records.
    std::mutex& Lock() { return m_lock; }

    // Values by property number, the same for every channel.
    std::map<int, int> m_properties;

private:
    CAVVideoDouble() = default;

    void* Hold()
    {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            // With no engine to give, neither count is raised, so there is nothing to hand back
            // later.
            if (m_bNoEngine) {
                return nullptr;
            }
            ++m_references;
        }
        EngineAddRef(1, DRAVO_ENGINE_VIDEO);
        // Cast to the interface before it becomes a void pointer, because the receiver sees only
        // an address and no longer knows the class behind it.
        return static_cast<ZrVideoEngine*>(this);
    }
    void* MakeView(uint32_t aTool)
    {
        if (aTool != DRAVO_TOOL_VIDEO_VIEW) {
            return nullptr;
        }
        auto* view = new CAVRecordingView(*this);
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_views.push_back(view);
        }
        EngineAddRef(1, DRAVO_ENGINE_VIDEO);
        return static_cast<VideoView*>(view);
    }
    // The caller holds m_lock. "Start 3" is looked up as "Start"; a call without a space is taken
    // whole, and a name not in the table gives 0.
    int Result(const std::string& aCall)
    {
        const std::string name = aCall.substr(0, aCall.find(' '));
        auto it = m_results.find(name);
        return it != m_results.end() ? it->second : 0;
    }
    // For methods that already hold m_lock, often because they change channel state in the same
    // step.
    int Record(const std::string& aCall)
    {
        m_calls.push_back(aCall);
        return Result(aCall);
    }
    // For methods that do nothing but record. Calling it with m_lock held would deadlock, as
    // std::mutex is not recursive.
    int Locked(const std::string& aCall)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return Record(aCall);
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::function<void()> m_bltHook;
    std::vector<std::string> m_devices;
    std::vector<std::string> m_calls;
    std::vector<std::string> m_received;
    std::map<std::string, int> m_results;
    std::set<int> m_captures;
    std::set<int> m_plays;
    // Not owned: each view deletes itself in Destroy().
    std::vector<CAVRecordingView*> m_views;
    // Only counts up, so the id of a deleted play channel does not come back before Reset().
    int m_nextPlay = kVideoCaptureChannelCount;
    int m_references = 0;
    // Null before Initialize() and again after the last Destroy(); not owned.
    ZrVideoEngineSink* m_pSink = nullptr;
    bool m_bNoEngine = false;
    bool m_bQuiet = false;
    ZrPixmap* m_pDisplayImage = nullptr;
};

inline BOOL CAVRecordingView::SetTextAttributes(const VDTextAttributes* aItems)
{
    std::lock_guard<std::mutex> guard(m_owner.Lock());
    // Each call replaces the last overlay, so an empty list leaves m_texts empty.
    m_texts.clear();
    for (const VDTextAttribute& item : *aItems) {
        // A null text is stored as an empty string, since a std::string cannot be built from a
        // null pointer.
        m_texts.emplace_back(item.strText != nullptr ? item.strText : "", item.bVisible);
    }
    return TRUE;
}

inline ZrPixmap* CAVRecordingView::GetDisplayImage()
{
    return m_owner.DisplayImage();
}

inline BOOL CAVRecordingView::Attach(HWND aWnd, int aWidth, int aHeight, int aMode, const ZrPixmap* aBackground)
{
    {
        std::lock_guard<std::mutex> guard(m_owner.Lock());
        m_hWnd = aWnd;
        m_nWidth = aWidth;
        m_nHeight = aHeight;
        m_nMode = aMode;
        m_pBackground = aBackground;
    }
    // The inner block has ended and released the lock by now; RecordView() takes the same mutex
    // and would otherwise deadlock.
    m_owner.RecordView("Attach " + std::to_string(aWidth) + "x" + std::to_string(aHeight) + " " +
                       std::to_string(aMode));
    return TRUE;
}

inline BOOL CAVRecordingView::Detach()
{
    {
        std::lock_guard<std::mutex> guard(m_owner.Lock());
        m_hWnd = nullptr;
    }
    m_owner.RecordView("Detach");
    return TRUE;
}

inline void CAVRecordingView::Destroy()
{
    // Must come before the delete, while the pointer still stands in the engine's list. Nobody may
    // use the view afterwards.
    m_owner.DropView(this);
    delete this;
}

inline void CAVRecordingView::SetDisplayMode(int aMode)
{
    {
        std::lock_guard<std::mutex> guard(m_owner.Lock());
        m_nMode = aMode;
    }
    m_owner.RecordView("SetDisplayMode " + std::to_string(aMode));
}

inline BOOL CAVRecordingView::SetFullScreen(BOOL aOn)
{
    m_owner.RecordView("SetFullScreen " + std::to_string(aOn));
    return TRUE;
}

inline BOOL CAVRecordingView::ResizeBuffer(int aWidth, int aHeight, const ZrPixmap*)
{
    {
        std::lock_guard<std::mutex> guard(m_owner.Lock());
        m_nWidth = aWidth;
        m_nHeight = aHeight;
    }
    m_owner.RecordView("ResizeBuffer " + std::to_string(aWidth) + "x" + std::to_string(aHeight));
    return TRUE;
}

inline void CAVRecordingView::Blt(const ZrPixmap*)
{
    // An unset hook tests false and is skipped. It runs unlocked, so a test can block here or call
    // the engine while m_nBlts still shows the old count.
    if (std::function<void()> hook = m_owner.BltHook()) {
        hook();
    }
    std::lock_guard<std::mutex> guard(m_owner.Lock());
    ++m_nBlts;
}
