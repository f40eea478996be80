/*
 * Two renderers end a media graph here: one shows RGB24 pictures in a child window, the other
 * plays PCM through a wave device. Each hands every sample to the tap first. Video then stores the
 * picture in a state shared with the window and posts a message, and the window procedure draws on
 * the window's own thread through the installed painter. Audio copies the sample into a free
 * buffer, waiting when all are out, and the device's callback hands buffers back. SetMediaType has
 * to come before the first sample, because both renderers read the stored format.
 */
#include "internal/CKwDefaultRenderers.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>

#include "KwPlatformMsgQueue.h"
#include "KwPlatformThreads.h"

namespace {

const CLSID kVideoRendererClass = {0x70E102B0, 0x5556, 0x11CE, {0x97, 0xC0, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const CLSID kSoundRendererClass = {0x79376820, 0x07D0, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};

// Guards function and context as a pair, so that a renderer never copies one without the other.
std::mutex g_tapLock;
KwRenderTap g_tap = nullptr;
void* g_tapContext = nullptr;

// Holds the caller's pointer and no copy: the painter must stay alive as long as a window can
// draw.
std::atomic<const KwDshowVideoPainter*> g_painter{nullptr};

constexpr const char* kVideoWindowClass = "KwVideoRendererWindow";
// Posted by the streaming thread: a new picture is there to draw.
constexpr UINT kPictureArrived = WM_APP + 0x3A1;
constexpr UINT kFirstKey = 0x0100, kLastKey = 0x0109, kFirstMouse = 0x0200, kLastMouse = 0x020E;

} // namespace

// Filled once, then shared as const: a draw can go on reading an old picture while the streaming
// thread puts a newer one in place.
struct KwVideoPicture
{
    BITMAPINFOHEADER m_header;
    std::vector<BYTE> m_bits;
};

// Owned jointly by the renderer and g_windows, so a message being handled keeps it alive even if
// the renderer goes. m_lock guards the picture and the drain.
struct KwVideoWindowState
{
    std::mutex m_lock;
    std::shared_ptr<const KwVideoPicture> m_picture;
    HWND m_drain = nullptr;
    // True while a kPictureArrived is on its way, which keeps a fast stream from filling the
    // message queue.
    std::atomic<bool> m_posted{false};
};

namespace {

std::mutex g_windowsLock;
std::map<HWND, std::shared_ptr<KwVideoWindowState>> g_windows;

// The pointer is copied under the lock, so the state survives a DropWindow that runs meanwhile.
// Null means the window is no longer, or not yet, in the map.
std::shared_ptr<KwVideoWindowState> StateOf(HWND aWindow)
{
    std::lock_guard<std::mutex> lock(g_windowsLock);
    const auto found = g_windows.find(aWindow);
    return found == g_windows.end() ? nullptr : found->second;
}

void Draw(HWND aWindow, bool aPaint, const std::shared_ptr<KwVideoWindowState>& aState)
{
    const KwDshowVideoPainter* painter = g_painter;
    std::shared_ptr<const KwVideoPicture> picture;
    if (aState != nullptr) {
        // Held just for the pointer copy; the painter works without the lock and does not hold up
        // the streaming thread.
        std::lock_guard<std::mutex> lock(aState->m_lock);
        picture = aState->m_picture;
    }
    // The painter gets null for header and bits while there is no picture. Without a painter the
    // default procedure handles WM_PAINT, since an area left invalid would bring the message again
    // and again.
    if (painter != nullptr)
        painter->m_Draw(aWindow, aPaint, picture ? &picture->m_header : nullptr,
                        picture ? picture->m_bits.data() : nullptr);
    else if (aPaint)
        DefWindowProcA(aWindow, WM_PAINT, 0, 0);
}

LRESULT CALLBACK VideoWindowProc(HWND aWindow, UINT aMessage, WPARAM aWParam, LPARAM aLParam)
{
    if (aMessage == kPictureArrived || aMessage == WM_PAINT) {
        std::shared_ptr<KwVideoWindowState> state = StateOf(aWindow);
        // Cleared before Draw fetches the picture: a frame stored after the fetch then posts its
        // own message, and the newest one is not missed.
        if (state != nullptr)
            state->m_posted = false;
        Draw(aWindow, aMessage == WM_PAINT, state);
        return 0;
    }
    if (aMessage == WM_NCDESTROY) {
        // Its owner went first.
        std::lock_guard<std::mutex> lock(g_windowsLock);
        // Does nothing if DropWindow has already taken the entry out.
        g_windows.erase(aWindow);
    }
    if ((aMessage >= kFirstKey && aMessage <= kLastKey) || (aMessage >= kFirstMouse && aMessage <= kLastMouse)) {
        // The drain takes the input over the picture; the window sits at its owner's origin.
        std::shared_ptr<KwVideoWindowState> state = StateOf(aWindow);
        HWND drain = nullptr;
        if (state != nullptr) {
            std::lock_guard<std::mutex> lock(state->m_lock);
            drain = state->m_drain;
        }
        if (drain != nullptr) {
            PostMessageA(drain, aMessage, aWParam, aLParam);
            return 0;
        }
    }
    return DefWindowProcA(aWindow, aMessage, aWParam, aLParam);
}

bool RegisterVideoWindowClass()
{
    // The static runs the registration once, even with several threads calling, and a failure is
    // remembered too.
    static const bool registered = [] {
        WNDCLASSA windowClass = {};
        windowClass.lpfnWndProc = &VideoWindowProc;
        windowClass.lpszClassName = kVideoWindowClass;
        return RegisterClassA(&windowClass) != 0;
    }();
    return registered;
}

} // namespace

void KwDshowSetVideoPainter(const KwDshowVideoPainter* aPainter)
{
    g_painter = aPainter;
}

void KwDshowSetRenderTap(KwRenderTap aTap, void* aContext)
{
    std::lock_guard<std::mutex> lock(g_tapLock);
    g_tap = aTap;
    g_tapContext = aContext;
}

// Takes the tap as it is at construction; a later KwDshowSetRenderTap reaches only renderers made
// after it.
CKwTapRenderer::CKwTapRenderer(const CLSID& aClass, LPCWSTR aName) : CBaseRenderer(aClass, aName)
{
    std::lock_guard<std::mutex> lock(g_tapLock);
    m_tap = g_tap;
    m_tapContext = g_tapContext;
}

void CKwTapRenderer::Tap(KwRenderedSample* aSample)
{
    if (m_tap != nullptr)
        m_tap(m_tapContext, aSample);
}

CKwVideoRenderer::CKwVideoRenderer()
    : CKwTapRenderer(kVideoRendererClass, u"Video Renderer"), m_state(std::make_shared<KwVideoWindowState>())
{}

CKwVideoRenderer::~CKwVideoRenderer()
{
    std::lock_guard<std::mutex> lock(m_windowLock);
    DropWindow();
}

// Searches by state and stores no handle, so a window that was destroyed along with its owner
// comes back as nullptr.
HWND CKwVideoRenderer::Window()
{
    std::lock_guard<std::mutex> lock(g_windowsLock);
    for (const auto& [window, state] : g_windows)
        if (state == m_state)
            return window;
    return nullptr;
}

void CKwVideoRenderer::DropWindow()
{
    HWND window = Window();
    if (window == nullptr)
        return;
    {
        // The lock must be free again before DestroyWindow, which runs VideoWindowProc on this
        // thread; its WM_NCDESTROY takes the same non-recursive mutex. With the entry gone, a
        // window still waiting for its WM_CLOSE finds no state and shows no more pictures.
        std::lock_guard<std::mutex> lock(g_windowsLock);
        g_windows.erase(window);
    }
    // A window is destroyed on its own thread: elsewhere it is asked to close.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        DestroyWindow(window);
    else
        PostMessageA(window, WM_CLOSE, 0, 0);
}

void CKwVideoRenderer::SetOwner(OAHWND aOwner)
{
    const auto owner = reinterpret_cast<HWND>(aOwner);
    // The same owner keeps its window, but if that window has died a new one is made. A null owner
    // just drops the window.
    if (owner == reinterpret_cast<HWND>(m_owner) && Window() != nullptr)
        return;
    DropWindow();
    m_owner = aOwner;
    if (owner == nullptr || !RegisterVideoWindowClass())
        return;
    HWND window = CreateWindowExA(0, kVideoWindowClass, "ActiveMovie Window", WS_CHILD | WS_CLIPSIBLINGS | WS_VISIBLE,
                                  m_left, m_top, m_width, m_height, owner, nullptr, nullptr, nullptr);
    if (window == nullptr)
        return;
    {
        // Messages handled during creation come before this entry and find no state, which
        // VideoWindowProc allows for.
        std::lock_guard<std::mutex> lock(g_windowsLock);
        g_windows[window] = m_state;
    }
    // Whatever was shown before goes into the new window at once.
    m_state->m_posted = true;
    PostMessageA(window, kPictureArrived, 0, 0);
}

void CKwVideoRenderer::SetPlace(LONG aLeft, LONG aTop, LONG aWidth, LONG aHeight)
{
    // Kept even without a window, because SetOwner creates the next one from these values.
    m_left = aLeft;
    m_top = aTop;
    m_width = aWidth;
    m_height = aHeight;
    const KwDshowVideoPainter* painter = g_painter;
    HWND window = Window();
    if (painter != nullptr && window != nullptr)
        painter->m_Place(window, aLeft, aTop, aWidth, aHeight);
}

void CKwVideoRenderer::SetDrain(OAHWND aDrain)
{
    m_drain = aDrain;
    // The window's thread reads the drain from the shared state, not from the renderer.
    std::lock_guard<std::mutex> lock(m_state->m_lock);
    m_state->m_drain = reinterpret_cast<HWND>(aDrain);
}

// Height may have either sign but not be zero; a refused type gives S_FALSE, not an error code.
HRESULT CKwVideoRenderer::CheckMediaType(const AM_MEDIA_TYPE* aType)
{
    if (aType == nullptr || aType->majortype != MEDIATYPE_Video || aType->subtype != MEDIASUBTYPE_RGB24 ||
        aType->formattype != FORMAT_VideoInfo || aType->cbFormat < sizeof(VIDEOINFOHEADER) ||
        aType->pbFormat == nullptr)
        return S_FALSE;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(aType->pbFormat);
    return info->bmiHeader.biBitCount == 24 && info->bmiHeader.biWidth > 0 && info->bmiHeader.biHeight != 0 ? S_OK
                                                                                                            : S_FALSE;
}

// Reads the format block unchecked and so relies on CheckMediaType having accepted the type.
HRESULT CKwVideoRenderer::SetMediaType(const CMediaType& aType)
{
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(aType.pbFormat);
    m_pictureWidth = info->bmiHeader.biWidth;
    m_pictureHeight = info->bmiHeader.biHeight;
    return S_OK;
}

HRESULT CKwVideoRenderer::DoRenderSample(IMediaSample* aSample)
{
    KwRenderedSample rendered = {};
    rendered.kind = 1;
    BYTE* data = nullptr;
    aSample->GetPointer(&data);
    rendered.data = data;
    rendered.length = aSample->GetActualDataLength();
    aSample->GetTime(&rendered.start, nullptr);
    rendered.width = m_pictureWidth;
    rendered.height = m_pictureHeight;
    // The tap comes before the checks below, so it sees empty samples as well.
    Tap(&rendered);
    // A negative height means rows stored top-down. The size needs the plain row count, while the
    // header keeps the sign: 320 by -240 gives 240 rows and 320 * 3 * 240 = 230400 bytes.
    const LONG rows = m_pictureHeight < 0 ? -m_pictureHeight : m_pictureHeight;
    const LONG size = m_pictureWidth * 3 * rows;
    // An empty sample (a frame that did not decode) leaves the last picture shown.
    if (data == nullptr || rendered.length < size || size <= 0)
        return S_OK;
    auto picture = std::make_shared<KwVideoPicture>();
    picture->m_header = {};
    picture->m_header.biSize = sizeof(BITMAPINFOHEADER);
    picture->m_header.biWidth = m_pictureWidth;
    picture->m_header.biHeight = m_pictureHeight;
    picture->m_header.biPlanes = 1;
    picture->m_header.biBitCount = 24;
    picture->m_header.biCompression = BI_RGB;
    picture->m_header.biSizeImage = static_cast<DWORD>(size);
    picture->m_bits.assign(data, data + size);
    {
        std::lock_guard<std::mutex> lock(m_state->m_lock);
        m_state->m_picture = std::move(picture);
    }
    // Only the frame that turns the flag from false to true posts. Frames that arrive before the
    // window gets to its message just replace the picture.
    if (!m_state->m_posted.exchange(true)) {
        HWND window = Window();
        // With no message on its way the flag must fall again, or no later frame would ever post.
        if (window == nullptr || !PostMessageA(window, kPictureArrived, 0, 0))
            m_state->m_posted = false;
    }
    return S_OK;
}

CKwAudioRenderer::CKwAudioRenderer() : CKwTapRenderer(kSoundRendererClass, u"Audio Renderer")
{
    // Auto-reset and initially unset. A buffer that comes back between Play's check and its wait
    // leaves the event set, so the wake-up is not lost.
    m_returned = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CKwAudioRenderer::~CKwAudioRenderer()
{
    {
        std::lock_guard<std::mutex> lock(m_deviceLock);
        if (m_device != nullptr) {
            // The reset makes the device give back its buffers, which must happen before headers
            // are unprepared and the device is closed.
            ResetDevice();
            for (WAVEHDR& header : m_headers)
                if (m_prepared[&header - m_headers])
                    waveOutUnprepareHeader(m_device, &header, sizeof(header));
            waveOutClose(m_device);
            m_device = nullptr;
        }
    }
    CloseHandle(m_returned);
}

// Called by the wave device for each finished buffer. It takes m_queuedLock and not m_deviceLock,
// because ResetDevice runs with the latter held while the buffers come back, and waiting for it
// here could deadlock.
void CALLBACK CKwAudioRenderer::Returned(HWAVEOUT, UINT aMessage, DWORD_PTR aRenderer, DWORD_PTR aHeader, DWORD_PTR)
{
    if (aMessage != WOM_DONE)
        return;
    auto* renderer = reinterpret_cast<CKwAudioRenderer*>(aRenderer);
    const auto* header = reinterpret_cast<const WAVEHDR*>(aHeader);
    const ptrdiff_t index = header - renderer->m_headers;
    if (index < 0 || index >= kBuffers)
        return;
    {
        std::lock_guard<std::mutex> queued(renderer->m_queuedLock);
        renderer->m_queued[index] = false;
    }
    SetEvent(renderer->m_returned);
}

// Callers hold m_deviceLock. The event is set even without a device, so that a waiting Play wakes
// and looks at m_dropping.
void CKwAudioRenderer::ResetDevice()
{
    if (m_device != nullptr)
        waveOutReset(m_device);
    SetEvent(m_returned);
}

HRESULT CKwAudioRenderer::Stop()
{
    // Raised before the reset: a Play woken by it must find the flag set, or it would queue its
    // sample on the stopped device.
    m_dropping = true;
    const HRESULT result = CKwTapRenderer::Stop();
    std::lock_guard<std::mutex> lock(m_deviceLock);
    ResetDevice();
    return result;
}

HRESULT CKwAudioRenderer::Pause()
{
    {
        std::lock_guard<std::mutex> lock(m_deviceLock);
        // State() has to be read before the base class's Pause changes it.
        if (m_device != nullptr && State() == State_Running)
            waveOutPause(m_device);
    }
    m_dropping = false;
    return CKwTapRenderer::Pause();
}

HRESULT CKwAudioRenderer::Run(REFERENCE_TIME aStart)
{
    {
        std::lock_guard<std::mutex> lock(m_deviceLock);
        if (m_device != nullptr)
            waveOutRestart(m_device);
    }
    m_dropping = false;
    return CKwTapRenderer::Run(aStart);
}

HRESULT CKwAudioRenderer::BeginFlush()
{
    m_dropping = true;
    const HRESULT result = CKwTapRenderer::BeginFlush();
    std::lock_guard<std::mutex> lock(m_deviceLock);
    ResetDevice();
    return result;
}

HRESULT CKwAudioRenderer::EndFlush()
{
    // Lowered before the base class lets samples in again, or Play would drop the first of them.
    m_dropping = false;
    return CKwTapRenderer::EndFlush();
}

// Queues a copy of the samples and returns false if they were dropped or the device refused them.
// Waiting for a free buffer is what holds the streaming thread to the pace of the sound.
bool CKwAudioRenderer::Play(const BYTE* aData, LONG aLength)
{
    std::unique_lock<std::mutex> lock(m_deviceLock);
    // The device is opened by the first sample, with the format set by then. A failure stays in
    // m_noDevice, and later samples return at once instead of trying again.
    if (m_device == nullptr && !m_noDevice)
        m_noDevice = waveOutOpen(&m_device, WAVE_MAPPER, &m_format, reinterpret_cast<DWORD_PTR>(&Returned),
                                 reinterpret_cast<DWORD_PTR>(this), CALLBACK_FUNCTION) != MMSYSERR_NOERROR;
    if (m_device == nullptr) {
        m_noDevice = true;
        return false;
    }
    WAVEHDR* free = nullptr;
    int index = 0;
    while (free == nullptr) {
        // Checked on every round, since a stop or flush may have begun during the wait.
        if (m_dropping)
            return false;
        {
            // The device's thread writes the headers' flags: which are out is counted here instead.
            std::lock_guard<std::mutex> queued(m_queuedLock);
            for (index = 0; index < kBuffers && free == nullptr; ++index)
                if (!m_queued[index])
                    free = &m_headers[index];
        }
        if (free == nullptr) {
            // Stop and BeginFlush need this lock to reset the device, so it cannot be held while
            // waiting.
            lock.unlock();
            WaitForSingleObject(m_returned, INFINITE);
            lock.lock();
        }
    }
    // The loop steps once more after it finds a buffer: a hit at 0 leaves index at 1.
    --index;
    // Has to come before the buffer changes, since assign may move the memory that the prepared
    // header points to.
    if (m_prepared[index])
        waveOutUnprepareHeader(m_device, free, sizeof(*free));
    m_prepared[index] = false;
    std::vector<BYTE>& buffer = m_buffers[index];
    buffer.assign(aData, aData + aLength);
    // Hundredths of a decibel.
    const double gain = std::pow(10.0, static_cast<double>(m_volume) / 2000.0);
    // A volume of -600 gives 10^-0.3, about 0.501, so a sample of 1000 becomes 501. At 0 the gain
    // is 1 and the data stays as it is; volumes above 0 do not amplify.
    if (gain < 1.0 && m_format.wBitsPerSample == 16) {
        for (size_t i = 0; i + 1 < buffer.size(); i += 2) {
            int16_t sample;
            std::memcpy(&sample, &buffer[i], 2);
            sample = static_cast<int16_t>(std::lround(sample * gain));
            std::memcpy(&buffer[i], &sample, 2);
        }
    } else if (gain < 1.0) {
        // 8-bit samples are unsigned with silence at 128, so the distance from 128 is scaled: at
        // gain 0.5, 28 becomes 78.
        for (BYTE& sample : buffer)
            sample = static_cast<BYTE>(std::lround((sample - 128) * gain) + 128);
    }
    *free = {};
    // The device reads this memory after Play has returned; the buffer stays untouched until
    // Returned clears its m_queued entry.
    free->lpData = reinterpret_cast<LPSTR>(buffer.data());
    free->dwBufferLength = static_cast<DWORD>(buffer.size());
    if (waveOutPrepareHeader(m_device, free, sizeof(*free)) != MMSYSERR_NOERROR)
        return false;
    m_prepared[index] = true;
    {
        // Marked before the write, because the callback may come before waveOutWrite returns, and
        // marking afterwards would leave the buffer out for good.
        std::lock_guard<std::mutex> queued(m_queuedLock);
        m_queued[index] = true;
    }
    if (waveOutWrite(m_device, free, sizeof(*free)) == MMSYSERR_NOERROR)
        return true;
    // A refused buffer gets no callback, so its mark is taken back here.
    std::lock_guard<std::mutex> queued(m_queuedLock);
    m_queued[index] = false;
    return false;
}

HRESULT CKwAudioRenderer::CheckMediaType(const AM_MEDIA_TYPE* aType)
{
    if (aType == nullptr || aType->majortype != MEDIATYPE_Audio || aType->subtype != MEDIASUBTYPE_PCM ||
        aType->formattype != FORMAT_WaveFormatEx || aType->cbFormat < 16 || aType->pbFormat == nullptr)
        return S_FALSE;
    WAVEFORMATEX format = {};
    // A 16-byte block lacks the trailing cbSize, which then stays zero in the local copy.
    std::memcpy(&format, aType->pbFormat, std::min<size_t>(aType->cbFormat, sizeof(format)));
    // Play's gain code handles 8 and 16 bits and no other width.
    const bool fits = format.wFormatTag == WAVE_FORMAT_PCM && format.nChannels >= 1 && format.nChannels <= 8 &&
                      (format.wBitsPerSample == 8 || format.wBitsPerSample == 16) && format.nSamplesPerSec > 0;
    return fits ? S_OK : S_FALSE;
}

HRESULT CKwAudioRenderer::SetMediaType(const CMediaType& aType)
{
    std::memcpy(&m_format, aType.pbFormat, std::min<size_t>(aType.cbFormat, sizeof(m_format)));
    return S_OK;
}

HRESULT CKwAudioRenderer::DoRenderSample(IMediaSample* aSample)
{
    KwRenderedSample rendered = {};
    rendered.kind = 2;
    BYTE* data = nullptr;
    aSample->GetPointer(&data);
    rendered.data = data;
    rendered.length = aSample->GetActualDataLength();
    aSample->GetTime(&rendered.start, nullptr);
    rendered.channels = m_format.nChannels;
    rendered.bitsPerSample = m_format.wBitsPerSample;
    rendered.samplesPerSec = m_format.nSamplesPerSec;
    // The tap gets the volume as a number beside unscaled data; the gain goes only into Play's own
    // copy.
    rendered.volume = m_volume;
    Tap(&rendered);
    // Play's result is ignored: a machine without a sound device still accepts every sample.
    if (data != nullptr && rendered.length > 0)
        Play(data, rendered.length);
    return S_OK;
}
