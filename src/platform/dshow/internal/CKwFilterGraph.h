#pragma once
// The filter graph manager: the filters it holds, direct connections, Render onto the default renderers, the
// graph's state (changed downstream first, so that a renderer is ready before its source delivers), seeking
// through the first source pin that seeks, and the default renderers' window and volume.
#include <vector>

#include "KwDshowBase.h"

class CKwVideoRenderer;
class CKwAudioRenderer;

class CKwFilterGraph : public IGraphBuilder,
                       public IMediaControl,
                       public IMediaSeeking,
                       public IVideoWindow,
                       public IBasicAudio
{
public:
    static HRESULT Make(IUnknown** aObject);

    HRESULT QueryInterface(REFIID aIid, void** aObject) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT AddFilter(IBaseFilter* aFilter, LPCWSTR aName) override;
    HRESULT RemoveFilter(IBaseFilter* aFilter) override;
    HRESULT ConnectDirect(IPin* aOut, IPin* aIn, const AM_MEDIA_TYPE* aType) override;
    HRESULT Connect(IPin* aOut, IPin* aIn) override;
    HRESULT Render(IPin* aOut) override;

    HRESULT Run() override;
    HRESULT Pause() override;
    HRESULT Stop() override;
    HRESULT GetState(LONG aMilliseconds, OAFilterState* aState) override;

    HRESULT GetCapabilities(DWORD* aCapabilities) override;
    HRESULT GetDuration(LONGLONG* aDuration) override;
    HRESULT GetStopPosition(LONGLONG* aStop) override;
    HRESULT GetCurrentPosition(LONGLONG* aCurrent) override;
    HRESULT SetPositions(LONGLONG* aCurrent, DWORD aCurrentFlags, LONGLONG* aStop, DWORD aStopFlags) override;
    HRESULT SetRate(double aRate) override;

    HRESULT put_Owner(OAHWND aOwner) override;
    HRESULT get_Owner(OAHWND* aOwner) override;
    HRESULT put_WindowStyle(LONG aStyle) override;
    HRESULT SetWindowPosition(LONG aLeft, LONG aTop, LONG aWidth, LONG aHeight) override;
    HRESULT GetWindowPosition(LONG* aLeft, LONG* aTop, LONG* aWidth, LONG* aHeight) override;
    HRESULT SetWindowForeground(LONG aFocus) override;
    HRESULT put_MessageDrain(OAHWND aDrain) override;
    HRESULT get_FullScreenMode(LONG* aMode) override;
    HRESULT put_FullScreenMode(LONG aMode) override;
    HRESULT HideCursor(LONG aHide) override;

    HRESULT put_Volume(LONG aVolume) override;
    HRESULT get_Volume(LONG* aVolume) override;

private:
    CKwFilterGraph() = default;
    ~CKwFilterGraph() override;
    // Downstream first: a filter after every filter it feeds.
    std::vector<IBaseFilter*> Downstream();
    // AddRef'ed; null when no source pin seeks.
    IMediaSeeking* Seeker();
    CKwVideoRenderer* VideoRenderer();
    CKwAudioRenderer* AudioRenderer();

    std::atomic<LONG> m_ref{1};
    std::recursive_mutex m_lock;
    std::vector<IBaseFilter*> m_filters;
    FILTER_STATE m_state = State_Stopped;
    REFERENCE_TIME m_start = 0;
    REFERENCE_TIME m_pausedAt = 0; // stream time at the last pause from running
};
