#pragma once
// The default renderers Render adds: RGB24 pictures into a video window, PCM sound at a volume into the sound
// layer's default playback device (played as it comes; without a device the sound goes nowhere). Each hands what
// it renders to the test tap set when it was made.
#include <memory>
#include <vector>

#include "KwDshowBase.h"
#include "KwSoundWave.h"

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

struct KwVideoWindowState;

class CKwVideoRenderer : public CKwTapRenderer
{
public:
    CKwVideoRenderer();
    ~CKwVideoRenderer() override;
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) override;
    HRESULT SetMediaType(const CMediaType& aType) override;
    HRESULT DoRenderSample(IMediaSample* aSample) override;

    // Under m_windowLock, on the thread the window is to belong to: a new owner takes a new window (0: none).
    void SetOwner(OAHWND aOwner);
    // Under m_windowLock.
    void SetPlace(LONG aLeft, LONG aTop, LONG aWidth, LONG aHeight);
    void SetDrain(OAHWND aDrain);
    // The renderer's own window (NULL without an owner).
    HWND Window();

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
    void DropWindow();

    LONG m_pictureWidth = 0;
    LONG m_pictureHeight = 0;
    // Shared with the window's procedure, which may run after the renderer went.
    std::shared_ptr<KwVideoWindowState> m_state;
};

class CKwAudioRenderer : public CKwTapRenderer
{
public:
    CKwAudioRenderer();
    ~CKwAudioRenderer() override;
    HRESULT CheckMediaType(const AM_MEDIA_TYPE* aType) override;
    HRESULT SetMediaType(const CMediaType& aType) override;
    HRESULT DoRenderSample(IMediaSample* aSample) override;
    HRESULT Stop() override;
    HRESULT Pause() override;
    HRESULT Run(REFERENCE_TIME aStart) override;
    HRESULT BeginFlush() override;
    HRESULT EndFlush() override;

    std::atomic<LONG> m_volume{0};

private:
    static constexpr int kBuffers = 8;
    // Waits for a free buffer; false when there is no device, or the renderer stops or flushes meanwhile.
    bool Play(const BYTE* aData, LONG aLength);
    // Under m_deviceLock: every queued buffer back.
    void ResetDevice();
    // The device's notice of a returned buffer, on its thread (or within a reset).
    static void CALLBACK Returned(HWAVEOUT aDevice, UINT aMessage, DWORD_PTR aRenderer, DWORD_PTR aHeader,
                                  DWORD_PTR aUnused);

    WAVEFORMATEX m_format = {};
    std::mutex m_deviceLock;
    HWAVEOUT m_device = nullptr;
    bool m_noDevice = false;
    std::atomic<bool> m_dropping{false};
    HANDLE m_returned = nullptr;
    WAVEHDR m_headers[kBuffers] = {};
    std::vector<BYTE> m_buffers[kBuffers];
    bool m_prepared[kBuffers] = {}; // under m_deviceLock
    std::mutex m_queuedLock; // taken last: the device's thread takes it inside its own locks
    bool m_queued[kBuffers] = {};
};
