/*
 * Plays a file through a filter graph and passes what its renderers catch to the owner's sink.
 * OpenFile makes the graph, the source, the renderers and the connections in that order, each step
 * using the objects of the one before; after a failure Release takes down whatever exists by then.
 * While the pins are being connected the renderers report their formats, which are kept both for
 * GetMediaDesc and for labelling later samples. A Flash movie lives only in the description, and
 * the control methods test for it first.
 */
#include "CStreamReader.h"

#include <new>
#include <string>

#include "CDShowFilter.h"
#include "CSourceRender.h"
#include "CXSplitter.h"
#include "KwLog.h"
#include "MediaPlayerPath.h"
#include "KwPlatformCodePages.h"

namespace {

// Reported for each file opened through a graph, sound files included; it is not measured from the
// file.
constexpr int kNominalFramesPerSecond = 25;

// The first type a pin offers: 1 video, 2 audio, 0 anything else.
int PinKind(IPin* aPin)
{
    AM_MEDIA_TYPE type = {};
    // A missing pin counts as kind 0, so callers can pass on the result of GetPin untested.
    if (aPin == nullptr || aPin->GetMediaType(0, &type) != S_OK)
        return 0;
    const int kind = type.majortype == MEDIATYPE_Video ? 1 : type.majortype == MEDIATYPE_Audio ? 2 : 0;
    // Frees the format block that came with the type; the structure itself is on the stack.
    MoFreeMediaType(&type);
    return kind;
}

} // namespace

IStreamReader* CreateStreamReader(IStreamReaderSink* aSink)
{
    // Null when memory runs out.
    return new (std::nothrow) CStreamReader(aSink);
}

// The sink is borrowed: it is not deleted here and has to outlive the reader, whose callbacks use
// it without a test.
CStreamReader::CStreamReader(IStreamReaderSink* aSink) : m_sink(aSink) {}

CStreamReader::~CStreamReader()
{
    CloseFile();
}

int CStreamReader::OpenFile(LPCWSTR aPath)
{
    KW_INFO_TRACE("MediaPlayer::CStreamReader::OpenFile() File = " << MediaPlayerAnsiPath(aPath).c_str());
    // Cleared before the graph is built, because Connect lets the renderers fill in the format
    // fields; clearing later would wipe them.
    m_desc = {};
    const int type = aPath != nullptr ? GetMediaFileType(aPath) : kMediaFileUnknown;
    if (type == kMediaFileSwf && m_graph == nullptr) {
        // This is the value IsFlash tests, so from here on Run, Pause, Stop and SeekTo succeed
        // without a graph.
        m_desc.fileType = kMediaFileSwf;
        m_desc.hasVideo = 1;
        m_desc.width = 320;
        m_desc.height = 240;
        m_desc.bitCount = 24;
        m_desc.hasAudio = 1;
        m_desc.channels = 2;
        m_desc.bitsPerSample = 16;
        m_desc.samplesPerSec = 16000;
        return kOpenFileReady;
    }
    // Fails as well when a file is still open, and the Release below then drops that file's graph
    // too. A caller has to close the old file before opening the next.
    if (!CreateGraph()) {
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Create Graph Builder Error.");
        Release();
        return kOpenFileNoGraph;
    }
    if (!CreateSource(type, aPath)) {
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Create Source Filter Error.");
        Release();
        return kOpenFileNoSource;
    }
    if (!CreateRenders()) {
        // Reported as ready with the graph gone, so that GetMediaDesc fails.
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Create Render Filter Error.");
        Release();
        return kOpenFileReady;
    }
    if (!Connect()) {
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Connect Filter Error.");
        Release();
        return kOpenFileNotConnected;
    }
    DWORD capabilities = 0;
    m_seeking->GetCapabilities(&capabilities);
    m_desc.fileType = type;
    m_desc.seekable = (capabilities & AM_SEEKING_CanSeekAbsolute) != 0 ? 1 : 0;
    // These kinds are reported as seekable whatever the graph's capabilities say.
    if (type == kMediaFileWma || type == kMediaFileMp3 || type == kMediaFileWave || type == kMediaFileReal)
        m_desc.seekable = 1;
    m_desc.framesPerSecond = kNominalFramesPerSecond;
    return kOpenFileReady;
}

// May return false with some of the interfaces already held; OpenFile calls Release for them.
bool CStreamReader::CreateGraph()
{
    if (m_graph != nullptr) {
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Graph Builder Already Exist.");
        return false;
    }
    if (CoCreateInstance(CLSID_FilterGraph, nullptr, CLSCTX_INPROC_SERVER, IID_IGraphBuilder,
                         reinterpret_cast<void**>(&m_graph)) != S_OK) {
        // Set back to null after a failure, so that Release does not call through a pointer that
        // was never obtained.
        m_graph = nullptr;
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Create Graph Builder Failed.");
        return false;
    }
    if (m_graph->QueryInterface(IID_IMediaControl, reinterpret_cast<void**>(&m_control)) != S_OK) {
        m_control = nullptr;
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Get IID_IMediaControl Failed.");
        return false;
    }
    if (m_graph->QueryInterface(IID_IMediaSeeking, reinterpret_cast<void**>(&m_seeking)) != S_OK) {
        m_seeking = nullptr;
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Get IID_IMediaSeeking Failed.");
        return false;
    }
    return true;
}

bool CStreamReader::LoadFile(IBaseFilter* aFilter, LPCWSTR aPath)
{
    IFileSourceFilter* file = nullptr;
    if (aFilter->QueryInterface(IID_IFileSourceFilter, reinterpret_cast<void**>(&file)) != S_OK)
        return false;
    const HRESULT loaded = file->Load(aPath, nullptr);
    file->Release();
    // Any success code counts as loaded, not S_OK alone.
    return SUCCEEDED(loaded);
}

// Needs m_source with its file loaded, since the source's pin offers no type without a path. On
// failure m_splitter can stay set, and the caller has to delete it.
bool CStreamReader::JoinStock(const CLSID& aSplitter)
{
    m_splitter = new (std::nothrow) CDShowFilter(m_graph, aSplitter);
    if (m_splitter == nullptr || !m_splitter->Create(true))
        return false;
    IPin* out = m_source->GetPin(false, 0);
    IPin* in = m_splitter->GetPin(true, 0);
    // The splitter opens the file during this call, so a file of the wrong kind shows up here as a
    // failed connection.
    return out != nullptr && in != nullptr && m_graph->ConnectDirect(out, in, nullptr) == S_OK;
}

bool CStreamReader::OpenMPG()
{
    // The order decides: the MPEG-2 demultiplexer would take MPEG-1 system streams too. A program
    // stream with MPEG-2 video is refused here, and the second attempt below takes it.
    if (JoinStock(CLSID_MPEG1Splitter))
        return true;
    KW_INFO_TRACE("MediaPlayer::CStreamReader::OpenMPG(), Using MPEG1 Splitter ConnectPin Error.");
    // JoinStock overwrites m_splitter, so the first wrapper has to go before the second attempt or
    // it would leak.
    delete m_splitter;
    m_splitter = nullptr;
    if (!JoinStock(CLSID_MPEG2Demultiplexer))
        return false;
    KW_INFO_TRACE("MediaPlayer::CStreamReader::OpenMPG(), Using MPEG2Demultiplexer ConnectPin Success.");
    return true;
}

bool CStreamReader::CreateSource(int aType, LPCWSTR aPath)
{
    switch (aType) {
    case kMediaFileAsf:
    case kMediaFileWma:
        // The ASF reader is source and splitter in one: it is given the path directly and m_source
        // stays null.
        m_splitter = new (std::nothrow) CDShowFilter(m_graph, CLSID_WMAsfReader);
        return m_splitter != nullptr && m_splitter->Create(true) && LoadFile(m_splitter->Filter(), aPath);
    case kMediaFileMp3:
    case kMediaFileAvi:
    case kMediaFileMpeg:
    case kMediaFileWave: {
        m_source = new (std::nothrow) CDShowFilter(m_graph, CLSID_AsyncReader);
        if (m_source == nullptr || !m_source->Create(true) || !LoadFile(m_source->Filter(), aPath))
            return false;
        if (aType == kMediaFileMpeg)
            return OpenMPG();
        // Three types are left at this point, MPEG having returned above; the last choice is the
        // wave file.
        return JoinStock(aType == kMediaFileMp3   ? CLSID_MPEG1Splitter
                         : aType == kMediaFileAvi ? CLSID_AviSplitter
                                                  : CLSID_WAVEParser);
    }
    case kMediaFileReal:
    case kMediaFileFlv:
        // Made directly and not by class id, so it is held by reference count and ends with
        // Release, not with delete.
        m_xsplitter = new (std::nothrow) CXSplitter;
        if (m_xsplitter == nullptr || m_graph->AddFilter(m_xsplitter, nullptr) != S_OK)
            return false;
        return SUCCEEDED(m_xsplitter->Load(aPath, nullptr));
    // A null path ends here too, as OpenFile gives it the unknown type; the result is
    // kOpenFileNoSource.
    default:
        return false;
    }
}

bool CStreamReader::CreateRenders()
{
    // Both are made and added before the file's streams are known; Connect leaves the one without
    // a stream unconnected.
    m_videoRender = new (std::nothrow) CSourceVideoRender(this);
    m_audioRender = new (std::nothrow) CSourceAudioRender(this);
    return m_videoRender != nullptr && m_audioRender != nullptr && m_graph->AddFilter(m_videoRender, nullptr) == S_OK &&
           m_graph->AddFilter(m_audioRender, nullptr) == S_OK;
}

bool CStreamReader::Connect()
{
    IPin* video = nullptr;
    IPin* audio = nullptr;
    // Sorts a pin by the first type it offers. If two pins are of the same kind, the later one is
    // used.
    auto consider = [&](IPin* aPin) {
        const int kind = PinKind(aPin);
        if (kind == 1)
            video = aPin;
        else if (kind == 2)
            audio = aPin;
    };
    if (m_xsplitter != nullptr) {
        for (int i = 0; i < m_xsplitter->GetPinCount(); ++i)
            consider(m_xsplitter->GetPin(i));
    } else if (m_splitter != nullptr) {
        // A stock filter is asked for its first two output pins only; a file with a single stream
        // may give null for the second.
        consider(m_splitter->GetPin(false, 0));
        consider(m_splitter->GetPin(false, 1));
    }
    if (video == nullptr && audio == nullptr) {
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Stream Source Has No Vdieo And Audio.");
        return false;
    }
    // A missing stream is no failure, but one that exists has to connect with exactly S_OK.
    if (video != nullptr && m_graph->Connect(video, m_videoRender->GetPin(0)) != S_OK) {
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Connent Video Pin Failed.");
        return false;
    }
    if (audio != nullptr && m_graph->Connect(audio, m_audioRender->GetPin(0)) != S_OK) {
        KW_INFO_TRACE("MediaPlayer::CStreamReader::Connent Audio Pin Failed.");
        return false;
    }
    // Stays 0 if the graph writes no duration.
    LONGLONG duration = 0;
    m_seeking->GetDuration(&duration);
    // From units of 100 nanoseconds to milliseconds: 50,000,000 units are 5000 ms.
    m_desc.duration = static_cast<int32_t>(duration / 10000);
    return true;
}

bool CStreamReader::GetMediaDesc(MediaFileDesc* aDesc)
{
    if (aDesc == nullptr || (m_graph == nullptr && !IsFlash()))
        return false;
    *aDesc = m_desc;
    return true;
}

bool CStreamReader::Run()
{
    if (IsFlash())
        return true;
    // Tests with SUCCEEDED because a graph may answer S_FALSE while the change of state is still
    // under way.
    return m_control != nullptr && SUCCEEDED(m_control->Run());
}

bool CStreamReader::Pause()
{
    if (IsFlash())
        return true;
    return m_control != nullptr && SUCCEEDED(m_control->Pause());
}

bool CStreamReader::Stop()
{
    if (IsFlash())
        return true;
    return m_control != nullptr && SUCCEEDED(m_control->Stop());
}

bool CStreamReader::SeekTo(int aMilliseconds)
{
    if (IsFlash())
        return true;
    if (m_seeking == nullptr)
        return false;
    // Widened before the multiplication: 300,000 ms, five minutes, make 3,000,000,000 units, more
    // than 32 signed bits hold.
    LONGLONG current = static_cast<LONGLONG>(aMilliseconds) * 10000;
    return SUCCEEDED(
        m_seeking->SetPositions(&current, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning));
}

bool CStreamReader::CloseFile()
{
    KW_INFO_TRACE("MediaPlayer::CStreamReader::CloseFile()");
    if (IsFlash()) {
        m_desc = {};
        return true;
    }
    // False means that nothing was open, so a second call does no harm.
    if (m_graph == nullptr)
        return false;
    // Streaming is stopped before Release takes the filters apart, as the graph's threads call
    // into this object.
    if (m_control != nullptr)
        m_control->Stop();
    Release();
    return true;
}

// Works from any partly built state: each pointer is tested before use and set to null afterwards,
// so a repeated call finds nothing left to free.
void CStreamReader::Release()
{
    KW_INFO_TRACE("MediaPlayer::CStreamReader::Release() IN");
    // The filters leave the graph while this object still holds its references to them.
    if (m_graph != nullptr) {
        if (m_videoRender != nullptr)
            m_graph->RemoveFilter(m_videoRender);
        if (m_audioRender != nullptr)
            m_graph->RemoveFilter(m_audioRender);
        if (m_xsplitter != nullptr)
            m_graph->RemoveFilter(m_xsplitter);
    }
    if (m_videoRender != nullptr)
        m_videoRender->Release();
    m_videoRender = nullptr;
    if (m_audioRender != nullptr)
        m_audioRender->Release();
    m_audioRender = nullptr;
    // The wrappers were made with m_graph, so they are deleted while the graph is still held.
    delete m_splitter;
    m_splitter = nullptr;
    delete m_source;
    m_source = nullptr;
    if (m_xsplitter != nullptr)
        m_xsplitter->Release();
    m_xsplitter = nullptr;
    if (m_control != nullptr)
        m_control->Release();
    m_control = nullptr;
    if (m_seeking != nullptr)
        m_seeking->Release();
    m_seeking = nullptr;
    // The graph goes last, after the filters and the interfaces obtained from it.
    if (m_graph != nullptr)
        m_graph->Release();
    m_graph = nullptr;
    m_desc = {};
    KW_INFO_TRACE("MediaPlayer::CStreamReader::Release() Out");
}

void CStreamReader::OnVideoFormat(int aWidth, int aHeight, int aBitCount)
{
    KW_INFO_TRACE("MediaPlayer::CStreamReader::Get Video Info W = " << aWidth << " H = " << aHeight
                                                                    << " D = " << aBitCount);
    // Kept twice: the members label each sample, m_desc answers GetMediaDesc. A renderer may
    // report more than one accepted format, and the last one stands.
    m_width = aWidth;
    m_height = aHeight;
    m_bitCount = aBitCount;
    m_desc.hasVideo = 1;
    m_desc.width = aWidth;
    m_desc.height = aHeight;
    m_desc.bitCount = aBitCount;
}

void CStreamReader::OnAudioFormat(WORD aChannels, WORD aBitsPerSample, DWORD aSamplesPerSec)
{
    KW_INFO_TRACE("MediaPlayer::CStreamReader::Get Audio Info C = " << aChannels << " B = " << aBitsPerSample
                                                                    << " S = " << aSamplesPerSec);
    m_channels = aChannels;
    m_bits = aBitsPerSample;
    m_rate = aSamplesPerSec;
    m_desc.hasAudio = 1;
    m_desc.channels = aChannels;
    m_desc.bitsPerSample = aBitsPerSample;
    m_desc.samplesPerSec = aSamplesPerSec;
}

void CStreamReader::OnVideoSample(const BYTE* aData, int aLength, LONGLONG aStartTime)
{
    // The record lives on the stack and the data is passed on without a copy, so the sink has to
    // copy what it wants to keep before it returns. The sound fields stay zero.
    StreamSample sample = {};
    sample.sampleType = kStreamSampleVideo;
    sample.data = aData;
    sample.length = aLength;
    sample.startTime = aStartTime;
    sample.width = m_width;
    sample.height = m_height;
    sample.bitCount = m_bitCount;
    m_sink->OnSample(&sample);
}

void CStreamReader::OnAudioSample(const BYTE* aData, int aLength, LONGLONG aStartTime)
{
    // The same hand-over as for pictures; here the picture fields stay zero.
    StreamSample sample = {};
    sample.sampleType = kStreamSampleAudio;
    sample.data = aData;
    sample.length = aLength;
    sample.startTime = aStartTime;
    sample.channels = m_channels;
    sample.bitsPerSample = m_bits;
    sample.samplesPerSec = m_rate;
    m_sink->OnSample(&sample);
}

void CStreamReader::OnVideoEndOfStream()
{
    // Each stream ends on its own, so for a file with both kinds the sink has to wait for two
    // reports.
    m_sink->OnStreamEnd(kStreamSampleVideo);
}

void CStreamReader::OnAudioEndOfStream()
{
    m_sink->OnStreamEnd(kStreamSampleAudio);
}

void CStreamReader::OnVideoEndFlush()
{
    // Passed on per stream as well, so the sink can tell which kind of samples from before the
    // flush is out of date.
    m_sink->OnStreamFlush(kStreamSampleVideo);
}

void CStreamReader::OnAudioEndFlush()
{
    m_sink->OnStreamFlush(kStreamSampleAudio);
}
