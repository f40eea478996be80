/*
 * Feeds a graph with pictures and sound pulled from a sample provider, through at most one pin of
 * each kind. A pin's worker asks the provider to fill each buffer and changes the provider's stamp
 * into a time counted from the first sample of the current play. A pin gets its format right after
 * it is made, as its media type and buffer size follow from it. Seek halts the workers, empties
 * the provider's queues and starts the workers again.
 */
#include "CStreamRenderSource.h"

#include <cstring>
#include <new>

#include "KwLog.h"

const CLSID CLSID_StreamRenderSource = {0x71203773, 0x8E26, 0x4129, {0xA6, 0x79, 0xEA, 0x6E, 0xA0, 0x24, 0xC6, 0x07}};

CStreamRenderSource::CStreamRenderSource(ISampleProvider* aProvider)
    : CSource(CLSID_StreamRenderSource), m_provider(aProvider)
{
    m_name = u"Stream Render Source";
}

CStreamRenderSource::~CStreamRenderSource()
{
    // The pins' workers call the provider: they end first.
    CSource::Stop();
}

bool CStreamRenderSource::CreateVideoPin(int aWidth, int aHeight)
{
    // A negative height is let through, for pictures with their top row first; only zero is
    // refused.
    if (m_videoPin != nullptr || aWidth <= 0 || aHeight == 0)
        return false;
    HRESULT made = S_OK;
    m_videoPin = new (std::nothrow) CRenderOutPin(&made, this, m_provider, true);
    if (m_videoPin == nullptr)
        return false;
    m_videoPin->SetVideoFormat(aWidth, aHeight);
    return true;
}

bool CStreamRenderSource::CreateAudioPin(WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec)
{
    if (m_audioPin != nullptr || aChannels == 0 || aBitsPerSample == 0 || aSamplesPerSec == 0)
        return false;
    HRESULT made = S_OK;
    m_audioPin = new (std::nothrow) CRenderOutPin(&made, this, m_provider, false);
    if (m_audioPin == nullptr)
        return false;
    m_audioPin->SetAudioFormat(aChannels, aBitsPerSample, aSamplesPerSec);
    return true;
}

void CStreamRenderSource::Seek(LONGLONG aMilliseconds)
{
    const REFERENCE_TIME start = aMilliseconds * 10000;
    // Noted once for both steps below, so exactly the pins that were halted are run again; a pin
    // without a worker is left alone.
    const bool audio = m_audioPin != nullptr && m_audioPin->ThreadExists();
    const bool video = m_videoPin != nullptr && m_videoPin->ThreadExists();
    if (audio)
        m_audioPin->Halt(start);
    if (video)
        m_videoPin->Halt(start);
    // Cleared only when both workers stand still; a running one could still fetch a sample from
    // before the seek.
    m_provider->ClearQueues();
    if (audio)
        m_audioPin->Run();
    if (video)
        m_videoPin->Run();
}

CRenderOutPin::CRenderOutPin(HRESULT* aResult, CStreamRenderSource* aFilter, ISampleProvider* aProvider, bool aVideo)
    : CSourceStream(aVideo ? u"Video Out Pin" : u"Audio Out Pin", aResult, aFilter,
                    aVideo ? u"Video Pin" : u"Audio Pin"),
      m_provider(aProvider), m_video(aVideo)
{}

CRenderOutPin::~CRenderOutPin()
{
    // Ends the worker before the members it uses are gone.
    Inactive();
}

void CRenderOutPin::SetVideoFormat(int aWidth, int aHeight)
{
    m_width = aWidth;
    m_height = aHeight;
}

void CRenderOutPin::SetAudioFormat(WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec)
{
    m_channels = aChannels;
    m_bits = aBitsPerSample;
    m_rate = aSamplesPerSec;
}

HRESULT CRenderOutPin::GetMediaType(CMediaType* aType)
{
    // Pictures of a positive height have their bottom row first; the decoder's rows have no padding. A second of
    // sound.
    if (m_video)
        return KwDshowRgb24Type(aType, m_width, m_height, &m_bufferSize);
    return KwDshowPcmType(aType, m_channels, m_bits, m_rate, &m_bufferSize);
}

HRESULT CRenderOutPin::DecideBufferSize(CMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aRequest)
{
    // GetMediaType fills in m_bufferSize, so the type has to be asked for before the buffer is
    // sized.
    return KwDshowOneBuffer(aAllocator, aRequest, m_bufferSize);
}

HRESULT CRenderOutPin::FillBuffer(IMediaSample* aSample)
{
    BYTE* data = nullptr;
    aSample->GetPointer(&data);
    const LONG size = aSample->GetSize();
    // Whatever the provider leaves unwritten is then zero, not the remains of an earlier sample.
    std::memset(data, 0, static_cast<size_t>(size));
    LONGLONG stamp = 0;
    // Goes in as the room in the buffer and comes back as the number of bytes used.
    int length = size;
    const bool given = m_video ? m_provider->RequestVideoSample(&stamp, &data, &length)
                               : m_provider->RequestAudioSample(&stamp, &data, &length);
    // S_FALSE tells the base class's loop that the stream is over.
    if (!given)
        return S_FALSE;
    aSample->SetActualDataLength(length);
    // The sound decoder gives nothing for its first frames: the sound takes its time base from the first frame
    // that holds some, so that it starts with the first picture; the empty ones go at once.
    if (m_first && !m_video && length == 0) {
        // m_first stays set here, so the next sample is again tried as the time base.
        REFERENCE_TIME start = 0;
        REFERENCE_TIME end = 1;
        aSample->SetTime(&start, &end);
        return S_OK;
    }
    if (m_first) {
        m_first = false;
        m_timeBase = stamp;
        KW_INFO_TRACE((m_video ? "MediaPlayer::CVideoOutPin::New Start = " : "MediaPlayer::CAudioOutPin::New Start = ")
                      << stamp / 10000);
    }
    // With a first stamp of 5,000,000, that sample starts at 0 and one stamped 5,400,000 starts at
    // 400,000, which is 40 ms. The end is nominal, one unit later. Each pin keeps a time base of
    // its own.
    REFERENCE_TIME start = stamp - m_timeBase;
    REFERENCE_TIME end = start + 1;
    aSample->SetTime(&start, &end);
    return S_OK;
}

HRESULT CRenderOutPin::OnThreadStartPlay()
{
    // Each start of play takes a new time base, so times begin at zero again after a seek.
    m_first = true;
    KW_INFO_TRACE((m_video ? "MediaPlayer::CVideoOutPin::OnThreadStartPlay()"
                           : "MediaPlayer::CAudioOutPin::OnThreadStartPlay()"));
    return S_OK;
}

HRESULT CRenderOutPin::OnThreadDestroy()
{
    KW_INFO_TRACE(
        (m_video ? "MediaPlayer::CVideoOutPin::OnThreadDestroy()" : "MediaPlayer::CAudioOutPin::OnThreadDestroy()"));
    return S_OK;
}

void CRenderOutPin::Halt(REFERENCE_TIME aStart)
{
    // The order matters: the flush frees a worker blocked in a delivery downstream, which could
    // otherwise keep Stop waiting. The flush ends only after the worker has stopped, so no old
    // sample can slip in behind it.
    DeliverBeginFlush();
    Stop();
    DeliverEndFlush();
    m_start = aStart;
}
