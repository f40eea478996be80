#pragma once
// The default renderers Render adds: RGB24 pictures into a video window, PCM sound at a volume. Each hands what it
// renders to the test tap set when it was made.
#include "KwDshowBase.h"

class CKwTapRenderer : public CBaseRenderer
{
public:
    CKwTapRenderer(const CLSID& aClass, LPCWSTR aName);

protected:
    void Tap(KwRenderedSample* aSample);

private:
    KwRenderTap m_tap;
    void* m_tapContext;
};

class CKwVideoRenderer : public CKwTapRenderer
{
public:
    CKwVideoRenderer();
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) override;
    HRESULT SetMediaType(const CMediaType& aType) override;
    HRESULT DoRenderSample(IMediaSample* aSample) override;

    std::mutex m_windowLock;
    OAHWND m_owner = 0;
    OAHWND m_drain = 0;
    LONG m_style = 0;
    LONG m_left = 0;
    LONG m_top = 0;
    LONG m_width = 0;
    LONG m_height = 0;
    LONG m_fullScreen = 0;
    LONG m_cursorHidden = 0;

private:
    LONG m_pictureWidth = 0;
    LONG m_pictureHeight = 0;
};

class CKwAudioRenderer : public CKwTapRenderer
{
public:
    CKwAudioRenderer();
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) override;
    HRESULT SetMediaType(const CMediaType& aType) override;
    HRESULT DoRenderSample(IMediaSample* aSample) override;

    std::atomic<LONG> m_volume{0};

private:
    WAVEFORMATEX m_format = {};
};
