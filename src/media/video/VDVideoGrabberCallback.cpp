// Frame-rate thinning and delivery.
#include "VDVideoGrabberCallback.h"

#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"
#include "KwPlatformMsgQueue.h"
#include "VideoEngineModule.h"

void VDVideoGrabberCallback::ResetCounters(uint32_t aNowMs)
{
    m_frames.exchange(0);
    m_framesAtMeasure = 0;
    m_lastMeasureMs = aNowMs;
}

void VDVideoGrabberCallback::OnFrame(const KwCameraFrame& aFrame)
{
    SampleCB(double(aFrame.m_timeUs) / 1e6, aFrame.m_data, aFrame.m_size, true);
}

HRESULT VDVideoGrabberCallback::SampleCB(double aTime, const uint8_t* aBuffer, size_t aLength, bool aSync)
{
    (void)aTime;
    if (m_blocked) {
        return S_OK;
    }
    const uint32_t now = timeGetTime();
    const uint32_t frames = ++m_frames;
    if (now - m_lastMeasureMs >= 1000) {
        const int n = static_cast<int>(frames - m_framesAtMeasure);
        m_lastMeasureMs = now;
        m_framesAtMeasure = frames;
        if (n > 0) {
            const int target = m_targetFps;
            int delivered;
            if (target * 1.2 > n) {
                m_pacingMode = -1;
                m_pacingPeriod = 1;
                delivered = n;
            } else if (n < 2 * target) {
                // Drop one frame of every k.
                const int k = std::max(2, static_cast<int>(double(n) / (n - target) + 0.5));
                m_pacingMode = 0;
                m_pacingPeriod = k - 1;
                delivered = (k - 1) * n / k;
            } else {
                // Deliver one frame of every m.
                const int m = static_cast<int>(double(n) / target + 0.5);
                m_pacingMode = 1;
                m_pacingPeriod = m - 1;
                delivered = n / m;
            }
            if (delivered != m_deliveredFps) {
                m_deliveredFps = delivered;
                PostMessageA(VideoEngine_GetNotifyWindow(), kVideoMsgCaptureFps,
                             static_cast<WPARAM>(m_channelIndex * 256 + delivered), 0);
            }
        }
    }
    if (m_pacingMode == 0) {
        if (m_counter >= m_pacingPeriod) {
            m_counter = 0;
            return S_OK;
        }
        ++m_counter;
    } else if (m_pacingMode == 1) {
        if (m_counter < m_pacingPeriod) {
            ++m_counter;
            return S_OK;
        }
        m_counter = 0;
    }
    if (aBuffer == nullptr) {
        return E_POINTER;
    }
    VDCaptureSink* sink = m_captureSink;
    const ZrPixmapLayout* layout = m_layout;
    // A frame shorter than its layout is a device's fault: dropped, never read past.
    if (sink == nullptr || layout == nullptr || m_layoutBytes == nullptr || aLength < *m_layoutBytes) {
        return S_OK;
    }
    ZrPixmap pixmap{};
    pixmap.width = layout->width;
    pixmap.height = layout->height;
    pixmap.pitch = layout->pitch;
    pixmap.format = layout->format;
    pixmap.palette = layout->palette;
    uint8_t* base = const_cast<uint8_t*>(aBuffer);
    pixmap.data = base + layout->data;
    pixmap.data2 = layout->data2 != 0 || layout->pitch2 != 0 ? base + layout->data2 : nullptr;
    pixmap.pitch2 = layout->pitch2;
    pixmap.data3 = layout->data3 != 0 || layout->pitch3 != 0 ? base + layout->data3 : nullptr;
    pixmap.pitch3 = layout->pitch3;
    sink->CapProcessData(&pixmap, now, aSync);
    return S_OK;
}
