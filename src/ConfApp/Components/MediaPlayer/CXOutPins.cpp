/*
 * Each pin's worker calls FillBuffer, which pulls one decoded piece from the splitter and stamps
 * it relative to the first piece after a start. GetMediaType must run before DecideBufferSize,
 * since it works out m_bufferSize. A seek enters through ChangeStart and SeekBoth, which halt the
 * running workers, move the splitter and run them again. m_seekLock guards the start and stop
 * times that the seeking side and the worker share.
 */
#include "CXOutPins.h"

#include <cstring>

#include "CXSplitter.h"
#include "KwLog.h"

CXOutPin::CXOutPin(HRESULT* aResult, CXSplitter* aSplitter, LPCWSTR aPinName, bool aVideo)
    : CSourceStream(aPinName, aResult, aSplitter, aPinName), CSourceSeeking(&m_seekLock), m_splitter(aSplitter),
      m_video(aVideo)
{
    m_rtDuration = aSplitter->GetDuration();
    m_rtStop = m_rtDuration;
}

CXOutPin::~CXOutPin()
{
    // The worker ends while the members it uses still exist.
    Inactive();
}

HRESULT CXOutPin::NonDelegatingQueryInterface(REFIID aIid, void** aObject)
{
    if (aObject != nullptr && aIid == IID_IMediaSeeking) {
        // With a video pin present the audio pin denies seeking, so the graph moves the file
        // through one pin and not twice.
        if (!m_video && m_splitter->HasVideoPin()) {
            *aObject = nullptr;
            return E_NOINTERFACE;
        }
        *aObject = static_cast<IMediaSeeking*>(this);
        AddRef();
        return S_OK;
    }
    return CSourceStream::NonDelegatingQueryInterface(aIid, aObject);
}

HRESULT CXOutPin::DecideBufferSize(CMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aRequest)
{
    return KwDshowOneBuffer(aAllocator, aRequest, m_bufferSize);
}

// S_FALSE tells the base class's worker loop that the stream has ended. Stamps of 5000 and 5040 ms
// after a start become 0 and 400000 in units of 100 ns.
HRESULT CXOutPin::FillBuffer(IMediaSample* aSample)
{
    BYTE* data = nullptr;
    aSample->GetPointer(&data);
    const LONG size = aSample->GetSize();
    int length = 0;
    LONGLONG stamp = 0;
    // A packet that gives no picture or sound is passed over: nothing to show for it.
    while (length == 0) {
        // The length goes in as the room in the buffer and comes back as the bytes written, so it
        // is set afresh for each try.
        std::memset(data, 0, static_cast<size_t>(size));
        length = size;
        stamp = 0;
        bool more = false;
        try {
            more = m_video ? m_splitter->GetVideoFrame(data, &length, &stamp)
                           : m_splitter->GetAudioSamples(data, &length, &stamp);
        } catch (...) {
            KW_INFO_TRACE((m_video ? "MediaPlayer::CXVideoOutPin::FillBuffer, catch error."
                                   : "MediaPlayer::CXAudioOutPin::FillBuffer, catch error."));
            // An exception counts as an empty packet: the loop goes on to the next one and the
            // stream does not end.
            more = true;
            length = 0;
        }
        if (!more)
            return S_FALSE;
    }
    aSample->SetActualDataLength(length);
    if (m_first) {
        m_first = false;
        m_timeBase = stamp * 10000;
    }
    REFERENCE_TIME start = stamp * 10000 - m_timeBase;
    REFERENCE_TIME end = start + 1;
    aSample->SetTime(&start, &end);
    return S_OK;
}

HRESULT CXOutPin::OnThreadStartPlay()
{
    REFERENCE_TIME start;
    REFERENCE_TIME stop;
    {
        // Only the copy is made under the lock; the delivery downstream runs without it.
        std::lock_guard<std::recursive_mutex> lock(m_seekLock);
        start = m_rtStart;
        stop = m_rtStop;
    }
    KW_INFO_TRACE((m_video ? "MediaPlayer::CXVideoOutPin::OnThreadStartPlay() m_Start = "
                           : "MediaPlayer::CXAudioOutPin::OnThreadStartPlay() m_Start = ")
                  << start / 10000);
    return DeliverNewSegment(start, stop, 1.0);
}

void CXOutPin::Halt(REFERENCE_TIME aStart)
{
    // The flush begins first because it frees a worker blocked in a delivery, which Stop would
    // otherwise wait for. It ends only once the worker is idle, so no old sample can follow it.
    DeliverBeginFlush();
    Stop();
    DeliverEndFlush();
    std::lock_guard<std::recursive_mutex> lock(m_seekLock);
    m_rtStart = aStart;
    m_first = true;
}

HRESULT CXOutPin::SeekBoth()
{
    // m_rtStart already holds the new position when ChangeStart is called.
    REFERENCE_TIME start;
    {
        std::lock_guard<std::recursive_mutex> lock(m_seekLock);
        start = m_rtStart;
    }
    const bool running = ThreadExists();
    if (running)
        Halt(start);
    else
        m_first = true;
    CXOutPin* audio = m_video ? m_splitter->AudioPin() : nullptr;
    const bool audioRunning = audio != nullptr && audio->ThreadExists();
    if (audioRunning)
        audio->Halt(start);
    // Both workers must stand still here, since SeekTo flushes the decoders outside the splitter's
    // lock. The start goes from 100 ns units to milliseconds: 50000000 becomes 5000.
    m_splitter->SeekTo(start / 10000);
    if (running)
        Run();
    if (audioRunning)
        audio->Run();
    return S_OK;
}

CXVideoOutPin::CXVideoOutPin(HRESULT* aResult, CXSplitter* aSplitter)
    : CXOutPin(aResult, aSplitter, u"Video Output Pin", true)
{}

HRESULT CXVideoOutPin::GetMediaType(CMediaType* aType)
{
    int width = 0;
    int height = 0;
    if (!m_splitter->GetVideoSize(&width, &height))
        return E_NOTIMPL;
    // Top row first; the splitter's rows have no padding.
    return KwDshowRgb24Type(aType, width, -height, &m_bufferSize);
}

HRESULT CXVideoOutPin::OnThreadCreate()
{
    KW_INFO_TRACE("MediaPlayer::CXVideoOutPin::OnThreadCreate()");
    return S_OK;
}

HRESULT CXVideoOutPin::OnThreadDestroy()
{
    KW_INFO_TRACE("MediaPlayer::CXVideoOutPin::OnThreadDestroy()");
    return S_OK;
}

HRESULT CXVideoOutPin::ChangeStart()
{
    KW_INFO_TRACE("MediaPlayer::CXVideoOutPin::ChangeStart()");
    return SeekBoth();
}

CXAudioOutPin::CXAudioOutPin(HRESULT* aResult, CXSplitter* aSplitter)
    : CXOutPin(aResult, aSplitter, u"Audio Output Pin", false)
{}

HRESULT CXAudioOutPin::GetMediaType(CMediaType* aType)
{
    WORD channels = 0;
    WORD bits = 0;
    DWORD rate = 0;
    if (!m_splitter->GetAudioFormat(&channels, &bits, &rate))
        return E_NOTIMPL;
    LONG second = 0;
    // For 44100 Hz stereo at 16 bits a second is 176400 bytes, so the buffer becomes 882000.
    const HRESULT result = KwDshowPcmType(aType, channels, bits, rate, &second);
    // Five seconds of sound.
    m_bufferSize = second * 5;
    return result;
}

HRESULT CXAudioOutPin::ChangeStart()
{
    KW_INFO_TRACE("MediaPlayer::CXAudioOutPin::ChangeStart()");
    return SeekBoth();
}
