// The renderer base: samples handed over at their times on the monotonic clock.
#include <algorithm>

#include "KwDshowBase.h"
#include "KwPlatformThreads.h"

// Samples arriving at the input pin are held on the upstream thread until they are due on the
// monotonic clock, then go to DoRenderSample. The pin passes type checks, samples, end of stream
// and flushes on to the renderer, which keeps its pause, flush and end-of-stream flags under
// m_lock. Stop, Pause, Run and BeginFlush change that state first and signal m_wake afterwards, so
// a waiting Receive looks at it again. The second event, m_ready, tells GetState that a pause has
// completed.
CRendererInputPin::CRendererInputPin(CBaseRenderer* aRenderer) : CBaseInputPin(aRenderer, u"In"), m_renderer(aRenderer)
{}

HRESULT CRendererInputPin::CheckMediaType(const AM_MEDIA_TYPE* aType)
{
    return m_renderer->CheckMediaType(aType);
}

HRESULT CRendererInputPin::SetMediaType(const CMediaType& aType)
{
    const HRESULT result = m_renderer->SetMediaType(aType);
    // The pin records the type only once the renderer has taken it.
    if (result == S_OK)
        CBasePin::SetMediaType(aType);
    return result;
}

HRESULT CRendererInputPin::Receive(IMediaSample* aSample)
{
    const HRESULT result = CBaseInputPin::Receive(aSample);
    return result != S_OK ? result : m_renderer->Receive(aSample);
}

HRESULT CRendererInputPin::EndOfStream()
{
    return m_renderer->EndOfStream();
}

HRESULT CRendererInputPin::BeginFlush()
{
    CBaseInputPin::BeginFlush();
    return m_renderer->BeginFlush();
}

HRESULT CRendererInputPin::EndFlush()
{
    // The reverse of BeginFlush: the renderer drops its old end-of-stream flag before the base pin
    // ends its flush.
    const HRESULT result = m_renderer->EndFlush();
    CBaseInputPin::EndFlush();
    return result;
}

CBaseRenderer::CBaseRenderer(const CLSID& aClass, LPCWSTR aName) : CBaseFilter(aClass), m_pin(this)
{
    m_name = aName != nullptr ? aName : u"";
    // m_wake resets itself after releasing a waiter; m_ready stays set until Stop, EndFlush or a
    // pause from stopped resets it.
    m_wake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    m_ready = CreateEventA(nullptr, TRUE, FALSE, nullptr);
}

CBaseRenderer::~CBaseRenderer()
{
    CloseHandle(m_wake);
    CloseHandle(m_ready);
}

void CBaseRenderer::Wake()
{
    SetEvent(m_wake);
}

HRESULT CBaseRenderer::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_State = State_Stopped;
        m_hasSample = false;
        m_eos = false;
        ResetEvent(m_ready);
    }
    Wake();
    return CBaseFilter::Stop();
}

HRESULT CBaseRenderer::Pause()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Only a pause from stopped needs a new first sample; pausing a running renderer keeps one
        // already seen.
        if (m_State == State_Stopped) {
            m_hasSample = false;
            m_eos = false;
            ResetEvent(m_ready);
        }
    }
    const HRESULT result = CBaseFilter::Pause();
    Wake();
    return result;
}

HRESULT CBaseRenderer::Run(REFERENCE_TIME aStart)
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Stored before the base class runs, so the streaming thread does not compute a due time
        // from the old start.
        m_start = aStart;
    }
    const HRESULT result = CBaseFilter::Run(aStart);
    Wake();
    return result;
}

HRESULT CBaseRenderer::GetState(DWORD aMilliseconds, FILTER_STATE* aState)
{
    if (aState == nullptr)
        return E_POINTER;
    *aState = m_State;
    if (*aState != State_Paused)
        return S_OK;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // An unconnected renderer gets no samples, so it must not hold up the pause.
        if (m_hasSample || m_eos || !m_pin.IsConnected())
            return S_OK;
    }
    if (aMilliseconds == 0 || WaitForSingleObject(m_ready, aMilliseconds) != WAIT_OBJECT_0)
        return VFW_S_STATE_INTERMEDIATE;
    return S_OK;
}

bool CBaseRenderer::WaitForRenderTime(std::unique_lock<std::mutex>& aLock, REFERENCE_TIME aStart)
{
    for (;;) {
        if (m_flushing || m_State == State_Stopped)
            return false;
        DWORD wait = INFINITE;
        if (m_State == State_Running) {
            const REFERENCE_TIME left = m_start + aStart - KwDshowNow();
            if (left <= 0)
                return true;
            // Clock units of 100 ns are rounded up to milliseconds: 25001 left gives 3, and 1 left
            // gives 1 instead of a zero wait that would spin. The cap keeps a long wait from
            // reading as INFINITE.
            wait = static_cast<DWORD>(std::min<REFERENCE_TIME>((left + 9999) / 10000, 0x7FFFFFFF));
        }
        // A wake signalled between the unlock and the wait is not lost, because the event stays
        // set until a wait takes it.
        aLock.unlock();
        WaitForSingleObject(m_wake, wait);
        aLock.lock();
    }
}

HRESULT CBaseRenderer::Receive(IMediaSample* aSample)
{
    REFERENCE_TIME start = 0;
    REFERENCE_TIME end = 0;
    const bool timed = aSample->GetTime(&start, &end) == S_OK;
    {
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_eos)
            return E_UNEXPECTED;
        // The first sample completes a pause on arrival, before it is rendered.
        if (!m_hasSample) {
            m_hasSample = true;
            SetEvent(m_ready);
        }
        if (!WaitForRenderTime(lock, timed ? start : 0))
            return S_FALSE;
    }
    DoRenderSample(aSample);
    return S_OK;
}

HRESULT CBaseRenderer::EndOfStream()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Ignored here, or a late notice would mark the next stream as ended.
        if (m_State == State_Stopped || m_flushing)
            return S_OK;
        m_eos = true;
        SetEvent(m_ready);
    }
    return S_OK;
}

bool CBaseRenderer::IsEndOfStream()
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_eos;
}

HRESULT CBaseRenderer::BeginFlush()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_flushing = true;
    }
    Wake();
    return S_OK;
}

HRESULT CBaseRenderer::EndFlush()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_flushing = false;
    m_eos = false;
    m_hasSample = false;
    ResetEvent(m_ready);
    // The stream starts again at time 0, now.
    m_start = KwDshowNow();
    return S_OK;
}
