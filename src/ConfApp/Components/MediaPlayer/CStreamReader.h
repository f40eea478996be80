#pragma once
// The file reader: a graph for the file's type whose last filters are the catching renderers, and every rendered
// sample, at its time, handed to the owner's sink with its format. A Flash movie builds no graph: it has fixed
// media information and every control succeeds. Control calls come from the owner's thread; the sink is called on
// the graph's streaming threads.
#include "IStreamReaderSink.h"
#include "IStreamRenderSink.h"
#include "KwDshowGraph.h"

class CDShowFilter;
class CXSplitter;
class CSourceVideoRender;
class CSourceAudioRender;

enum
{
    kOpenFileReady = 0,
    kOpenFileNoSource = 1,
    kOpenFileNotConnected = 2,
    kOpenFileNoGraph = 3,
};

class IStreamReader
{
public:
    virtual ~IStreamReader() = default;
    // kOpenFile*.
    virtual int OpenFile(LPCWSTR aPath) = 0;
    // False without a graph (a Flash movie excepted).
    virtual bool GetMediaDesc(MediaFileDesc* aDesc) = 0;
    virtual bool Run() = 0;
    virtual bool Pause() = 0;
    virtual bool Stop() = 0;
    virtual bool SeekTo(int aMilliseconds) = 0;
    virtual bool CloseFile() = 0;
};

IStreamReader* CreateStreamReader(IStreamReaderSink* aSink);

class CStreamReader : public IStreamReader, private IStreamRenderSink
{
public:
    explicit CStreamReader(IStreamReaderSink* aSink);
    ~CStreamReader() override;
    CStreamReader(const CStreamReader&) = delete;
    CStreamReader& operator=(const CStreamReader&) = delete;

    int OpenFile(LPCWSTR aPath) override;
    bool GetMediaDesc(MediaFileDesc* aDesc) override;
    bool Run() override;
    bool Pause() override;
    bool Stop() override;
    bool SeekTo(int aMilliseconds) override;
    bool CloseFile() override;

private:
    void OnVideoFormat(int aWidth, int aHeight, int aBitCount) override;
    void OnVideoSample(const BYTE* aData, int aLength, LONGLONG aStartTime) override;
    void OnAudioFormat(WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec) override;
    void OnAudioSample(const BYTE* aData, int aLength, LONGLONG aStartTime) override;
    void OnVideoEndOfStream() override;
    void OnAudioEndOfStream() override;
    void OnVideoEndFlush() override;
    void OnAudioEndFlush() override;

    bool CreateGraph();
    bool CreateSource(int aType, LPCWSTR aPath);
    bool LoadFile(IBaseFilter* aFilter, LPCWSTR aPath);
    bool JoinStock(const CLSID& aSplitter);
    bool OpenMPG();
    bool CreateRenders();
    bool Connect();
    void Release();
    bool IsFlash() const { return m_desc.fileType == kMediaFileSwf; }

    IStreamReaderSink* m_sink;
    MediaFileDesc m_desc = {};
    IGraphBuilder* m_graph = nullptr;
    IMediaControl* m_control = nullptr;
    IMediaSeeking* m_seeking = nullptr;
    CDShowFilter* m_source = nullptr;
    CDShowFilter* m_splitter = nullptr; // the splitter, parser or ASF reader
    CXSplitter* m_xsplitter = nullptr;
    CSourceVideoRender* m_videoRender = nullptr;
    CSourceAudioRender* m_audioRender = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_bitCount = 0;
    WORD m_channels = 0;
    WORD m_bits = 0;
    DWORD m_rate = 0;
};
