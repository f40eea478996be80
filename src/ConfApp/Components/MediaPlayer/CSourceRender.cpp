/*
 * Two renderers that end a graph by handing its samples to an IStreamRenderSink instead of a
 * screen or sound device. CheckMediaType accepts RGB24 video or PCM sound and reports the format,
 * DoRenderSample passes the data on, and end of stream and end of flush are reported too. The sink
 * is a borrowed pointer used without a null test, so it must outlive the renderers.
 */
#include "CSourceRender.h"

#include <cstring>

const CLSID CLSID_SourceRender = {0x71203700, 0x8E26, 0x4129, {0xA6, 0x79, 0xEA, 0x6E, 0xA0, 0x24, 0xC6, 0x07}};

namespace {

// Hands the sample over when it has a time not below zero (no preroll).
template <typename Call>
void PassOn(IMediaSample* aSample, Call aCall)
{
    BYTE* data = nullptr;
    REFERENCE_TIME start = -1;
    REFERENCE_TIME end = -1;
    // GetTime also returns something other than S_OK for a sample with a start but no end time, so
    // that one is dropped too. The renderer still answers S_OK, and the stream goes on.
    if (aSample->GetPointer(&data) != S_OK || aSample->GetTime(&start, &end) != S_OK || start < 0)
        return;
    aCall(data, static_cast<int>(aSample->GetActualDataLength()), start);
}

} // namespace

CSourceVideoRender::CSourceVideoRender(IStreamRenderSink* aSink)
    : CBaseRenderer(CLSID_SourceRender, u"Source Video Render"), m_sink(aSink)
{}

HRESULT CSourceVideoRender::CheckMediaType(const AM_MEDIA_TYPE* aType)
{
    if (aType == nullptr || aType->majortype != MEDIATYPE_Video || aType->subtype != MEDIASUBTYPE_RGB24 ||
        aType->formattype != FORMAT_VideoInfo || aType->pbFormat == nullptr ||
        aType->cbFormat < sizeof(VIDEOINFOHEADER))
        return S_FALSE;
    const auto* info = reinterpret_cast<const VIDEOINFOHEADER*>(aType->pbFormat);
    // Reported during the type check, so the sink can hear a format before the connection is
    // complete. The height keeps its sign.
    m_sink->OnVideoFormat(info->bmiHeader.biWidth, info->bmiHeader.biHeight, info->bmiHeader.biBitCount);
    return S_OK;
}

HRESULT CSourceVideoRender::DoRenderSample(IMediaSample* aSample)
{
    PassOn(aSample,
           [this](const BYTE* aData, int aLength, LONGLONG aStart) { m_sink->OnVideoSample(aData, aLength, aStart); });
    return S_OK;
}

HRESULT CSourceVideoRender::EndOfStream()
{
    m_sink->OnVideoEndOfStream();
    return CBaseRenderer::EndOfStream();
}

HRESULT CSourceVideoRender::EndFlush()
{
    // The base class finishes its flush before the sink hears of it; at end of stream the sink is
    // told first.
    const HRESULT result = CBaseRenderer::EndFlush();
    m_sink->OnVideoEndFlush();
    return result;
}

CSourceAudioRender::CSourceAudioRender(IStreamRenderSink* aSink)
    : CBaseRenderer(CLSID_SourceRender, u"Source Audio Render"), m_sink(aSink)
{}

HRESULT CSourceAudioRender::CheckMediaType(const AM_MEDIA_TYPE* aType)
{
    if (aType == nullptr || aType->majortype != MEDIATYPE_Audio || aType->subtype != MEDIASUBTYPE_PCM ||
        aType->formattype != FORMAT_WaveFormatEx || aType->pbFormat == nullptr || aType->cbFormat < 16)
        return S_FALSE;
    WAVEFORMATEX format = {};
    // A PCM format block may be only 16 bytes, without the cbSize field of WAVEFORMATEX. Copying
    // no more than is there into a zeroed struct leaves cbSize 0 and reads nothing past the block.
    std::memcpy(&format, aType->pbFormat, std::min<size_t>(aType->cbFormat, sizeof(format)));
    m_sink->OnAudioFormat(format.nChannels, format.wBitsPerSample, format.nSamplesPerSec);
    return S_OK;
}

HRESULT CSourceAudioRender::DoRenderSample(IMediaSample* aSample)
{
    PassOn(aSample,
           [this](const BYTE* aData, int aLength, LONGLONG aStart) { m_sink->OnAudioSample(aData, aLength, aStart); });
    return S_OK;
}

HRESULT CSourceAudioRender::EndOfStream()
{
    m_sink->OnAudioEndOfStream();
    return CBaseRenderer::EndOfStream();
}

HRESULT CSourceAudioRender::EndFlush()
{
    const HRESULT result = CBaseRenderer::EndFlush();
    m_sink->OnAudioEndFlush();
    return result;
}
