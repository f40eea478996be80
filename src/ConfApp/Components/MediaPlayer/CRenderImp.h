#pragma once
// The render: compressed frames from the network queue up (one queue a stream), the graph's pins pull them,
// decode them (H.264 pictures, Windows Media sound) and hand them to the default renderers, whose video window
// is a child of the component's video area. The display window gets WM_USER+2 when a take empties the sound
// queue. Flash movies are played by the Flash control in an ActiveX host window instead. Control calls come from
// the component's thread; the pins' workers call the sample provider.
#include "ISampleProvider.h"
#include "KwDshowGraph.h"
#include "KwGdiTypes.h"
#include "KwPlatformTypes.h"

class CFrameFifo;
class CVideoCodec;
class CDMOAudioDecoder;
class CStreamRenderSource;
class IShockwaveFlash;

constexpr UINT kRenderAudioQueueEmpty = 0x0400 + 2; // WM_USER+2

class IRender
{
public:
    virtual ~IRender() = default;
    virtual bool Open(HWND aDisplay, bool aHasVideo, int aWidth, int aHeight, bool aHasAudio, WORD aFormatTag,
                      WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec, WORD aBlockAlign,
                      DWORD aAvgBytesPerSec, const BYTE* aCodecData, DWORD aCodecDataLength) = 0;
    // aTimeStamp: 100 ns.
    virtual bool PutVideoFrame(LONGLONG aTimeStamp, const BYTE* aData, int aLength) = 0;
    virtual int GetVideoFrameCount() = 0;
    virtual bool PutAudioFrame(LONGLONG aTimeStamp, const BYTE* aData, int aLength) = 0;
    virtual int GetAudioFrameCount() = 0;
    virtual bool UpdateRect(const RECT* aRect) = 0;
    virtual bool Run() = 0;
    virtual bool Pause() = 0;
    virtual bool SeekTo(int aMilliseconds) = 0;
    virtual bool CanSeek() = 0;
    virtual bool Stop() = 0;
    virtual bool Close() = 0;
    virtual bool SetDisplayWindow(bool aFullScreen, HWND aWindow) = 0;
    virtual bool IsFullScreen() = 0;
    // Hundredths of a decibel, -10000 silence.
    virtual bool SetVolume(LONG aVolume) = 0;
    virtual bool OpenLocalFile(HWND aWindow, LPCWSTR aPath) = 0;
    virtual int GetFlashTotalFrames() = 0;
    virtual int GetFlashCurrentFrame() = 0;
};

IRender* CreateRender();

// The volume the sound renderer is given for the slider's volume: the quiet end is spread out.
LONG RenderVolume(LONG aVolume);

class CRenderImp : public IRender, private ISampleProvider
{
public:
    CRenderImp();
    ~CRenderImp() override;
    CRenderImp(const CRenderImp&) = delete;
    CRenderImp& operator=(const CRenderImp&) = delete;

    bool Open(HWND aDisplay, bool aHasVideo, int aWidth, int aHeight, bool aHasAudio, WORD aFormatTag, WORD aChannels,
              WORD aBitsPerSample, DWORD aSamplesPerSec, WORD aBlockAlign, DWORD aAvgBytesPerSec,
              const BYTE* aCodecData, DWORD aCodecDataLength) override;
    bool PutVideoFrame(LONGLONG aTimeStamp, const BYTE* aData, int aLength) override;
    int GetVideoFrameCount() override;
    bool PutAudioFrame(LONGLONG aTimeStamp, const BYTE* aData, int aLength) override;
    int GetAudioFrameCount() override;
    bool UpdateRect(const RECT* aRect) override;
    bool Run() override;
    bool Pause() override;
    bool SeekTo(int aMilliseconds) override;
    bool CanSeek() override;
    bool Stop() override;
    bool Close() override;
    bool SetDisplayWindow(bool aFullScreen, HWND aWindow) override;
    bool IsFullScreen() override;
    bool SetVolume(LONG aVolume) override;
    bool OpenLocalFile(HWND aWindow, LPCWSTR aPath) override;
    int GetFlashTotalFrames() override;
    int GetFlashCurrentFrame() override;

private:
    bool RequestVideoSample(LONGLONG* aTimeStamp, BYTE** aBuffer, int* aLength) override;
    bool RequestAudioSample(LONGLONG* aTimeStamp, BYTE** aBuffer, int* aLength) override;
    void ClearQueues() override;

    bool CreateGraph();
    bool CreateSource(bool aHasVideo, int aWidth, int aHeight, bool aHasAudio, WORD aChannels, WORD aBits, DWORD aRate);
    bool RenderPins();
    bool CreateQueues(bool aHasVideo, bool aHasAudio);
    bool AttachVideoWindow(HWND aWindow);
    bool CreateDecoders(bool aHasVideo, int aWidth, int aHeight, bool aHasAudio, WORD aFormatTag, WORD aChannels,
                        WORD aBits, DWORD aRate, WORD aBlockAlign, DWORD aAvgBytes, const BYTE* aCodecData,
                        DWORD aCodecDataLength);
    void Release();

    IGraphBuilder* m_graph = nullptr;
    IMediaControl* m_control = nullptr;
    IMediaSeeking* m_seeking = nullptr;
    IVideoWindow* m_videoWindow = nullptr;
    IBasicAudio* m_audio = nullptr;
    CStreamRenderSource* m_source = nullptr;
    CFrameFifo* m_videoQueue = nullptr;
    CFrameFifo* m_audioQueue = nullptr;
    CVideoCodec* m_videoDecoder = nullptr;
    BYTE* m_videoFrame = nullptr;
    int m_videoFrameSize = 0;
    CDMOAudioDecoder* m_audioDecoder = nullptr;
    BYTE* m_audioFrame = nullptr;
    int m_audioFrameSize = 0;
    bool m_hasVideo = false;
    HWND m_flashWindow = nullptr;
    IShockwaveFlash* m_flash = nullptr;
    HWND m_display = nullptr;
};
