#include "internal/CKwDefaultRenderers.h"

#include <atomic>
#include <cstring>

namespace {

const CLSID kVideoRendererClass = {0x70E102B0, 0x5556, 0x11CE, {0x97, 0xC0, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A}};
const CLSID kSoundRendererClass = {0x79376820, 0x07D0, 0x11CF, {0xA2, 0x4D, 0x00, 0x20, 0xAF, 0xD7, 0x97, 0x67}};

std::mutex g_tapLock;
KwRenderTap g_tap = nullptr;
void* g_tapContext = nullptr;

} // namespace

void KwDshowSetRenderTap(KwRenderTap aTap, void* aContext)
{
    std::lock_guard<std::mutex> lock(g_tapLock);
    g_tap = aTap;
    g_tapContext = aContext;
}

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

CKwVideoRenderer::CKwVideoRenderer() : CKwTapRenderer(kVideoRendererClass, u"Video Renderer") {}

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
    Tap(&rendered);
    return S_OK;
}

CKwAudioRenderer::CKwAudioRenderer() : CKwTapRenderer(kSoundRendererClass, u"Audio Renderer") {}

HRESULT CKwAudioRenderer::CheckMediaType(const AM_MEDIA_TYPE* aType)
{
    if (aType == nullptr || aType->majortype != MEDIATYPE_Audio || aType->subtype != MEDIASUBTYPE_PCM ||
        aType->formattype != FORMAT_WaveFormatEx || aType->cbFormat < 16 || aType->pbFormat == nullptr)
        return S_FALSE;
    WAVEFORMATEX format = {};
    std::memcpy(&format, aType->pbFormat, std::min<size_t>(aType->cbFormat, sizeof(format)));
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
    rendered.volume = m_volume;
    Tap(&rendered);
    return S_OK;
}
