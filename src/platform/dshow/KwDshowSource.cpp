// The push source, its worker-thread pins and source seeking.
#include <algorithm>

#include "KwDshowBase.h"

// --- CSource

CSource::CSource(const CLSID& aClass) : CBaseFilter(aClass) {}

CSource::~CSource()
{
    // A pin removes itself while it is deleted.
    while (!m_paStreams.empty())
        delete m_paStreams.back();
}

int CSource::GetPinCount()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    return static_cast<int>(m_paStreams.size());
}

IPin* CSource::GetPin(int aIndex)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (aIndex < 0 || aIndex >= static_cast<int>(m_paStreams.size()))
        return nullptr;
    return m_paStreams[aIndex];
}

void CSource::AddPin(CSourceStream* aPin)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_paStreams.push_back(aPin);
}

void CSource::RemovePin(CSourceStream* aPin)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_paStreams.erase(std::remove(m_paStreams.begin(), m_paStreams.end(), aPin), m_paStreams.end());
}

// --- CSourceStream

CSourceStream::CSourceStream(LPCWSTR, HRESULT* aResult, CSource* aFilter, LPCWSTR aPinName)
    : CBaseOutputPin(aFilter, aPinName)
{
    // From here on the filter's destructor deletes the pin, so the pin must come from new, and the
    // filter must still exist when the pin is destroyed.
    aFilter->AddPin(this);
    if (aResult != nullptr)
        *aResult = S_OK;
}

CSourceStream::~CSourceStream()
{
    // A derived pin stops its worker before its own parts go; this only catches a pin that never did.
    Inactive();
    static_cast<CSource*>(m_pFilter)->RemovePin(this);
}

HRESULT CSourceStream::CheckMediaType(const AM_MEDIA_TYPE* aType)
{
    CMediaType mine;
    if (aType == nullptr || GetMediaType(&mine) != S_OK)
        return E_FAIL;
    // Only the major type and subtype are compared; a different format block does not lead to a
    // refusal here.
    return aType->majortype == mine.majortype && aType->subtype == mine.subtype ? S_OK : S_FALSE;
}

HRESULT CSourceStream::GetMediaType(int aIndex, CMediaType* aType)
{
    if (aIndex != 0)
        return S_FALSE;
    return GetMediaType(aType);
}

// Starts the worker and brings it up in two steps, Init and then Pause, which sets it filling
// buffers. A second call while the worker exists does nothing.
HRESULT CSourceStream::Active()
{
    if (m_thread.joinable())
        return S_OK;
    if (!IsConnected())
        return VFW_E_NOT_CONNECTED;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_hasCommand = false;
        m_hasReply = false;
    }
    m_thread = std::thread([this] { ThreadProc(); });
    HRESULT result = Init();
    if (FAILED(result)) {
        // After a failed OnThreadCreate the worker leaves ThreadProc by itself, so the join needs
        // no exit command.
        m_thread.join();
        return result;
    }
    return Pause();
}

HRESULT CSourceStream::Inactive()
{
    if (!m_thread.joinable())
        return S_OK;
    // Stop has to come before Exit: inside the buffer loop an exit command is answered with
    // E_UNEXPECTED and streaming goes on. Only ThreadProc, reached again after a stop, acts on it.
    Stop();
    const HRESULT result = Exit();
    m_thread.join();
    return result;
}

// Hands one command to the worker and blocks until Reply answers it. There is a single slot for
// command and reply, so m_commandLock lets in one caller at a time. The worker itself must not
// call this, as it would wait for its own answer.
HRESULT CSourceStream::CallWorker(Command aCommand)
{
    std::lock_guard<std::mutex> caller(m_commandLock);
    std::unique_lock<std::mutex> lock(m_lock);
    if (!m_thread.joinable())
        return E_UNEXPECTED;
    m_command = aCommand;
    m_hasCommand = true;
    m_hasReply = false;
    m_changed.notify_all();
    m_changed.wait(lock, [this] { return m_hasReply; });
    m_hasReply = false;
    return m_reply;
}

// Waits for a command but leaves it pending; only Reply clears it. Until then, GetRequest and
// CheckRequest return the same command again.
CSourceStream::Command CSourceStream::GetRequest()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_hasCommand; });
    return m_command;
}

bool CSourceStream::CheckRequest(Command* aCommand)
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (!m_hasCommand)
        return false;
    *aCommand = m_command;
    return true;
}

void CSourceStream::Reply(HRESULT aResult)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_hasCommand = false;
    m_reply = aResult;
    m_hasReply = true;
    m_changed.notify_all();
}

void CSourceStream::ThreadProc()
{
    // The first command must be the init one; anything else ends the thread.
    if (GetRequest() != CMD_INIT) {
        Reply(E_UNEXPECTED);
        return;
    }
    const HRESULT created = OnThreadCreate();
    Reply(created);
    if (FAILED(created)) {
        OnThreadDestroy();
        return;
    }
    for (;;) {
        const Command command = GetRequest();
        if (command == CMD_EXIT) {
            // The clean-up runs before the reply, so it is finished when the caller's exit command
            // returns.
            OnThreadDestroy();
            Reply(S_OK);
            return;
        }
        // Answered before streaming starts, otherwise the caller would be blocked for as long as
        // the loop runs.
        Reply(S_OK);
        if (command == CMD_RUN || command == CMD_PAUSE)
            DoBufferProcessingLoop();
    }
}

// Fills and delivers samples until a command is pending, which it notices only between two
// samples. Run and pause are answered here and streaming continues. A stop is left unanswered: the
// loop returns, ThreadProc's GetRequest finds the same stop still pending and replies to it there.
HRESULT CSourceStream::DoBufferProcessingLoop()
{
    OnThreadStartPlay();
    Command command;
    do {
        while (!CheckRequest(&command)) {
            IMediaSample* sample = nullptr;
            if (GetDeliveryBuffer(&sample) != S_OK)
                return E_FAIL;
            const HRESULT filled = FillBuffer(sample);
            if (filled == S_OK) {
                const HRESULT delivered = Deliver(sample);
                sample->Release();
                // The downstream pin refuses while it flushes or stops: wait for the next command.
                if (delivered != S_OK)
                    return S_OK;
            } else {
                // S_FALSE from FillBuffer means the stream has ended. An error also sends end of
                // stream, so the renderers downstream are not left waiting for more samples.
                sample->Release();
                DeliverEndOfStream();
                return filled == S_FALSE ? S_OK : filled;
            }
        }
        if (command == CMD_RUN || command == CMD_PAUSE)
            Reply(S_OK);
        else if (command != CMD_STOP)
            Reply(E_UNEXPECTED);
    } while (command != CMD_STOP);
    return S_FALSE;
}

// --- CSourceSeeking

CSourceSeeking::CSourceSeeking(std::recursive_mutex* aLock) : m_pLock(aLock) {}

HRESULT CSourceSeeking::GetCapabilities(DWORD* aCapabilities)
{
    if (aCapabilities == nullptr)
        return E_POINTER;
    *aCapabilities = m_dwSeekingCaps;
    return S_OK;
}

HRESULT CSourceSeeking::GetDuration(LONGLONG* aDuration)
{
    if (aDuration == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(*m_pLock);
    *aDuration = m_rtDuration;
    return S_OK;
}

HRESULT CSourceSeeking::GetStopPosition(LONGLONG* aStop)
{
    if (aStop == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(*m_pLock);
    *aStop = m_rtStop;
    return S_OK;
}

HRESULT CSourceSeeking::GetCurrentPosition(LONGLONG* aCurrent)
{
    if (aCurrent == nullptr)
        return E_POINTER;
    // Reports the start position that SetPositions stores, not a count of what has been delivered.
    std::lock_guard<std::recursive_mutex> lock(*m_pLock);
    *aCurrent = m_rtStart;
    return S_OK;
}

HRESULT CSourceSeeking::SetPositions(LONGLONG* aCurrent, DWORD aCurrentFlags, LONGLONG* aStop, DWORD aStopFlags)
{
    // Only the two positioning bits count: flags of 0x5 give 1, absolute, while 0x2 stays 2 and is
    // rejected below.
    const DWORD current = aCurrentFlags & AM_SEEKING_PositioningBitsMask;
    const DWORD stop = aStopFlags & AM_SEEKING_PositioningBitsMask;
    if ((current != AM_SEEKING_NoPositioning && current != AM_SEEKING_AbsolutePositioning) ||
        (stop != AM_SEEKING_NoPositioning && stop != AM_SEEKING_AbsolutePositioning))
        return E_INVALIDARG;
    if ((current != 0 && aCurrent == nullptr) || (stop != 0 && aStop == nullptr))
        return E_POINTER;
    {
        std::lock_guard<std::recursive_mutex> lock(*m_pLock);
        if (current != 0) {
            // Checked before either value is written, so a negative start leaves the stop position
            // unchanged too.
            if (*aCurrent < 0)
                return E_INVALIDARG;
            m_rtStart = *aCurrent;
        }
        if (stop != 0)
            m_rtStop = *aStop;
    }
    HRESULT result = S_OK;
    // The hooks run after both values are stored and the lock is released, so ChangeStart already
    // sees the new stop position, and a hook that waits for the worker does not hold this lock
    // meanwhile. If ChangeStart fails, ChangeStop is skipped, but the stored positions remain.
    if (current != 0)
        result = ChangeStart();
    if (stop != 0 && SUCCEEDED(result))
        result = ChangeStop();
    return result;
}

HRESULT CSourceSeeking::SetRate(double aRate)
{
    // Zero and negative rates are refused, so there is no backward playback.
    if (aRate <= 0)
        return E_INVALIDARG;
    {
        std::lock_guard<std::recursive_mutex> lock(*m_pLock);
        m_dRateSeeking = aRate;
    }
    return ChangeRate();
}
