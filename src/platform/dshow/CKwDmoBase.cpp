#include "internal/CKwDmoBase.h"

#include <algorithm>
#include <cstring>

CKwDmoBase::CKwDmoBase(bool aJoinUnits) : m_joinUnits(aJoinUnits) {}

CKwDmoBase::~CKwDmoBase()
{
    MoFreeMediaType(&m_input);
    MoFreeMediaType(&m_output);
}

void* CKwDmoBase::OtherInterface(REFIID)
{
    return nullptr;
}

HRESULT CKwDmoBase::QueryInterface(REFIID aIid, void** aObject)
{
    if (aObject == nullptr) {
        return E_POINTER;
    }
    void* found = nullptr;
    if (aIid == IID_IUnknown || aIid == IID_IMediaObject) {
        found = static_cast<IMediaObject*>(this);
    } else {
        found = OtherInterface(aIid);
    }
    *aObject = found;
    if (found == nullptr) {
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CKwDmoBase::AddRef()
{
    return ++m_refs;
}

ULONG CKwDmoBase::Release()
{
    ULONG left = --m_refs;
    if (left == 0) {
        delete this;
    }
    return left;
}

HRESULT CKwDmoBase::GetStreamCount(DWORD* aInputs, DWORD* aOutputs)
{
    if (aInputs == nullptr || aOutputs == nullptr) {
        return E_POINTER;
    }
    *aInputs = 1;
    *aOutputs = 1;
    return S_OK;
}

HRESULT CKwDmoBase::GetInputStreamInfo(DWORD aStream, DWORD* aFlags)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    if (aFlags == nullptr) {
        return E_POINTER;
    }
    *aFlags = 0;
    return S_OK;
}

HRESULT CKwDmoBase::GetOutputStreamInfo(DWORD aStream, DWORD* aFlags)
{
    return GetInputStreamInfo(aStream, aFlags);
}

HRESULT CKwDmoBase::GetInputType(DWORD aStream, DWORD aIndex, DMO_MEDIA_TYPE* aType)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    DMO_MEDIA_TYPE type{};
    HRESULT hr = InputTypeAt(aIndex, &type);
    if (hr == S_OK && aType != nullptr) {
        *aType = type;
    } else {
        MoFreeMediaType(&type);
    }
    return hr;
}

HRESULT CKwDmoBase::GetOutputType(DWORD aStream, DWORD aIndex, DMO_MEDIA_TYPE* aType)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    DMO_MEDIA_TYPE type{};
    HRESULT hr = OutputTypeAt(aIndex, &type);
    if (hr == S_OK && aType != nullptr) {
        *aType = type;
    } else {
        MoFreeMediaType(&type);
    }
    return hr;
}

HRESULT CKwDmoBase::SetType(bool aInput, DWORD aStream, const DMO_MEDIA_TYPE* aType, DWORD aFlags)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    DMO_MEDIA_TYPE& slot = aInput ? m_input : m_output;
    bool& have = aInput ? m_haveInput : m_haveOutput;
    if (aFlags & DMO_SET_TYPEF_CLEAR) {
        MoFreeMediaType(&slot);
        slot = DMO_MEDIA_TYPE{};
        have = false;
        m_units.clear();
        TypesChanged();
        return S_OK;
    }
    if (aType == nullptr) {
        return E_POINTER;
    }
    if (!(aInput ? AcceptsInput(*aType) : AcceptsOutput(*aType))) {
        return DMO_E_TYPE_NOT_ACCEPTED;
    }
    if (aFlags & DMO_SET_TYPEF_TEST_ONLY) {
        return S_OK;
    }
    DMO_MEDIA_TYPE copy{};
    if (FAILED(MoCopyMediaType(&copy, aType))) {
        return E_OUTOFMEMORY;
    }
    DMO_MEDIA_TYPE old = slot;
    bool hadOld = have;
    slot = copy;
    have = true;
    m_units.clear();
    if (!TypesChanged()) {
        MoFreeMediaType(&slot);
        slot = old;
        have = hadOld;
        TypesChanged();
        return DMO_E_TYPE_NOT_ACCEPTED;
    }
    MoFreeMediaType(&old);
    return S_OK;
}

HRESULT CKwDmoBase::SetInputType(DWORD aStream, const DMO_MEDIA_TYPE* aType, DWORD aFlags)
{
    return SetType(true, aStream, aType, aFlags);
}

HRESULT CKwDmoBase::SetOutputType(DWORD aStream, const DMO_MEDIA_TYPE* aType, DWORD aFlags)
{
    return SetType(false, aStream, aType, aFlags);
}

HRESULT CKwDmoBase::GetInputCurrentType(DWORD aStream, DMO_MEDIA_TYPE* aType)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    if (!m_haveInput) {
        return DMO_E_TYPE_NOT_SET;
    }
    return MoCopyMediaType(aType, &m_input);
}

HRESULT CKwDmoBase::GetOutputCurrentType(DWORD aStream, DMO_MEDIA_TYPE* aType)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    if (!m_haveOutput) {
        return DMO_E_TYPE_NOT_SET;
    }
    return MoCopyMediaType(aType, &m_output);
}

HRESULT CKwDmoBase::GetInputSizeInfo(DWORD aStream, DWORD* aSize, DWORD* aMaxLookahead, DWORD* aAlignment)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    if (aSize == nullptr || aMaxLookahead == nullptr || aAlignment == nullptr) {
        return E_POINTER;
    }
    if (!m_haveInput) {
        return DMO_E_TYPE_NOT_SET;
    }
    *aSize = m_input.lSampleSize;
    *aMaxLookahead = 0;
    *aAlignment = 1;
    return S_OK;
}

HRESULT CKwDmoBase::GetOutputSizeInfo(DWORD aStream, DWORD* aSize, DWORD* aAlignment)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    if (aSize == nullptr || aAlignment == nullptr) {
        return E_POINTER;
    }
    if (!m_haveOutput) {
        return DMO_E_TYPE_NOT_SET;
    }
    *aSize = m_output.lSampleSize;
    *aAlignment = 1;
    return S_OK;
}

HRESULT CKwDmoBase::GetInputMaxLatency(DWORD, REFERENCE_TIME*)
{
    return E_NOTIMPL;
}

HRESULT CKwDmoBase::SetInputMaxLatency(DWORD, REFERENCE_TIME)
{
    return E_NOTIMPL;
}

HRESULT CKwDmoBase::Flush()
{
    m_units.clear();
    OnFlush();
    return S_OK;
}

HRESULT CKwDmoBase::Discontinuity(DWORD aStream)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    if (!m_haveInput || !m_haveOutput) {
        return DMO_E_TYPE_NOT_SET;
    }
    OnDiscontinuity();
    return S_OK;
}

HRESULT CKwDmoBase::AllocateStreamingResources()
{
    return S_OK;
}

HRESULT CKwDmoBase::FreeStreamingResources()
{
    return S_OK;
}

HRESULT CKwDmoBase::GetInputStatus(DWORD aStream, DWORD* aFlags)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    if (aFlags == nullptr) {
        return E_POINTER;
    }
    *aFlags = m_units.size() < MaxQueued() ? DMO_INPUT_STATUSF_ACCEPT_DATA : 0;
    return S_OK;
}

HRESULT CKwDmoBase::ProcessInput(DWORD aStream, IMediaBuffer* aBuffer, DWORD aFlags, REFERENCE_TIME aTime,
                                 REFERENCE_TIME)
{
    if (aStream != 0) {
        return DMO_E_INVALIDSTREAMINDEX;
    }
    if (aBuffer == nullptr) {
        return E_POINTER;
    }
    if (!m_haveInput || !m_haveOutput) {
        return DMO_E_TYPE_NOT_SET;
    }
    if (m_units.size() >= MaxQueued()) {
        return DMO_E_NOTACCEPTING;
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    HRESULT hr = aBuffer->GetBufferAndLength(&data, &length);
    if (FAILED(hr)) {
        return hr;
    }
    if (data == nullptr && length > 0) {
        return E_POINTER;
    }
    return Input(data, length, aFlags, aTime);
}

HRESULT CKwDmoBase::ProcessOutput(DWORD aFlags, DWORD aCount, DMO_OUTPUT_DATA_BUFFER* aBuffers, DWORD* aStatus)
{
    if (aBuffers == nullptr || aStatus == nullptr) {
        return E_POINTER;
    }
    if (aCount != 1) {
        return E_INVALIDARG;
    }
    *aStatus = 0;
    DMO_OUTPUT_DATA_BUFFER& out = aBuffers[0];
    out.dwStatus = 0;
    if (!m_haveInput || !m_haveOutput) {
        return DMO_E_TYPE_NOT_SET;
    }
    if (m_units.empty()) {
        return S_FALSE;
    }
    if (out.pBuffer == nullptr) {
        if (aFlags & DMO_PROCESS_OUTPUT_DISCARD_WHEN_NO_BUFFER) {
            m_units.pop_front();
        }
        if (!m_units.empty()) {
            out.dwStatus = DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE;
        }
        return S_OK;
    }
    BYTE* data = nullptr;
    DWORD length = 0;
    DWORD maxLength = 0;
    if (FAILED(out.pBuffer->GetBufferAndLength(&data, &length)) || FAILED(out.pBuffer->GetMaxLength(&maxLength)) ||
        length > maxLength) {
        return E_INVALIDARG;
    }
    const Unit& first = m_units.front();
    if (first.m_key) {
        out.dwStatus |= DMO_OUTPUT_DATA_BUFFERF_SYNCPOINT;
    }
    if (first.m_hasTime) {
        out.dwStatus |= DMO_OUTPUT_DATA_BUFFERF_TIME;
        out.rtTimestamp = first.m_time;
    }
    // Appended after what the buffer holds, as far as it has room.
    while (!m_units.empty() && length < maxLength) {
        Unit& unit = m_units.front();
        size_t n = std::min<size_t>(unit.m_bytes.size() - unit.m_taken, maxLength - length);
        std::memcpy(data + length, unit.m_bytes.data() + unit.m_taken, n);
        length += static_cast<DWORD>(n);
        unit.m_taken += n;
        if (unit.m_taken < unit.m_bytes.size()) {
            break;
        }
        m_units.pop_front();
        if (!m_joinUnits) {
            break;
        }
    }
    out.pBuffer->SetLength(length);
    if (!m_units.empty()) {
        out.dwStatus |= DMO_OUTPUT_DATA_BUFFERF_INCOMPLETE;
    }
    return S_OK;
}

HRESULT CKwDmoBase::Lock(LONG)
{
    return S_OK;
}

const WAVEFORMATEX* KwDmoWaveFormat(const DMO_MEDIA_TYPE& aType)
{
    if (aType.formattype != FORMAT_WaveFormatEx || aType.pbFormat == nullptr || aType.cbFormat < sizeof(WAVEFORMATEX)) {
        return nullptr;
    }
    auto* format = reinterpret_cast<const WAVEFORMATEX*>(aType.pbFormat);
    if (sizeof(WAVEFORMATEX) + format->cbSize > aType.cbFormat) {
        return nullptr;
    }
    return format;
}

const VIDEOINFOHEADER* KwDmoVideoInfo(const DMO_MEDIA_TYPE& aType)
{
    if (aType.formattype != FORMAT_VideoInfo || aType.pbFormat == nullptr || aType.cbFormat < sizeof(VIDEOINFOHEADER)) {
        return nullptr;
    }
    return reinterpret_cast<const VIDEOINFOHEADER*>(aType.pbFormat);
}

HRESULT KwDmoMakePcmTypeLike(DMO_MEDIA_TYPE* aType, const WAVEFORMATEX& aLike)
{
    WAVEFORMATEX format{};
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = aLike.nChannels;
    format.nSamplesPerSec = aLike.nSamplesPerSec;
    format.wBitsPerSample = 16;
    format.nBlockAlign = static_cast<WORD>(2 * aLike.nChannels);
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    return KwDmoMakeWaveType(aType, MEDIASUBTYPE_PCM, format, nullptr, 0);
}

HRESULT KwDmoMakeWaveType(DMO_MEDIA_TYPE* aType, const GUID& aSubtype, const WAVEFORMATEX& aFormat, const BYTE* aExtra,
                          WORD aExtraSize)
{
    HRESULT hr = MoInitMediaType(aType, sizeof(WAVEFORMATEX) + aExtraSize);
    if (FAILED(hr)) {
        return hr;
    }
    aType->majortype = MEDIATYPE_Audio;
    aType->subtype = aSubtype;
    aType->bFixedSizeSamples = aSubtype == MEDIASUBTYPE_PCM;
    aType->lSampleSize = aFormat.nBlockAlign;
    aType->formattype = FORMAT_WaveFormatEx;
    WAVEFORMATEX format = aFormat;
    format.cbSize = aExtraSize;
    std::memcpy(aType->pbFormat, &format, sizeof(format));
    if (aExtraSize > 0) {
        std::memcpy(aType->pbFormat + sizeof(format), aExtra, aExtraSize);
    }
    return S_OK;
}

HRESULT KwDmoMakePartialType(DMO_MEDIA_TYPE* aType, const GUID& aMajor, const GUID& aSubtype)
{
    HRESULT hr = MoInitMediaType(aType, 0);
    if (FAILED(hr)) {
        return hr;
    }
    aType->majortype = aMajor;
    aType->subtype = aSubtype;
    aType->formattype = GUID_NULL;
    return S_OK;
}
