// Paced streaming for the drawn devices.
#include "CKwPacedCamera.h"

#include <algorithm>

#include "KwPlatformClock.h"
#include "KwPlatformErrors.h"
#include "KwPlatformThreads.h"

namespace {

// Frames a stream may owe before it skips to the present.
constexpr uint64_t kMaxBehind = 4;
// In units of 100 ns, as the conversions below show: about 33.3 ms a frame.
constexpr int64_t kDefaultPeriod = 333333;

int64_t PeriodOf(const KwCameraFormat& aFormat)
{
    // The result is above zero, which the division by the period in Loop relies on.
    return aFormat.m_framePeriod > 0 ? aFormat.m_framePeriod : kDefaultPeriod;
}

// The virtual millisecond at which frame aFrame is due.
uint64_t DueMs(uint64_t aT0, uint64_t aFrame, int64_t aPeriod)
{
    // Multiplies before dividing, so rounding does not add up: at the default period frame 30 is
    // due 999 ms after the start, where 30 steps of a rounded 33 ms would give 990.
    return aT0 + aFrame * uint64_t(aPeriod) / 10000;
}

} // namespace

CKwPacedCamera::CKwPacedCamera(const KwPacedCameraSetup& aSetup) : CKwCameraDevice(aSetup.m_identity), m_setup(aSetup)
{
    if (!m_setup.m_formats.empty()) {
        m_format = m_setup.m_formats.front();
    }
    // Auto-reset: a signal set while the loop is busy stays until its next wait, so it is not
    // lost.
    m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // A wait's time-out counts from when it begins: an advance just before would be missed until the next one.
    m_hook = KwPlatformClockAddHook(&CKwPacedCamera::Advanced, this);
    // Started last, since Loop uses the event and the stream state. It calls no Draw before Start,
    // by which time the derived object is complete.
    m_thread = std::thread([this] { Loop(); });
}

CKwPacedCamera::~CKwPacedCamera()
{
    // Does nothing when the derived destructor has already ended the stream.
    EndStream();
    CloseHandle(m_wake);
}

void CKwPacedCamera::EndStream()
{
    if (!m_thread.joinable()) {
        return;
    }
    // The hook sets m_wake, so it goes before the destructor closes that handle.
    KwPlatformClockRemoveHook(m_hook);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_quit = true;
        // Clearing this ends the frame loop after the frame in hand; m_quit then ends the thread.
        m_streaming = false;
    }
    SetEvent(m_wake);
    m_thread.join();
}

void CKwPacedCamera::Advanced(void* aCamera)
{
    SetEvent(static_cast<CKwPacedCamera*>(aCamera)->m_wake);
}

std::vector<KwCameraFormat> CKwPacedCamera::Formats() const
{
    return m_setup.m_formats;
}

// The frame period is not compared. A listed size passes as it is; the multiple of 8 and the
// maximum apply to other sizes, so with m_anySize 640x360 passes and 642x360 does not.
bool CKwPacedCamera::Accepts(const KwCameraFormat& aFormat) const
{
    for (const KwCameraFormat& listed : m_setup.m_formats) {
        if (listed.m_pixel != aFormat.m_pixel) {
            continue;
        }
        if (listed.m_width == aFormat.m_width && listed.m_height == aFormat.m_height) {
            return true;
        }
        if (m_setup.m_anySize && aFormat.m_width > 0 && aFormat.m_height > 0 && aFormat.m_width % 8 == 0 &&
            aFormat.m_height % 8 == 0 && aFormat.m_width <= m_setup.m_maxWidth &&
            aFormat.m_height <= m_setup.m_maxHeight) {
            return true;
        }
    }
    return false;
}

HRESULT CKwPacedCamera::SetFormat(const KwCameraFormat& aFormat)
{
    if (IsGone()) {
        return KW_CAMERA_E_GONE;
    }
    HRESULT injected = Faults().Check("SetFormat");
    if (FAILED(injected)) {
        return injected;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_streaming || !Accepts(aFormat)) {
        return E_FAIL;
    }
    m_format = aFormat;
    // A positive period is kept as asked, even if no listed format has it.
    if (m_format.m_framePeriod <= 0) {
        // The period of the listed format of that pixel format.
        for (const KwCameraFormat& listed : m_setup.m_formats) {
            if (listed.m_pixel == aFormat.m_pixel) {
                m_format.m_framePeriod = listed.m_framePeriod;
                break;
            }
        }
    }
    return S_OK;
}

KwCameraFormat CKwPacedCamera::CurrentFormat() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_format;
}

HRESULT CKwPacedCamera::Start(IKwCameraSink* aSink)
{
    if (IsGone()) {
        return KW_CAMERA_E_GONE;
    }
    HRESULT injected = Faults().Check("Start");
    if (FAILED(injected)) {
        return injected;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_streaming) {
            return E_FAIL;
        }
        const size_t bytes = KwCameraFrameBytes(m_format.m_pixel, m_format.m_width, m_format.m_height);
        // Zero bytes means there is no frame to draw in this format, so the stream is refused
        // before any state changes.
        if (bytes == 0) {
            return E_FAIL;
        }
        m_buffer.assign(bytes, 0);
        m_sink = aSink;
        m_t0 = GetTickCount64();
        // Frame numbers begin at 0 again with every Start, while m_delivered runs on.
        m_next = 0;
        m_streaming = true;
    }
    // An idle loop waits without a time limit, so it has to be woken to see the new stream.
    SetEvent(m_wake);
    return S_OK;
}

// Waits for a Draw or sink call in progress to end. It must not be called from the sink: the
// streaming thread would wait for itself.
void CKwPacedCamera::Stop()
{
    std::unique_lock<std::mutex> guard(m_lock);
    m_streaming = false;
    m_changed.wait(guard, [this] { return !m_inSink; });
}

bool CKwPacedCamera::IsStreaming() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_streaming;
}

void CKwPacedCamera::MarkGone()
{
    // The flag is set first, so a Start that comes after the Stop below is refused.
    CKwCameraDevice::MarkGone();
    Stop();
}

uint64_t CKwPacedCamera::Delivered() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_delivered;
}

void CKwPacedCamera::Loop()
{
    for (;;) {
        DWORD wait = INFINITE;
        {
            std::unique_lock<std::mutex> guard(m_lock);
            if (m_quit) {
                return;
            }
            while (m_streaming) {
                const int64_t period = PeriodOf(m_format);
                const uint64_t now = GetTickCount64();
                const uint64_t due = DueMs(m_t0, m_next, period);
                if (due > now) {
                    // The cap only bounds one wait; waking early just computes the due time again.
                    wait = static_cast<DWORD>(std::min<uint64_t>(due - now, 60000));
                    break;
                }
                // Frames owed beyond a few are skipped.
                const uint64_t owed = (now - m_t0) * 10000 / uint64_t(period) + 1;
                // At 40 ms a frame, 400 ms after the start 11 frames are owed. If the next is 2,
                // then 11 > 2 + 4 and it jumps to 10, the newest one due; frames 2 to 9 are not
                // drawn.
                if (owed > m_next + kMaxBehind) {
                    m_next = owed - 1;
                }
                const uint64_t frame = m_next++;
                // Copied under the lock, because another thread may change the members once it is
                // released.
                const KwCameraFormat format = m_format;
                IKwCameraSink* sink = m_sink;
                // Set before unlocking, so a Stop that gets the lock meanwhile knows it has to
                // wait.
                m_inSink = true;
                // Draw and the sink run unlocked, so they can ask for CurrentFormat or IsStreaming
                // without a deadlock.
                guard.unlock();
                // The buffer is the stream's own: only this thread touches it while streaming.
                const size_t used = Draw(frame, format, m_buffer.data());
                // An empty draw still uses up its frame number, so the sink sees a gap in the
                // sequence.
                if (used != 0 && sink != nullptr) {
                    KwCameraFrame out;
                    out.m_format = format;
                    out.m_data = m_buffer.data();
                    out.m_size = used;
                    out.m_stride = KwCameraRowBytes(format.m_pixel, format.m_width);
                    out.m_sequence = frame;
                    // Microseconds on the platform clock, from the due time and not the delivery
                    // time: at 40 ms a frame, frame 3 is stamped 120000 after the start.
                    out.m_timeUs = static_cast<int64_t>(m_t0 * 1000 + frame * uint64_t(PeriodOf(format)) / 10);
                    sink->OnFrame(out);
                }
                guard.lock();
                m_inSink = false;
                if (used != 0) {
                    ++m_delivered;
                }
                // Sent after an empty draw too, as Stop waits on m_inSink and not on a delivery.
                m_changed.notify_all();
            }
        }
        WaitForSingleObject(m_wake, wait);
    }
}
