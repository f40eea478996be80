/*
 * Implements the common ground of the filters: media types, one reusable sample per allocator,
 * pins that connect and pass samples on, and the filter's stop, pause and run states. An output
 * pin's Connect offers its types in turn until the receiver's ReceiveConnection accepts one, then
 * sizes the allocator's buffer. After that a source takes the sample with GetDeliveryBuffer and
 * Deliver calls the receiver directly on the same thread. Connecting needs a stopped filter, and
 * connections and state changes hold the filter's recursive state lock, while delivery does not
 * take it here.
 */
#include "KwDshowBase.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "KwPlatformClock.h"
#include "KwPlatformThreads.h"

REFERENCE_TIME KwDshowNow()
{
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return now.QuadPart;
}

HRESULT KwDshowRgb24Type(CMediaType* aType, LONG aWidth, LONG aHeight, LONG* aSize)
{
    auto* info = reinterpret_cast<VIDEOINFO*>(aType->AllocFormat(sizeof(VIDEOINFO)));
    if (info == nullptr)
        return E_OUTOFMEMORY;
    BITMAPINFOHEADER& header = info->bmiHeader;
    header.biSize = 40;
    header.biWidth = aWidth;
    header.biHeight = aHeight;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    // The sign of the height only gives the row order, so the size uses its magnitude. Width 5 and
    // height -2 give 5 * 3 * 2 = 30 bytes, where rows aligned to four bytes would need 32.
    header.biSizeImage = static_cast<DWORD>(aWidth) * 3 * static_cast<DWORD>(aHeight < 0 ? -aHeight : aHeight);
    aType->majortype = MEDIATYPE_Video;
    aType->subtype = MEDIASUBTYPE_RGB24;
    aType->formattype = FORMAT_VideoInfo;
    aType->bFixedSizeSamples = TRUE;
    aType->bTemporalCompression = FALSE;
    aType->lSampleSize = header.biSizeImage;
    *aSize = static_cast<LONG>(header.biSizeImage);
    return S_OK;
}

HRESULT KwDshowPcmType(CMediaType* aType, WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec,
                       LONG* aBytesPerSecond)
{
    auto* format = reinterpret_cast<WAVEFORMATEX*>(aType->AllocFormat(sizeof(WAVEFORMATEX)));
    if (format == nullptr)
        return E_OUTOFMEMORY;
    format->wFormatTag = WAVE_FORMAT_PCM;
    format->nChannels = aChannels;
    format->nSamplesPerSec = aSamplesPerSec;
    format->wBitsPerSample = aBitsPerSample;
    // Multiplied before dividing by 8: 16 bits and 2 channels give 32 / 8 = 4 bytes per block, and
    // at 44100 samples a second the next line gives 176400 bytes.
    format->nBlockAlign = static_cast<WORD>(aBitsPerSample * aChannels / 8);
    format->nAvgBytesPerSec = format->nBlockAlign * aSamplesPerSec;
    aType->majortype = MEDIATYPE_Audio;
    aType->subtype = MEDIASUBTYPE_PCM;
    aType->formattype = FORMAT_WaveFormatEx;
    aType->bFixedSizeSamples = TRUE;
    aType->bTemporalCompression = FALSE;
    aType->lSampleSize = format->nBlockAlign;
    *aBytesPerSecond = static_cast<LONG>(format->nAvgBytesPerSec);
    return S_OK;
}

HRESULT KwDshowOneBuffer(CMemAllocator* aAllocator, ALLOCATOR_PROPERTIES* aRequest, LONG aSize)
{
    aRequest->cBuffers = 1;
    aRequest->cbBuffer = aSize;
    ALLOCATOR_PROPERTIES actual = {};
    // The granted size is compared as well as the result, since an allocator may succeed with less
    // than was asked.
    if (aAllocator->SetProperties(aRequest, &actual) != S_OK || actual.cbBuffer < aRequest->cbBuffer)
        return E_FAIL;
    return S_OK;
}

// --- CMediaType

CMediaType::CMediaType()
{
    // The cast keeps the zeroing to the plain base structure. It has to happen before any Set or
    // Clear, which free whatever pbFormat and pUnk point to.
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
}

CMediaType::CMediaType(const CMediaType& aOther) : CMediaType()
{
    Set(aOther);
}

CMediaType& CMediaType::operator=(const CMediaType& aOther)
{
    // Set begins by clearing this object, so assigning a type to itself would wipe the source
    // before it is copied.
    if (this != &aOther)
        Set(aOther);
    return *this;
}

CMediaType::~CMediaType()
{
    Clear();
}

void CMediaType::Set(const AM_MEDIA_TYPE& aType)
{
    // Releases the old block and reference first, because MoCopyMediaType overwrites them; aType
    // must therefore not be this same object.
    Clear();
    MoCopyMediaType(this, &aType);
}

BYTE* CMediaType::AllocFormat(ULONG aSize)
{
    // The old block goes first, so pointers from an earlier call are dead even when the new
    // allocation fails. The other fields, GUIDs included, stay as they were.
    CoTaskMemFree(pbFormat);
    pbFormat = static_cast<BYTE*>(CoTaskMemAlloc(aSize));
    cbFormat = pbFormat != nullptr ? aSize : 0;
    if (pbFormat != nullptr)
        std::memset(pbFormat, 0, aSize);
    return pbFormat;
}

void CMediaType::Clear()
{
    MoFreeMediaType(this);
    // MoFreeMediaType resets only the owned parts; this also returns the GUIDs, flags and sample
    // size to zero.
    std::memset(static_cast<AM_MEDIA_TYPE*>(this), 0, sizeof(AM_MEDIA_TYPE));
}

// --- CMediaSample and CMemAllocator

CMediaSample::CMediaSample(LONG aSize) : m_size(std::max<LONG>(aSize, 0))
{
    // A negative size was clamped to 0, and size 0 allocates nothing. IsReady accepts that case,
    // so a null buffer means failure only when m_size is positive.
    if (m_size > 0)
        m_buffer = new (std::nothrow) BYTE[m_size];
}

CMediaSample::~CMediaSample()
{
    delete[] m_buffer;
}

HRESULT CMediaSample::QueryInterface(REFIID aIid, void** aObject)
{
    if (aObject == nullptr)
        return E_POINTER;
    if (aIid == IID_IUnknown || aIid == IID_IMediaSample) {
        *aObject = static_cast<IMediaSample*>(this);
        AddRef();
        return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
}

ULONG CMediaSample::AddRef()
{
    return ++m_ref;
}

ULONG CMediaSample::Release()
{
    // The count is kept in a local because the member is gone after the delete, and the atomic
    // decrement lets just one caller see zero.
    const LONG left = --m_ref;
    if (left == 0)
        delete this;
    return left;
}

// The pointer is borrowed: it stays valid only while the caller holds a reference to the sample,
// and it is null for a sample of size 0.
HRESULT CMediaSample::GetPointer(BYTE** aBuffer)
{
    if (aBuffer == nullptr)
        return E_POINTER;
    *aBuffer = m_buffer;
    return S_OK;
}

HRESULT CMediaSample::GetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aEnd)
{
    if (!m_timed)
        return VFW_E_NOT_FOUND;
    if (aStart != nullptr)
        *aStart = m_start;
    if (aEnd != nullptr)
        *aEnd = m_end;
    return S_OK;
}

// A null start marks the sample as untimed, and GetTime then answers VFW_E_NOT_FOUND. A null end
// makes the end equal the start: start 500 without an end is stored as 500 to 500.
HRESULT CMediaSample::SetTime(REFERENCE_TIME* aStart, REFERENCE_TIME* aEnd)
{
    m_timed = aStart != nullptr;
    m_start = aStart != nullptr ? *aStart : 0;
    m_end = aEnd != nullptr ? *aEnd : m_start;
    return S_OK;
}

HRESULT CMediaSample::SetActualDataLength(LONG aLength)
{
    // Both 0 and the full m_size are accepted. The length stays with the sample when it is handed
    // out again, until the next call changes it.
    if (aLength < 0 || aLength > m_size)
        return E_INVALIDARG;
    m_length = aLength;
    return S_OK;
}

CMemAllocator::~CMemAllocator()
{
    // Gives up only the allocator's own reference; a sample still held elsewhere lives on until
    // its last Release.
    if (m_sample != nullptr)
        m_sample->Release();
}

HRESULT CMemAllocator::SetProperties(const ALLOCATOR_PROPERTIES* aRequest, ALLOCATOR_PROPERTIES* aActual)
{
    if (aRequest == nullptr || aActual == nullptr)
        return E_POINTER;
    // A repeated request replaces the sample. Holders of the old one keep it, but GetBuffer no
    // longer returns it.
    if (m_sample != nullptr)
        m_sample->Release();
    m_sample = new (std::nothrow) CMediaSample(aRequest->cbBuffer);
    // The object can be created while its buffer allocation fails; such a sample is dropped so
    // that GetBuffer never hands it out.
    if (m_sample != nullptr && !m_sample->IsReady()) {
        m_sample->Release();
        m_sample = nullptr;
    }
    *aActual = {};
    if (m_sample == nullptr)
        return E_OUTOFMEMORY;
    aActual->cBuffers = 1;
    // Reports the size after clamping, so a negative request shows up as 0.
    aActual->cbBuffer = m_sample->GetSize();
    aActual->cbAlign = 1;
    return S_OK;
}

// Does not wait for the sample to come back: two calls return the same object with two references,
// so whoever fills it must know the previous user is done.
CMediaSample* CMemAllocator::GetBuffer()
{
    if (m_sample != nullptr)
        m_sample->AddRef();
    return m_sample;
}

// --- CBasePin

CBasePin::CBasePin(CBaseFilter* aFilter, LPCWSTR aName, PIN_DIRECTION aDirection)
    : m_pFilter(aFilter), m_name(aName != nullptr ? aName : u""), m_direction(aDirection)
{}

CBasePin::~CBasePin()
{
    if (m_connected != nullptr)
        m_connected->Release();
}

HRESULT CBasePin::QueryInterface(REFIID aIid, void** aObject)
{
    // Goes through the virtual call so that a derived pin can add interfaces by overriding that
    // one method.
    return NonDelegatingQueryInterface(aIid, aObject);
}

ULONG CBasePin::AddRef()
{
    return m_pFilter->AddRef();
}

ULONG CBasePin::Release()
{
    // May destroy the filter, and this pin with it, when the last reference goes; the pin must not
    // be used afterwards unless another reference is held.
    return m_pFilter->Release();
}

HRESULT CBasePin::NonDelegatingQueryInterface(REFIID aIid, void** aObject)
{
    if (aObject == nullptr)
        return E_POINTER;
    if (aIid == IID_IUnknown || aIid == IID_IPin) {
        *aObject = static_cast<IPin*>(this);
        AddRef();
        return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
}

// Undoes this side only. The peer keeps its own pointer and reference until its Disconnect is
// called too. A pin that is not connected answers S_FALSE, which still counts as success.
HRESULT CBasePin::Disconnect()
{
    std::lock_guard<std::recursive_mutex> lock(*m_pFilter->StateLock());
    if (m_connected == nullptr)
        return S_FALSE;
    m_connected->Release();
    m_connected = nullptr;
    m_mt.Clear();
    return S_OK;
}

HRESULT CBasePin::ConnectedTo(IPin** aPin)
{
    if (aPin == nullptr)
        return E_POINTER;
    *aPin = m_connected;
    if (m_connected == nullptr)
        return VFW_E_NOT_CONNECTED;
    m_connected->AddRef();
    return S_OK;
}

HRESULT CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* aType)
{
    if (aType == nullptr)
        return E_POINTER;
    if (m_connected == nullptr)
        return VFW_E_NOT_CONNECTED;
    // The caller owns the copy and frees it with MoFreeMediaType; whatever aType held before is
    // overwritten, not freed.
    return MoCopyMediaType(aType, &m_mt);
}

HRESULT CBasePin::QueryFilter(IBaseFilter** aFilter)
{
    if (aFilter == nullptr)
        return E_POINTER;
    *aFilter = m_pFilter;
    m_pFilter->AddRef();
    return S_OK;
}

HRESULT CBasePin::QueryDirection(PIN_DIRECTION* aDirection)
{
    if (aDirection == nullptr)
        return E_POINTER;
    *aDirection = m_direction;
    return S_OK;
}

HRESULT CBasePin::GetMediaType(int aIndex, AM_MEDIA_TYPE* aType)
{
    if (aType == nullptr)
        return E_POINTER;
    CMediaType type;
    HRESULT result;
    {
        // Locked only while the virtual call fills the local type; the copy for the caller needs
        // no lock. If that call does not return S_OK, aType is left untouched.
        std::lock_guard<std::recursive_mutex> lock(*m_pFilter->StateLock());
        result = GetMediaType(aIndex, &type);
    }
    if (result != S_OK)
        return result;
    return MoCopyMediaType(aType, &type);
}

HRESULT CBasePin::GetMediaType(int, CMediaType*)
{
    return S_FALSE;
}

HRESULT CBasePin::SetMediaType(const CMediaType& aType)
{
    m_mt = aType;
    return S_OK;
}

HRESULT CBasePin::NewSegment(REFERENCE_TIME aStart, REFERENCE_TIME aStop, double aRate)
{
    m_tStart = aStart;
    m_tStop = aStop;
    m_dRate = aRate;
    return S_OK;
}

// --- CBaseOutputPin

CBaseOutputPin::CBaseOutputPin(CBaseFilter* aFilter, LPCWSTR aName) : CBasePin(aFilter, aName, PINDIR_OUTPUT) {}

CBaseOutputPin::~CBaseOutputPin()
{
    delete m_allocator;
}

// Walks the offered types from index 0 and settles on the first that both pins accept. The loop
// has no bound of its own: GetMediaType must stop returning S_OK past the last type.
HRESULT CBaseOutputPin::Connect(IPin* aReceiver, const AM_MEDIA_TYPE* aType)
{
    if (aReceiver == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(*m_pFilter->StateLock());
    if (m_connected != nullptr)
        return VFW_E_ALREADY_CONNECTED;
    if (m_pFilter->State() != State_Stopped)
        return VFW_E_WRONG_STATE;
    for (int i = 0;; ++i) {
        CMediaType type;
        if (GetMediaType(i, &type) != S_OK)
            return VFW_E_NO_ACCEPTABLE_TYPES;
        // A requested type narrows the search by major type and subtype only. GUID_NULL as the
        // subtype matches any subtype, and the requested format block is not compared.
        if (aType != nullptr &&
            (aType->majortype != type.majortype || (aType->subtype != GUID_NULL && aType->subtype != type.subtype)))
            continue;
        // The pin's own check comes first, so the receiver never sees a type this side refuses.
        // Once ReceiveConnection succeeds, the receiver already holds a reference to this pin.
        if (CheckMediaType(&type) != S_OK || aReceiver->ReceiveConnection(this, &type) != S_OK)
            continue;
        m_connected = aReceiver;
        m_connected->AddRef();
        // Stored before DecideBufferSize, so that an override can work out the size from the
        // agreed type.
        SetMediaType(type);
        if (m_allocator == nullptr)
            m_allocator = new (std::nothrow) CMemAllocator;
        // Starts with one buffer of 0 bytes, alignment 1 and no prefix; DecideBufferSize is left
        // to put in the real size.
        ALLOCATOR_PROPERTIES request = {1, 0, 1, 0};
        if (m_allocator == nullptr || DecideBufferSize(m_allocator, &request) != S_OK) {
            // Both sides are already connected here, so each has to be undone. A failure at this
            // point ends the attempt; later types are not tried.
            aReceiver->Disconnect();
            Disconnect();
            return E_FAIL;
        }
        return S_OK;
    }
}

HRESULT CBaseOutputPin::Disconnect()
{
    // The allocator and its sample are kept, and the next Connect sizes them anew.
    return CBasePin::Disconnect();
}

HRESULT CBaseOutputPin::GetDeliveryBuffer(IMediaSample** aSample)
{
    if (aSample == nullptr)
        return E_POINTER;
    *aSample = m_allocator != nullptr ? m_allocator->GetBuffer() : nullptr;
    return *aSample != nullptr ? S_OK : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::Deliver(IMediaSample* aSample)
{
    // Runs the receiver's Receive before returning and passes its result back, including the
    // S_FALSE that a flushing input pin gives.
    return m_connected != nullptr ? m_connected->Receive(aSample) : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndOfStream()
{
    return m_connected != nullptr ? m_connected->EndOfStream() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverBeginFlush()
{
    return m_connected != nullptr ? m_connected->BeginFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverEndFlush()
{
    return m_connected != nullptr ? m_connected->EndFlush() : VFW_E_NOT_CONNECTED;
}

HRESULT CBaseOutputPin::DeliverNewSegment(REFERENCE_TIME aStart, REFERENCE_TIME aStop, double aRate)
{
    return m_connected != nullptr ? m_connected->NewSegment(aStart, aStop, aRate) : VFW_E_NOT_CONNECTED;
}

// --- CBaseInputPin

CBaseInputPin::CBaseInputPin(CBaseFilter* aFilter, LPCWSTR aName) : CBasePin(aFilter, aName, PINDIR_INPUT) {}

// The checks run before anything changes, and the peer is stored last, so a refusal by
// SetMediaType leaves the pin unconnected.
HRESULT CBaseInputPin::ReceiveConnection(IPin* aConnector, const AM_MEDIA_TYPE* aType)
{
    if (aConnector == nullptr || aType == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(*m_pFilter->StateLock());
    if (m_connected != nullptr)
        return VFW_E_ALREADY_CONNECTED;
    if (m_pFilter->State() != State_Stopped)
        return VFW_E_WRONG_STATE;
    if (CheckMediaType(aType) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    CMediaType type;
    type.Set(*aType);
    if (SetMediaType(type) != S_OK)
        return VFW_E_TYPE_NOT_ACCEPTED;
    m_connected = aConnector;
    m_connected->AddRef();
    return S_OK;
}

HRESULT CBaseInputPin::BeginFlush()
{
    // The flag is atomic because Receive reads it without the state lock, possibly on another
    // thread.
    m_flushing = true;
    return S_OK;
}

HRESULT CBaseInputPin::EndFlush()
{
    m_flushing = false;
    return S_OK;
}

HRESULT CBaseInputPin::Receive(IMediaSample* aSample)
{
    if (aSample == nullptr)
        return E_POINTER;
    // S_FALSE is a success code, so a sender has to compare with S_OK to notice the refusal;
    // FAILED would miss it.
    if (m_flushing)
        return S_FALSE;
    return m_pFilter->State() == State_Stopped ? VFW_E_WRONG_STATE : S_OK;
}

// --- CBaseFilter

CBaseFilter::CBaseFilter(const CLSID& aClass) : m_class(aClass) {}

CBaseFilter::~CBaseFilter() = default;

HRESULT CBaseFilter::QueryInterface(REFIID aIid, void** aObject)
{
    return NonDelegatingQueryInterface(aIid, aObject);
}

ULONG CBaseFilter::AddRef()
{
    return ++m_ref;
}

ULONG CBaseFilter::Release()
{
    const LONG left = --m_ref;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CBaseFilter::NonDelegatingQueryInterface(REFIID aIid, void** aObject)
{
    if (aObject == nullptr)
        return E_POINTER;
    if (aIid == IID_IUnknown || aIid == IID_IBaseFilter) {
        *aObject = static_cast<IBaseFilter*>(this);
        AddRef();
        return S_OK;
    }
    *aObject = nullptr;
    return E_NOINTERFACE;
}

// Each connected pin gets Inactive even after one has failed, and the first failure is returned.
// If pin 0 fails and pin 1 succeeds, the caller gets pin 0's error and the filter is stopped all
// the same.
HRESULT CBaseFilter::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    if (m_State == State_Stopped)
        return S_OK;
    HRESULT result = S_OK;
    for (int i = 0; i < GetPinCount(); ++i) {
        // The cast has no check, so GetPin must return CBasePin objects for each index below
        // GetPinCount.
        auto* pin = static_cast<CBasePin*>(GetPin(i));
        if (pin->IsConnected()) {
            const HRESULT pinResult = pin->Inactive();
            if (FAILED(pinResult) && SUCCEEDED(result))
                result = pinResult;
        }
    }
    m_State = State_Stopped;
    return result;
}

HRESULT CBaseFilter::Pause()
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    // Pins are activated only when leaving the stopped state; going from running to paused changes
    // just m_State. If Active fails, the state stays stopped.
    if (m_State == State_Stopped) {
        for (int i = 0; i < GetPinCount(); ++i) {
            auto* pin = static_cast<CBasePin*>(GetPin(i));
            if (pin->IsConnected()) {
                const HRESULT result = pin->Active();
                if (FAILED(result))
                    return result;
            }
        }
    }
    m_State = State_Paused;
    return S_OK;
}

HRESULT CBaseFilter::Run(REFERENCE_TIME aStart)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    m_tStart = aStart;
    if (m_State == State_Stopped) {
        // Takes the pins through Active before they run. Pause locks m_stateLock again on this
        // thread, which is why the mutex is recursive.
        const HRESULT result = Pause();
        if (FAILED(result))
            return result;
    }
    // A Run on a running filter only replaces m_tStart; the pins are not told again.
    if (m_State != State_Running) {
        for (int i = 0; i < GetPinCount(); ++i) {
            auto* pin = static_cast<CBasePin*>(GetPin(i));
            if (pin->IsConnected())
                pin->Run(aStart);
        }
    }
    m_State = State_Running;
    return S_OK;
}

// The time limit is ignored and the current state returned at once, since the transitions here
// finish before their calls return.
HRESULT CBaseFilter::GetState(DWORD, FILTER_STATE* aState)
{
    if (aState == nullptr)
        return E_POINTER;
    *aState = m_State;
    return S_OK;
}

HRESULT CBaseFilter::JoinFilterGraph(IFilterGraph* aGraph, LPCWSTR aName)
{
    std::lock_guard<std::recursive_mutex> lock(m_stateLock);
    // Stored without AddRef, so the filter does not keep its graph alive; a null graph clears the
    // link.
    m_pGraph = aGraph;
    m_name = aName != nullptr ? aName : u"";
    return S_OK;
}
