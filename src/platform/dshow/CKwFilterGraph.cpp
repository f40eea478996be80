#include "internal/CKwFilterGraph.h"

#include <algorithm>
#include <new>

#include "internal/CKwDefaultRenderers.h"

HRESULT CKwFilterGraph::Make(IUnknown** aObject)
{
    auto* graph = new (std::nothrow) CKwFilterGraph;
    *aObject = static_cast<IGraphBuilder*>(graph);
    return graph != nullptr ? S_OK : E_OUTOFMEMORY;
}

CKwFilterGraph::~CKwFilterGraph()
{
    Stop();
    while (!m_filters.empty())
        RemoveFilter(m_filters.back());
}

HRESULT CKwFilterGraph::QueryInterface(REFIID aIid, void** aObject)
{
    if (aObject == nullptr)
        return E_POINTER;
    if (aIid == IID_IUnknown || aIid == IID_IGraphBuilder || aIid == IID_IFilterGraph)
        *aObject = static_cast<IGraphBuilder*>(this);
    else if (aIid == IID_IMediaControl)
        *aObject = static_cast<IMediaControl*>(this);
    else if (aIid == IID_IMediaSeeking)
        *aObject = static_cast<IMediaSeeking*>(this);
    else if (aIid == IID_IVideoWindow)
        *aObject = static_cast<IVideoWindow*>(this);
    else if (aIid == IID_IBasicAudio)
        *aObject = static_cast<IBasicAudio*>(this);
    else {
        *aObject = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CKwFilterGraph::AddRef()
{
    return ++m_ref;
}

ULONG CKwFilterGraph::Release()
{
    const LONG left = --m_ref;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CKwFilterGraph::AddFilter(IBaseFilter* aFilter, LPCWSTR aName)
{
    if (aFilter == nullptr)
        return E_POINTER;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (std::find(m_filters.begin(), m_filters.end(), aFilter) != m_filters.end())
        return VFW_E_WRONG_STATE;
    aFilter->AddRef();
    m_filters.push_back(aFilter);
    aFilter->JoinFilterGraph(this, aName);
    return S_OK;
}

HRESULT CKwFilterGraph::RemoveFilter(IBaseFilter* aFilter)
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    auto found = std::find(m_filters.begin(), m_filters.end(), aFilter);
    if (found == m_filters.end())
        return VFW_E_NOT_FOUND;
    aFilter->Stop();
    for (int i = 0; i < aFilter->GetPinCount(); ++i) {
        IPin* pin = aFilter->GetPin(i);
        IPin* other = nullptr;
        if (pin->ConnectedTo(&other) == S_OK) {
            other->Disconnect();
            other->Release();
            pin->Disconnect();
        }
    }
    m_filters.erase(found);
    aFilter->JoinFilterGraph(nullptr, nullptr);
    aFilter->Release();
    return S_OK;
}

HRESULT CKwFilterGraph::ConnectDirect(IPin* aOut, IPin* aIn, const AM_MEDIA_TYPE* aType)
{
    if (aOut == nullptr || aIn == nullptr)
        return E_POINTER;
    PIN_DIRECTION out;
    PIN_DIRECTION in;
    if (aOut->QueryDirection(&out) != S_OK || aIn->QueryDirection(&in) != S_OK || out != PINDIR_OUTPUT ||
        in != PINDIR_INPUT)
        return E_INVALIDARG;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state != State_Stopped)
        return VFW_E_WRONG_STATE;
    return aOut->Connect(aIn, aType);
}

HRESULT CKwFilterGraph::Connect(IPin* aOut, IPin* aIn)
{
    return ConnectDirect(aOut, aIn, nullptr);
}

HRESULT CKwFilterGraph::Render(IPin* aOut)
{
    if (aOut == nullptr)
        return E_POINTER;
    AM_MEDIA_TYPE type = {};
    if (aOut->GetMediaType(0, &type) != S_OK)
        return VFW_E_CANNOT_RENDER;
    const GUID major = type.majortype;
    MoFreeMediaType(&type);
    CBaseRenderer* renderer = nullptr;
    if (major == MEDIATYPE_Video)
        renderer = new (std::nothrow) CKwVideoRenderer;
    else if (major == MEDIATYPE_Audio)
        renderer = new (std::nothrow) CKwAudioRenderer;
    if (renderer == nullptr)
        return VFW_E_CANNOT_RENDER;
    HRESULT result = AddFilter(renderer, nullptr);
    if (result == S_OK) {
        result = ConnectDirect(aOut, renderer->GetPin(0), nullptr);
        if (result != S_OK)
            RemoveFilter(renderer);
    }
    renderer->Release();
    return result == S_OK ? S_OK : VFW_E_CANNOT_RENDER;
}

std::vector<IBaseFilter*> CKwFilterGraph::Downstream()
{
    // A filter comes after every filter its output pins feed.
    std::vector<IBaseFilter*> order;
    auto placed = [&](IBaseFilter* aFilter) { return std::find(order.begin(), order.end(), aFilter) != order.end(); };
    auto feedsOnlyPlaced = [&](IBaseFilter* aFilter) {
        for (int i = 0; i < aFilter->GetPinCount(); ++i) {
            IPin* pin = aFilter->GetPin(i);
            PIN_DIRECTION direction;
            IPin* other = nullptr;
            if (pin->QueryDirection(&direction) != S_OK || direction != PINDIR_OUTPUT ||
                pin->ConnectedTo(&other) != S_OK)
                continue;
            IBaseFilter* next = nullptr;
            other->QueryFilter(&next);
            other->Release();
            const bool ready = next == nullptr || placed(next) ||
                               std::find(m_filters.begin(), m_filters.end(), next) == m_filters.end();
            if (next != nullptr)
                next->Release();
            if (!ready)
                return false;
        }
        return true;
    };
    while (order.size() < m_filters.size()) {
        bool progress = false;
        for (IBaseFilter* filter : m_filters) {
            if (!placed(filter) && feedsOnlyPlaced(filter)) {
                order.push_back(filter);
                progress = true;
            }
        }
        if (!progress) {
            for (IBaseFilter* filter : m_filters)
                if (!placed(filter))
                    order.push_back(filter);
        }
    }
    return order;
}

HRESULT CKwFilterGraph::Run()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Running)
        return S_OK;
    if (m_state == State_Stopped) {
        const HRESULT paused = Pause();
        if (FAILED(paused))
            return paused;
    }
    m_start = KwDshowNow() - m_pausedAt;
    HRESULT result = S_OK;
    for (IBaseFilter* filter : Downstream()) {
        const HRESULT one = filter->Run(m_start);
        if (FAILED(one) && SUCCEEDED(result))
            result = one;
    }
    m_state = State_Running;
    return result;
}

HRESULT CKwFilterGraph::Pause()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_state == State_Paused)
        return S_OK;
    m_pausedAt = m_state == State_Running ? KwDshowNow() - m_start : 0;
    HRESULT result = S_OK;
    for (IBaseFilter* filter : Downstream()) {
        const HRESULT one = filter->Pause();
        if (FAILED(one) && SUCCEEDED(result))
            result = one;
    }
    m_state = State_Paused;
    return result;
}

HRESULT CKwFilterGraph::Stop()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    HRESULT result = S_OK;
    for (IBaseFilter* filter : Downstream()) {
        const HRESULT one = filter->Stop();
        if (FAILED(one) && SUCCEEDED(result))
            result = one;
    }
    m_state = State_Stopped;
    m_pausedAt = 0;
    return result;
}

HRESULT CKwFilterGraph::GetState(LONG aMilliseconds, OAFilterState* aState)
{
    if (aState == nullptr)
        return E_POINTER;
    std::vector<IBaseFilter*> filters;
    {
        std::lock_guard<std::recursive_mutex> lock(m_lock);
        *aState = m_state;
        filters = m_filters;
        for (IBaseFilter* filter : filters)
            filter->AddRef();
    }
    HRESULT result = S_OK;
    for (IBaseFilter* filter : filters) {
        FILTER_STATE state;
        if (result == S_OK &&
            filter->GetState(static_cast<DWORD>(std::max<LONG>(aMilliseconds, 0)), &state) == VFW_S_STATE_INTERMEDIATE)
            result = VFW_S_STATE_INTERMEDIATE;
        filter->Release();
    }
    return result;
}

IMediaSeeking* CKwFilterGraph::Seeker()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (IBaseFilter* filter : m_filters) {
        for (int i = 0; i < filter->GetPinCount(); ++i) {
            IPin* pin = filter->GetPin(i);
            PIN_DIRECTION direction;
            IMediaSeeking* seeking = nullptr;
            if (pin->QueryDirection(&direction) == S_OK && direction == PINDIR_OUTPUT &&
                pin->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&seeking)) == S_OK)
                return seeking;
        }
    }
    return nullptr;
}

HRESULT CKwFilterGraph::GetCapabilities(DWORD* aCapabilities)
{
    if (aCapabilities == nullptr)
        return E_POINTER;
    *aCapabilities = 0;
    IMediaSeeking* seeking = Seeker();
    if (seeking == nullptr)
        return E_NOTIMPL;
    const HRESULT result = seeking->GetCapabilities(aCapabilities);
    seeking->Release();
    return result;
}

HRESULT CKwFilterGraph::GetDuration(LONGLONG* aDuration)
{
    if (aDuration == nullptr)
        return E_POINTER;
    *aDuration = 0;
    IMediaSeeking* seeking = Seeker();
    if (seeking == nullptr)
        return E_NOTIMPL;
    const HRESULT result = seeking->GetDuration(aDuration);
    seeking->Release();
    return result;
}

HRESULT CKwFilterGraph::GetStopPosition(LONGLONG* aStop)
{
    IMediaSeeking* seeking = Seeker();
    if (seeking == nullptr)
        return E_NOTIMPL;
    const HRESULT result = seeking->GetStopPosition(aStop);
    seeking->Release();
    return result;
}

HRESULT CKwFilterGraph::GetCurrentPosition(LONGLONG* aCurrent)
{
    IMediaSeeking* seeking = Seeker();
    if (seeking == nullptr)
        return E_NOTIMPL;
    const HRESULT result = seeking->GetCurrentPosition(aCurrent);
    seeking->Release();
    return result;
}

HRESULT CKwFilterGraph::SetPositions(LONGLONG* aCurrent, DWORD aCurrentFlags, LONGLONG* aStop, DWORD aStopFlags)
{
    IMediaSeeking* seeking = Seeker();
    if (seeking == nullptr)
        return E_NOTIMPL;
    const HRESULT result = seeking->SetPositions(aCurrent, aCurrentFlags, aStop, aStopFlags);
    seeking->Release();
    return result;
}

HRESULT CKwFilterGraph::SetRate(double aRate)
{
    IMediaSeeking* seeking = Seeker();
    if (seeking == nullptr)
        return E_NOTIMPL;
    const HRESULT result = seeking->SetRate(aRate);
    seeking->Release();
    return result;
}

CKwVideoRenderer* CKwFilterGraph::VideoRenderer()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (IBaseFilter* filter : m_filters)
        if (auto* video = dynamic_cast<CKwVideoRenderer*>(filter))
            return video;
    return nullptr;
}

CKwAudioRenderer* CKwFilterGraph::AudioRenderer()
{
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    for (IBaseFilter* filter : m_filters)
        if (auto* audio = dynamic_cast<CKwAudioRenderer*>(filter))
            return audio;
    return nullptr;
}

// The window calls go to the graph's video renderer; E_NOINTERFACE while it has none.
#define KW_WITH_VIDEO(aStatement)                                \
    CKwVideoRenderer* video = VideoRenderer();                   \
    if (video == nullptr)                                        \
        return E_NOINTERFACE;                                    \
    std::lock_guard<std::mutex> windowLock(video->m_windowLock); \
    aStatement;                                                  \
    return S_OK

HRESULT CKwFilterGraph::put_Owner(OAHWND aOwner)
{
    KW_WITH_VIDEO(video->SetOwner(aOwner));
}

HRESULT CKwFilterGraph::get_Owner(OAHWND* aOwner)
{
    if (aOwner == nullptr)
        return E_POINTER;
    KW_WITH_VIDEO(*aOwner = video->m_owner);
}

HRESULT CKwFilterGraph::put_WindowStyle(LONG aStyle)
{
    KW_WITH_VIDEO(video->m_style = aStyle);
}

HRESULT CKwFilterGraph::SetWindowPosition(LONG aLeft, LONG aTop, LONG aWidth, LONG aHeight)
{
    if (aWidth < 0 || aHeight < 0)
        return E_INVALIDARG;
    KW_WITH_VIDEO(video->SetPlace(aLeft, aTop, aWidth, aHeight));
}

HRESULT CKwFilterGraph::GetWindowPosition(LONG* aLeft, LONG* aTop, LONG* aWidth, LONG* aHeight)
{
    if (aLeft == nullptr || aTop == nullptr || aWidth == nullptr || aHeight == nullptr)
        return E_POINTER;
    KW_WITH_VIDEO(*aLeft = video->m_left; *aTop = video->m_top; *aWidth = video->m_width; *aHeight = video->m_height);
}

HRESULT CKwFilterGraph::SetWindowForeground(LONG)
{
    KW_WITH_VIDEO((void)0);
}

HRESULT CKwFilterGraph::put_MessageDrain(OAHWND aDrain)
{
    KW_WITH_VIDEO(video->SetDrain(aDrain));
}

HRESULT CKwFilterGraph::get_FullScreenMode(LONG* aMode)
{
    if (aMode == nullptr)
        return E_POINTER;
    KW_WITH_VIDEO(*aMode = video->m_fullScreen);
}

HRESULT CKwFilterGraph::put_FullScreenMode(LONG aMode)
{
    KW_WITH_VIDEO(video->m_fullScreen = aMode != 0 ? -1 : 0);
}

HRESULT CKwFilterGraph::HideCursor(LONG aHide)
{
    KW_WITH_VIDEO(video->m_cursorHidden = aHide != 0 ? -1 : 0);
}

#undef KW_WITH_VIDEO

HRESULT CKwFilterGraph::put_Volume(LONG aVolume)
{
    CKwAudioRenderer* audio = AudioRenderer();
    if (audio == nullptr)
        return E_NOINTERFACE;
    if (aVolume < -10000 || aVolume > 0)
        return E_INVALIDARG;
    audio->m_volume = aVolume;
    return S_OK;
}

HRESULT CKwFilterGraph::get_Volume(LONG* aVolume)
{
    if (aVolume == nullptr)
        return E_POINTER;
    CKwAudioRenderer* audio = AudioRenderer();
    if (audio == nullptr)
        return E_NOINTERFACE;
    *aVolume = audio->m_volume;
    return S_OK;
}
