// The capture driver's graph: build, run, stop, tear down, and the lock that defers them.
#include <cstring>

#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"
#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"
#include "VDCaptureDriverDS.h"
#include "VideoEngineModule.h"
#include "ZrLog.h"
#include "ZrMempool.h"
#include "ZrPixmapAccess.h"

namespace {

// Graph state waits: 1000 ms each, at most 30.
constexpr DWORD kStateWaitMs = 1000;
constexpr int kStateWaits = 30;

} // namespace

void VDCaptureDriverDS::Shutdown()
{
    TearDownGraph();
    m_inited = false;
}

void VDCaptureDriverDS::SetCallback(VDCaptureSink* aSink)
{
    m_captureSink = aSink;
    m_videoCallback.SetSink(aSink);
}

void VDCaptureDriverDS::LockUpdate()
{
    ++m_lockCount;
    m_rebuildPending = true;
}

void VDCaptureDriverDS::UnlockUpdate()
{
    if (m_lockCount <= 0 || --m_lockCount > 0) {
        return;
    }
    if (m_rebuildPending) {
        Restart();
    } else if (m_startPending) {
        StartGraph();
    }
    m_rebuildPending = false;
    m_startPending = false;
}

void VDCaptureDriverDS::SetDisplayMode(int aMode)
{
    if (aMode == m_displayMode) {
        return;
    }
    m_displayMode = aMode;
    if (aMode == 0) {
        TearDownGraph();
    } else {
        Restart();
    }
}

void VDCaptureDriverDS::SetFramePeriod(int aPeriod)
{
    if (aPeriod <= 0) {
        return;
    }
    const int fps = 10000000 / aPeriod;
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "DShow::SetFramePeriod: enter, set fps:%d", fps);
    StopGraph();
    const bool dv = m_device->CurrentFormat().m_pixel == KwCameraPixel::Dv;
    m_videoCallback.SetTargetFps(dv ? 10000000 / GetFramePeriod() : fps);
    if (dv && m_isDv) {
        // A slow consumer takes every second camcorder frame from the splitter.
        if (m_dvSplitter == nullptr) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "DShow::SetFramePeriod: QI IDVSplitter failed.");
        } else {
            m_dvSplitter->DiscardAlternateVideoFrames(fps <= 14);
        }
    } else if (!dv) {
        KwCameraFormat format = m_device->CurrentFormat();
        format.m_framePeriod = aPeriod;
        if (FAILED(m_device->SetFormat(format))) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "DShow::SetFramePeriod: set cap config frame period  failed.");
        }
    }
    UpdateSourcesAndFormat();
    PostMessageA(VideoEngine_GetNotifyWindow(), kVideoMsgCaptureFps,
                 static_cast<WPARAM>(m_channelIndex * 256 + 10000000 / GetFramePeriod()), 0);
    StartGraph();
}

bool VDCaptureDriverDS::Build()
{
    if (m_graphBuilt) {
        return false;
    }
    m_graphBuilt = true;
    const bool built = BuildGraph();
    return built;
}

bool VDCaptureDriverDS::BuildGraph()
{
    static const char* const kSteps[] = {
        "create sample video grabber",         "add sample grabber",         "find sample grabber if",
        "switch sample grabber to continuous", "SetBufferSamples False",     "set video sample grabber format",
        "find sample grabber input",           "find sample grabber output", "connect capture -> grabber."};
    for (const char* step : kSteps) {
        if (m_isDv && std::strcmp(step, "connect capture -> grabber.") == 0) {
            step = "connect dv capture -> grabber.";
        }
        const HRESULT hr = Step(step);
        if (FAILED(hr)) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "DShowFailed while BuildGraph: %s: [%08lx]", step,
                           static_cast<unsigned long>(hr));
            return false;
        }
    }
    VDFormatBuffer format;
    if (GetVideoFormat(&format)) {
        const BITMAPINFOHEADER& header = *format.header;
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "BuildGraph: get format fps: %lld, bitrate: %u this=0x%p",
                       static_cast<long long>(GetFramePeriod()),
                       static_cast<unsigned>(double(header.biSizeImage) * 8 * 1e7 / GetFramePeriod() + 0.5),
                       static_cast<void*>(this));
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "BuildGraph: get format, %dx%d-%u this=0x%p", static_cast<int>(header.biWidth),
                       static_cast<int>(header.biHeight), static_cast<unsigned>(header.biCompression),
                       static_cast<void*>(this));
        int variant = 0;
        if (ZrPixmap_GetFormatFromBitmapInfo(&header, &variant) != 0) {
            ComputeLayout(header);
            m_currentFormat.assign(reinterpret_cast<const uint8_t*>(format.header),
                                   reinterpret_cast<const uint8_t*>(format.header) + format.length);
            if (m_captureSink != nullptr) {
                VDCaptureFormatData data{format.length, m_currentFormat.data()};
                m_captureSink->CapEvent(VD_CAP_EVENT_FORMAT, reinterpret_cast<intptr_t>(&data));
            }
        } else {
            ZR_LOG_WRITE_A(ZrLogLevelError,
                           "BuildGraph: cannot find support format type for device. format:%u,bit count:%u this=0x%p",
                           static_cast<unsigned>(header.biCompression), static_cast<unsigned>(header.biBitCount),
                           static_cast<void*>(this));
        }
        Zr_MempoolFree(nullptr, format.header);
    }
    for (const char* step : {"create null renderer", "add null renderer", "find null renderer input"}) {
        const HRESULT hr = Step(step);
        if (FAILED(hr)) {
            ZR_LOG_WRITE_A(ZrLogLevelWarning, "DShowFailed while BuildGraph: %s: [%08lx]", step,
                           static_cast<unsigned long>(hr));
            return false;
        }
    }
    UpdateSourcesAndFormat();
    return true;
}

void VDCaptureDriverDS::TearDownGraph()
{
    if (!m_graphBuilt) {
        return;
    }
    if (m_tearDownHook) {
        m_tearDownHook();
    }
    StopGraph();
    m_graphBuilt = false;
}

bool VDCaptureDriverDS::WaitForState(const char* aStep)
{
    // The device settles at once; a graph that answers "intermediate" is waited for in 1000-ms steps.
    for (int wait = 0; wait < kStateWaits; ++wait) {
        if (Step(aStep) != VFW_S_STATE_INTERMEDIATE) {
            return true;
        }
        Sleep(kStateWaitMs);
    }
    return false;
}

bool VDCaptureDriverDS::StartGraph()
{
    if (m_graphActive) {
        return true;
    }
    m_startTime = timeGetTime();
    m_videoCallback.ResetCounters(m_startTime);
    m_videoCallback.SetCaptureRunOption(m_captureRunOption);
    m_videoCallback.SetLayout(&m_layout, &m_layoutBytes);
    if (m_lockCount > 0) {
        m_startPending = true;
        return true;
    }
    m_startPending = false;
    m_videoCallback.Block(false);
    HRESULT hr = Step("run graph");
    if (SUCCEEDED(hr)) {
        IKwCameraSink* first = &m_videoCallback;
        if (m_isDv) {
            first = m_dvSplitter != nullptr ? static_cast<IKwCameraSink*>(m_dvSplitter.get()) : m_dvDecoder.get();
        }
        hr = m_device->Start(first);
    }
    if (SUCCEEDED(hr) && !WaitForState("GetState run")) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "CapDShow: Filter graph took more than 30 seconds to transition state.");
    }
    if (FAILED(hr)) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "CapDShow: Unable to transition filter graph to run state: hr = %08x",
                       static_cast<unsigned>(hr));
        m_videoCallback.Block(true);
        return false;
    }
    m_graphActive = true;
    return true;
}

bool VDCaptureDriverDS::StopGraph()
{
    if (!m_graphActive) {
        ZR_LOG_WRITE_A(ZrLogLevelInfo, "VDCaptureDriverDS::StopGraph: mbGraphActive is false.");
        return true;
    }
    m_graphActive = false;
    m_startPending = false;
    m_videoCallback.Block(true);
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VDCaptureDriverDS::StopGraph: Filter graph stopping...");
    const DWORD start = timeGetTime();
    const HRESULT hr = Step("stop graph");
    m_device->Stop();
    if (!WaitForState("GetState stop")) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning,
                       "VDCaptureDriverDS::StopGraph: Filter graph took more than 30 seconds to transition state.");
    }
    if (FAILED(hr)) {
        ZR_LOG_WRITE_A(ZrLogLevelWarning, "VDCaptureDriverDS::StopGraph: Unable to stop filter graph.");
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "VDCaptureDriverDS::StopGraph: Filter graph stopped in %d ms. ",
                   static_cast<int>(timeGetTime() - start));
    return SUCCEEDED(hr);
}

void VDCaptureDriverDS::Restart()
{
    if (m_lockCount > 0) {
        m_rebuildPending = true;
        return;
    }
    m_rebuildPending = false;
    if (!Build() || !StartGraph()) {
        Shutdown();
    }
}

void VDCaptureDriverDS::UpdateSourcesAndFormat()
{
    if (m_audioCrossbar != nullptr) {
        const int source = GetRoutedSourceIndex(m_audioSources, m_audioCrossbar, m_audioOutput);
        if (source != m_audioSource && source >= 0) {
            m_audioSource = source;
            if (m_captureSink != nullptr) {
                m_captureSink->CapEvent(VD_CAP_EVENT_AUDIO_SOURCE, source);
            }
        }
    }
    if (m_videoCrossbar != nullptr) {
        const int source = GetRoutedSourceIndex(m_videoSources, m_videoCrossbar, m_videoOutput);
        if (source != m_videoSource) {
            m_videoSource = source;
            if (m_captureSink != nullptr) {
                m_captureSink->CapEvent(VD_CAP_EVENT_VIDEO_SOURCE, source);
            }
        }
    }
    if (m_captureSink == nullptr) {
        return;
    }
    bool accepted = true;
    const int period = GetFramePeriod();
    if (period != m_currentPeriod) {
        m_currentPeriod = period;
        accepted = (m_captureSink->CapEvent(VD_CAP_EVENT_FRAME_PERIOD, 0) & 1) != 0;
    }
    VDFormatBuffer format;
    if (GetVideoFormat(&format)) {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(format.header);
        if (format.length != m_currentFormat.size() || std::memcmp(bytes, m_currentFormat.data(), format.length) != 0) {
            ComputeLayout(*format.header);
            m_currentFormat.assign(bytes, bytes + format.length);
            VDCaptureFormatData data{format.length, m_currentFormat.data()};
            accepted = m_captureSink->CapEvent(VD_CAP_EVENT_FORMAT, reinterpret_cast<intptr_t>(&data)) != 0 && accepted;
        }
        Zr_MempoolFree(nullptr, format.header);
    }
    if (!accepted && m_captureRun) {
        CaptureStop();
    }
}

void VDCaptureDriverDS::CaptureStop()
{
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "DShow: Entering CaptureStop().");
    if (m_captureRun) {
        StopGraph();
        if (m_captureSink != nullptr) {
            m_captureSink->CapStopped();
        }
        m_captureRun = false;
        Restart();
    } else {
        TearDownGraph();
        m_rebuildPending = true;
    }
    ZR_LOG_WRITE_A(ZrLogLevelInfo, "DShow: Exiting CaptureStop().");
}
