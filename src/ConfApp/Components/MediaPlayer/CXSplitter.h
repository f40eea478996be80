#pragma once
// The demultiplexer of RealMedia and Flash video files (any file libavformat reads): the first usable video
// stream decoded to RGB24 pictures of the stream's size (top row first), the first usable audio stream to
// interleaved 16-bit PCM of the format it announces (AAC through FAAD2, AC-3 through liba52, the rest through
// libavcodec; more than two channels mixed down to two). Each picture is converted from its own format and size.
// The render pins' worker threads call GetVideoFrame (video) and GetAudioSamples (audio), each its own stream;
// the lock guards the file's reading and the packet queues. Load, SeekTo and Stop are called with both workers
// stopped.
//
// As a source filter it offers the video on a CXVideoOutPin and the sound on a CXAudioOutPin, made by Load; the
// video pin seeks the graph (the audio pin when there is no video).
#include <deque>
#include <vector>

#include "KwDshowBase.h"
#include "KwPlatformThreads.h"
#include "KwPlatformTypes.h"

struct AVChannelLayout;
struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
class CAACDecoder;
class CAC3Decoder;
class CXVideoOutPin;
class CXAudioOutPin;

extern const CLSID CLSID_XSplitter;

class CXSplitter : public CSource, public IFileSourceFilter
{
public:
    CXSplitter();
    ~CXSplitter() override;
    CXSplitter(const CXSplitter&) = delete;
    CXSplitter& operator=(const CXSplitter&) = delete;
    KW_DECLARE_IUNKNOWN(CSource)
    HRESULT NonDelegatingQueryInterface(REFIID aIid, void** aObject) override;

    // S_OK; E_ACCESSDENIED with a file open already; E_NOTIMPL for a file or a chosen stream that cannot be read or
    // decoded; E_OUTOFMEMORY. The type is not looked at.
    HRESULT Load(LPCOLESTR aPath, const AM_MEDIA_TYPE* aType = nullptr) override;
    // Nothing: no caller asks.
    HRESULT GetCurFile(LPOLESTR* aPath, AM_MEDIA_TYPE* aType) override;
    // Stops the pins, then closes the file and the decoders; the pins stay, without a stream.
    HRESULT Stop() override;

    // *aLength: in, the room at aBuffer; out, the bytes of the picture or sound (0: the packet gave none). False at
    // the end of the stream. The time stamp is in milliseconds.
    bool GetVideoFrame(BYTE* aBuffer, int* aLength, LONGLONG* aTimeStamp);
    bool GetAudioSamples(BYTE* aBuffer, int* aLength, LONGLONG* aTimeStamp);

    void SeekTo(LONGLONG aMilliseconds);
    bool GetVideoSize(int* aWidth, int* aHeight);
    bool GetAudioFormat(WORD* aChannels, WORD* aBitsPerSample, DWORD* aSamplesPerSec);
    // 100 ns; 0 without a file.
    LONGLONG GetDuration();
    bool HasVideoPin() const { return m_videoPin != nullptr; }
    CXVideoOutPin* VideoPin() const { return m_videoPin; }
    CXAudioOutPin* AudioPin() const { return m_audioPin; }

protected:
    explicit CXSplitter(const CLSID& aClass);
    // Whether the opened file is one this filter takes; any file by default.
    virtual bool AcceptsFile(const AVFormatContext*) const { return true; }

private:
    HRESULT OpenVideo(int aIndex);
    HRESULT OpenAudio(int aIndex);
    AVPacket* GetNextPacket(bool aVideo);
    LONGLONG Milliseconds(int aIndex, int64_t aTime) const;
    bool ConvertPicture(BYTE* aBuffer, int* aLength);
    bool DecodeAudio(AVPacket* aPacket, BYTE* aBuffer, int* aLength);
    bool ResamplerFits();
    void EmptyQueues();
    void CloseFile();
    void DeletePins();

    CRITICAL_SECTION m_lock;
    CXVideoOutPin* m_videoPin = nullptr;
    CXAudioOutPin* m_audioPin = nullptr;
    AVFormatContext* m_format = nullptr;
    int m_videoIndex = -1;
    AVCodecContext* m_video = nullptr;
    int m_width = 0;
    int m_height = 0;
    AVFrame* m_frame = nullptr;
    SwsContext* m_scaler = nullptr;
    bool m_videoDrained = false;
    int m_audioIndex = -1;
    AVCodecContext* m_audio = nullptr;
    AVFrame* m_audioFrame = nullptr;
    SwrContext* m_resampler = nullptr;
    // What the resampler was made for.
    int m_resamplerFormat = -1;
    int m_resamplerRate = 0;
    AVChannelLayout* m_resamplerLayout = nullptr;
    WORD m_channels = 0;
    WORD m_bits = 16;
    DWORD m_rate = 0;
    CAACDecoder* m_aac = nullptr;
    CAC3Decoder* m_ac3 = nullptr;
    std::deque<AVPacket*> m_videoQueue;
    std::deque<AVPacket*> m_audioQueue;
    std::vector<BYTE> m_audioBuffer;
};
