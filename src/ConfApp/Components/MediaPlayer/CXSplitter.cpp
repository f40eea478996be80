/*
 * Opens a media file with libavformat and hands its first usable video and audio streams to two
 * output pins as RGB pictures and 16-bit PCM. Load builds the decoders and pins; the pins' workers
 * then call GetVideoFrame and GetAudioSamples, which both draw on GetNextPacket. The workers share
 * one file position, so a packet read for the other stream waits in that stream's queue. m_lock
 * covers the file reads and the queues but not the decoding, so the workers have to be halted
 * before SeekTo or CloseFile touches the decoders.
 */
#include "CXSplitter.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <libyuv/convert_argb.h>

#include "CAACDecoder.h"
#include "CAC3Decoder.h"
#include "CXOutPins.h"
#include "KwLog.h"
#include "MediaPlayerPath.h"
#include "KwPlatformCodePages.h"
#include "KwPlatformErrors.h"
#include "KwPlatformFiles.h"

namespace {

constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005u); // E_ACCESSDENIED
// Room for the sound decoded from one packet: 262144 samples of 16-bit stereo.
constexpr size_t kAudioBufferSize = 1048576;
// Compared with the stream's codec_id: these two kinds of sound go to decoders of their own,
// everything else to libavcodec.
constexpr int kAacCodecId = 86018;
constexpr int kAc3CodecId = 86019;
// What the media player's sound encoder takes.
constexpr int kMaxChannels = 2;
// Keeps the picture's byte count inside an int: 8192 x 8192 x 3 = 201326592.
constexpr int kMaxSide = 8192;

// The pointer comes by value, so only the local copy is set to null; the caller must not use its
// own afterwards.
void FreePacket(AVPacket* aPacket)
{
    av_packet_free(&aPacket);
}

} // namespace

const CLSID CLSID_XSplitter = {0x71245772, 0x8E26, 0x4129, {0xA6, 0x79, 0xEA, 0x6E, 0xA0, 0x24, 0xC6, 0x07}};

CXSplitter::CXSplitter() : CXSplitter(CLSID_XSplitter) {}

CXSplitter::CXSplitter(const CLSID& aClass) : CSource(aClass)
{
    InitializeCriticalSection(&m_lock);
    KW_INFO_TRACE("MediaPlayer::CXSplitter::CXSplitter()");
}

CXSplitter::~CXSplitter()
{
    KW_INFO_TRACE("MediaPlayer::CXSplitter::~CXSplitter()");
    // The pins' workers call in here: they end before anything goes.
    CSource::Stop();
    // CloseFile enters m_lock, so it has to come before the lock is deleted.
    CloseFile();
    DeleteCriticalSection(&m_lock);
}

HRESULT CXSplitter::NonDelegatingQueryInterface(REFIID aIid, void** aObject)
{
    if (aObject != nullptr && aIid == IID_IFileSourceFilter) {
        *aObject = static_cast<IFileSourceFilter*>(this);
        AddRef();
        return S_OK;
    }
    return CSource::NonDelegatingQueryInterface(aIid, aObject);
}

// Succeeds without giving a name: the path comes back null and the media type is not filled.
HRESULT CXSplitter::GetCurFile(LPOLESTR* aPath, AM_MEDIA_TYPE*)
{
    if (aPath != nullptr)
        *aPath = nullptr;
    return S_OK;
}

// Takes one file at a time: while m_format is set a second Load is refused, until Stop or a failed
// Load has closed the file. The first stream of each kind that can be used wins, and later ones
// are only logged. A decoder that cannot be opened for a chosen stream fails the whole load.
HRESULT CXSplitter::Load(LPCOLESTR aPath, const AM_MEDIA_TYPE*)
{
    if (m_format != nullptr)
        return kAccessDenied;
    // Pins of an earlier file go unless a graph still holds them.
    if (m_videoPin != nullptr && !m_videoPin->IsConnected()) {
        delete m_videoPin;
        m_videoPin = nullptr;
    }
    if (m_audioPin != nullptr && !m_audioPin->IsConnected()) {
        delete m_audioPin;
        m_audioPin = nullptr;
    }
    // libavformat gets the path in the platform's native form, while the log shows the form before
    // that conversion.
    const std::string path = MediaPlayerAnsiPath(aPath);
    KW_INFO_TRACE("MediaPlayer::CXSplitter::Load. File = " << path.c_str());
    const std::string native = KwPlatformToNativePath(path.c_str());
    if (avformat_open_input(&m_format, native.c_str(), nullptr, nullptr) < 0) {
        m_format = nullptr;
        KW_INFO_TRACE("MediaPlayer::CXSplitter::Load(), av_open_input_file Error.");
        return E_NOTIMPL;
    }
    if (avformat_find_stream_info(m_format, nullptr) < 0) {
        KW_INFO_TRACE("MediaPlayer::CXSplitter::Load(), av_find_stream_info Error.");
        avformat_close_input(&m_format);
        return E_NOTIMPL;
    }
    // The container's format is known only after the file has been opened, so this test cannot
    // come earlier.
    if (!AcceptsFile(m_format)) {
        KW_INFO_TRACE("MediaPlayer::CXSplitter::Load(), Not A File Of This Filter: " << m_format->iformat->name);
        avformat_close_input(&m_format);
        return E_NOTIMPL;
    }
    HRESULT result = S_OK;
    // Ends at the first error. Streams that are neither video nor sound are ignored, and a file
    // with no usable stream still gives S_OK, with no stream index set.
    for (unsigned i = 0; i < m_format->nb_streams && result == S_OK; ++i) {
        const AVCodecParameters* codec = m_format->streams[i]->codecpar;
        const int index = static_cast<int>(i);
        if (codec->codec_type == AVMEDIA_TYPE_VIDEO && codec->width != 0 && codec->height != 0) {
            KW_INFO_TRACE("MediaPlayer::CXSplitter::Get Video Stream. Id = " << index);
            if (m_videoIndex >= 0)
                KW_INFO_TRACE("MediaPlayer::CXSplitter::Aleady Has Video Stream ID = " << m_videoIndex);
            else
                result = OpenVideo(index);
        } else if (codec->codec_type == AVMEDIA_TYPE_VIDEO) {
            KW_INFO_TRACE("MediaPlayer::CXSplitter::Get Stream With Wrong Width Or Height Video, ID = "
                          << index << " Width = " << codec->width << " Height = " << codec->height);
        } else if (codec->codec_type == AVMEDIA_TYPE_AUDIO) {
            KW_INFO_TRACE("MediaPlayer::CXSplitter::Get Audio Stream. Id = " << index);
            if (m_audioIndex >= 0)
                KW_INFO_TRACE("MediaPlayer::CXSplitter::Aleady Has Audio Stream ID = " << m_audioIndex);
            else
                result = OpenAudio(index);
        }
    }
    if (result != S_OK) {
        KW_INFO_TRACE("MediaPlayer::CXSplitter::Load Failed ErrorCode = " << result);
        // OpenVideo and OpenAudio return on an error without freeing what they made; this call
        // cleans up after them.
        CloseFile();
        DeletePins();
        return result;
    }
    return S_OK;
}

// m_videoIndex is set only after the decoder and the frame exist, so GetVideoSize reports nothing
// before that. The thread type and the stream's parameters must be in the context before
// avcodec_open2 reads them.
HRESULT CXSplitter::OpenVideo(int aIndex)
{
    const AVCodecParameters* parameters = m_format->streams[aIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (codec == nullptr)
        return E_NOTIMPL;
    // A side of 8192 is accepted and 8193 refused, so the later size arithmetic can rely on the
    // limit.
    if (parameters->width < 0 || parameters->height < 0 || parameters->width > kMaxSide ||
        parameters->height > kMaxSide)
        return E_NOTIMPL;
    m_video = avcodec_alloc_context3(codec);
    if (m_video == nullptr)
        return E_OUTOFMEMORY;
    // Slice threads only: frame threads would hold pictures back from their packets.
    m_video->thread_type = FF_THREAD_SLICE;
    if (avcodec_parameters_to_context(m_video, parameters) < 0 || avcodec_open2(m_video, codec, nullptr) < 0)
        return E_NOTIMPL;
    m_width = parameters->width;
    m_height = parameters->height;
    m_frame = av_frame_alloc();
    if (m_frame == nullptr)
        return E_OUTOFMEMORY;
    m_videoIndex = aIndex;
    // A pin that Load kept because it is still connected is used again. A new pin asks GetDuration
    // in its constructor, so m_format must be open by now.
    if (m_videoPin == nullptr) {
        HRESULT made = S_OK;
        m_videoPin = new (std::nothrow) CXVideoOutPin(&made, this);
        if (m_videoPin == nullptr)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Exactly one of m_aac, m_ac3 and m_audio is set on success, and DecodeAudio chooses its path by
// that. What is announced here is what the pin's media type promises, so the decoded sound has to
// keep to it.
HRESULT CXSplitter::OpenAudio(int aIndex)
{
    const AVCodecParameters* parameters = m_format->streams[aIndex]->codecpar;
    const int channels = parameters->ch_layout.nb_channels;
    // Mono stays at one channel below, while six channels are announced as two.
    if (channels <= 0 || parameters->sample_rate <= 0)
        return E_NOTIMPL;
    // Both outside decoders always deliver stereo; libavcodec's sound is converted to at most two channels.
    WORD delivered = static_cast<WORD>(std::min(channels, kMaxChannels));
    if (parameters->codec_id == kAacCodecId) {
        KW_INFO_TRACE("MediaPlayer::CXSplitter::Use Libfaad2.");
        m_aac = new (std::nothrow) CAACDecoder;
        if (m_aac == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CXSplitter::New CAACDecoder Failed.");
            return E_NOTIMPL;
        }
        // AAC in a container may keep its setup in the stream's extradata and not in the packets,
        // so the decoder gets it before the first packet.
        if (!m_aac->Init(parameters->extradata, parameters->extradata_size)) {
            KW_INFO_TRACE("MediaPlayer::CXSplitter::CAACDecoder Create Failed.");
            return E_NOTIMPL;
        }
        delivered = kMaxChannels;
    } else if (parameters->codec_id == kAc3CodecId) {
        KW_INFO_TRACE("MediaPlayer::CXSplitter::Use LibA52.");
        m_ac3 = new (std::nothrow) CAC3Decoder;
        if (m_ac3 == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CXSplitter::New CAC3Decoder Failed.");
            return E_NOTIMPL;
        }
        if (!m_ac3->IsOpen()) {
            KW_INFO_TRACE("MediaPlayer::CXSplitter::CAC3Decoder Create Failed.");
            return E_NOTIMPL;
        }
        delivered = kMaxChannels;
    } else {
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        if (codec == nullptr) {
            KW_INFO_TRACE("MediaPlayer::CXSplitter::Can not Find Audio Codec ID = " << parameters->codec_id);
            return E_NOTIMPL;
        }
        m_audio = avcodec_alloc_context3(codec);
        if (m_audio == nullptr)
            return E_OUTOFMEMORY;
        if (avcodec_parameters_to_context(m_audio, parameters) < 0 || avcodec_open2(m_audio, codec, nullptr) < 0)
            return E_NOTIMPL;
        m_audioFrame = av_frame_alloc();
        if (m_audioFrame == nullptr)
            return E_OUTOFMEMORY;
    }
    m_audioBuffer.resize(kAudioBufferSize);
    m_channels = delivered;
    m_bits = 16;
    m_rate = static_cast<DWORD>(parameters->sample_rate);
    m_audioIndex = aIndex;
    if (m_audioPin == nullptr) {
        HRESULT made = S_OK;
        m_audioPin = new (std::nothrow) CXAudioOutPin(&made, this);
        if (m_audioPin == nullptr)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

// The caller owns the packet and frees it. Null means the end of the file, a read error or no
// memory. If the video worker reads sound, sound, picture, the two sound packets join the audio
// queue and the picture is returned.
AVPacket* CXSplitter::GetNextPacket(bool aVideo)
{
    EnterCriticalSection(&m_lock);
    std::deque<AVPacket*>& wanted = aVideo ? m_videoQueue : m_audioQueue;
    AVPacket* result = nullptr;
    // Queued packets were read before anything still in the file, so taking them first keeps the
    // stream in order.
    if (!wanted.empty()) {
        result = wanted.front();
        wanted.pop_front();
    } else if (m_format != nullptr) {
        const int index = aVideo ? m_videoIndex : m_audioIndex;
        const int other = aVideo ? m_audioIndex : m_videoIndex;
        std::deque<AVPacket*>& otherQueue = aVideo ? m_audioQueue : m_videoQueue;
        for (;;) {
            AVPacket* packet = av_packet_alloc();
            if (packet == nullptr)
                break;
            // Read packets are counted references of their own (self-contained).
            if (av_read_frame(m_format, packet) < 0 || av_packet_make_refcounted(packet) < 0) {
                FreePacket(packet);
                break;
            }
            if (packet->stream_index == index) {
                result = packet;
                break;
            }
            if (packet->stream_index == other && other >= 0)
                otherQueue.push_back(packet);
            else
                FreePacket(packet);
        }
    }
    LeaveCriticalSection(&m_lock);
    return result;
}

// A time of 180000 in a stream with a time base of 1/90000 gives 2000 ms. A missing time becomes
// 0. m_format must be open.
LONGLONG CXSplitter::Milliseconds(int aIndex, int64_t aTime) const
{
    if (aTime == AV_NOPTS_VALUE)
        return 0;
    return av_rescale_q(aTime, m_format->streams[aIndex]->time_base, AVRational{1, 1000});
}

// Writes the picture at the stream's announced size, whatever the frame's own size, because the
// pin's media type and buffer were fixed from it. On entry aLength is the room and on success the
// bytes written.
bool CXSplitter::ConvertPicture(BYTE* aBuffer, int* aLength)
{
    // Worked out in 64 bits before the comparison: 640 x 480 gives 921600 bytes, and a smaller
    // buffer is refused.
    const int64_t length = static_cast<int64_t>(m_width) * m_height * 3;
    if (m_frame->width <= 0 || m_frame->height <= 0 || length > *aLength)
        return false;
    if ((m_frame->format == AV_PIX_FMT_YUV420P || m_frame->format == AV_PIX_FMT_YUVJ420P) &&
        m_frame->width == m_width && m_frame->height == m_height) {
        // Most files' pictures: libyuv, at several times libswscale's accurate speed.
        auto convert = m_frame->format == AV_PIX_FMT_YUV420P ? libyuv::I420ToRGB24 : libyuv::J420ToRGB24;
        // libyuv's RGB24 lies in memory as blue, green, red, the same order as the BGR24 asked of
        // libswscale below, so both paths give the same layout. The J variant is for full-range
        // pictures.
        if (convert(m_frame->data[0], m_frame->linesize[0], m_frame->data[1], m_frame->linesize[1], m_frame->data[2],
                    m_frame->linesize[2], aBuffer, m_width * 3, m_width, m_height) != 0)
            return false;
        *aLength = static_cast<int>(length);
        return true;
    }
    // Any other format and size (a screen codec gives RGB, a stream may change size mid-way) to the stream's size.
    m_scaler = sws_getCachedContext(m_scaler, m_frame->width, m_frame->height,
                                    static_cast<AVPixelFormat>(m_frame->format), m_width, m_height, AV_PIX_FMT_BGR24,
                                    SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
    // When the old scaler does not fit, sws_getCachedContext has already freed it, so its answer
    // has to replace m_scaler even if it is null.
    if (m_scaler == nullptr)
        return false;
    uint8_t* planes[4] = {aBuffer, nullptr, nullptr, nullptr};
    int strides[4] = {m_width * 3, 0, 0, 0};
    // sws_scale returns the rows it wrote; fewer than the full height counts as a failure.
    if (sws_scale(m_scaler, m_frame->data, m_frame->linesize, 0, m_frame->height, planes, strides) != m_height)
        return false;
    *aLength = static_cast<int>(length);
    return true;
}

// True with a length of 0 means that this packet gave no picture and the caller should ask again;
// false means the end. Each call feeds at most one packet and takes at most one picture.
bool CXSplitter::GetVideoFrame(BYTE* aBuffer, int* aLength, LONGLONG* aTimeStamp)
{
    if (m_video == nullptr || aBuffer == nullptr || aLength == nullptr || aTimeStamp == nullptr)
        return false;
    // The room is kept aside, since the length must already read 0 if the call returns without a
    // picture.
    const int room = *aLength;
    *aLength = 0;
    AVPacket* packet = GetNextPacket(true);
    if (packet == nullptr) {
        // The end: the pictures the decoder still holds, one a call.
        if (!m_videoDrained) {
            // A null packet switches the decoder to giving out what it holds. The flag makes this
            // happen once; SeekTo clears it after the flush that lets the decoder take packets
            // again.
            avcodec_send_packet(m_video, nullptr);
            m_videoDrained = true;
        }
    } else {
        avcodec_send_packet(m_video, packet);
        // The decoder keeps its own reference to the data, so the packet can go at once.
        FreePacket(packet);
    }
    // No picture after a real packet is normal, as the decoder may need more input. Without a
    // packet it means that the held pictures are used up.
    if (avcodec_receive_frame(m_video, m_frame) != 0)
        return packet != nullptr;
    *aLength = room;
    if (!ConvertPicture(aBuffer, aLength))
        *aLength = 0;
    *aTimeStamp = Milliseconds(m_videoIndex, m_frame->best_effort_timestamp);
    av_frame_unref(m_frame);
    return true;
}

// True when m_resampler matches the frame now in m_audioFrame, either kept or newly made. The
// remembered format, rate and layout are those of the input side.
bool CXSplitter::ResamplerFits()
{
    // Made again whenever the decoded sound changes its format, rate or layout mid-way.
    if (m_resampler != nullptr && m_resamplerFormat == m_audioFrame->format &&
        m_resamplerRate == m_audioFrame->sample_rate &&
        av_channel_layout_compare(m_resamplerLayout, &m_audioFrame->ch_layout) == 0)
        return true;
    // Leaves m_resampler null, so a failure further down cannot leave an old one that seems to
    // fit.
    swr_free(&m_resampler);
    if (m_resamplerLayout == nullptr)
        m_resamplerLayout = new (std::nothrow) AVChannelLayout{};
    if (m_resamplerLayout == nullptr)
        return false;
    av_channel_layout_uninit(m_resamplerLayout);
    if (m_audioFrame->sample_rate <= 0 || m_audioFrame->ch_layout.nb_channels <= 0 ||
        av_channel_layout_copy(m_resamplerLayout, &m_audioFrame->ch_layout) < 0)
        return false;
    m_resamplerFormat = m_audioFrame->format;
    m_resamplerRate = m_audioFrame->sample_rate;
    AVChannelLayout out{};
    av_channel_layout_default(&out, m_channels);
    // The output keeps the announced rate and channels: if a 44100 Hz stream turns to 48000 Hz
    // mid-way, the sound is converted back to 44100 Hz and the pin's media type stays true.
    const bool made = swr_alloc_set_opts2(&m_resampler, &out, AV_SAMPLE_FMT_S16, static_cast<int>(m_rate),
                                          &m_audioFrame->ch_layout, static_cast<AVSampleFormat>(m_audioFrame->format),
                                          m_audioFrame->sample_rate, 0, nullptr) == 0 &&
                      swr_init(m_resampler) >= 0;
    av_channel_layout_uninit(&out);
    // A resampler that was made but not started must not pass the test at the top on the next
    // call.
    if (!made)
        swr_free(&m_resampler);
    return made;
}

// Decodes the whole packet into m_audioBuffer first and then copies what the caller has room for.
// When it returns false, aBuffer and aLength are untouched.
bool CXSplitter::DecodeAudio(AVPacket* aPacket, BYTE* aBuffer, int* aLength)
{
    // For the AAC and AC-3 decoders this goes in as the room and comes back as the bytes written;
    // the libavcodec path counts up from 0 instead.
    int length = static_cast<int>(m_audioBuffer.size());
    bool ok = false;
    if (m_aac != nullptr) {
        ok = m_aac->Decode(aPacket->data, aPacket->size, m_audioBuffer.data(), &length);
    } else if (m_ac3 != nullptr) {
        ok = m_ac3->Decode(aPacket->data, aPacket->size, m_audioBuffer.data(), &length);
    } else {
        length = 0;
        ok = avcodec_send_packet(m_audio, aPacket) == 0;
        // One packet may hold several frames, so they are taken until the decoder has no more and
        // placed one after another.
        while (ok && avcodec_receive_frame(m_audio, m_audioFrame) == 0) {
            // Planar or float sound, and layouts of more than two channels, become interleaved 16-bit sound of the
            // announced channels.
            if (!ResamplerFits()) {
                ok = false;
                break;
            }
            const int frameBytes = m_channels * 2;
            uint8_t* planes[1] = {m_audioBuffer.data() + length};
            // Counted in samples per channel, as swr_convert expects. In stereo, after a first
            // frame of 1024 samples, length is 4096 and the room (1048576 - 4096) / 4 = 261120.
            const int room = (static_cast<int>(m_audioBuffer.size()) - length) / frameBytes;
            const int samples =
                swr_convert(m_resampler, planes, room, const_cast<const uint8_t**>(m_audioFrame->extended_data),
                            m_audioFrame->nb_samples);
            av_frame_unref(m_audioFrame);
            if (samples < 0) {
                ok = false;
                break;
            }
            length += samples * frameBytes;
        }
    }
    if (!ok || length < 0)
        return false;
    length = std::min(length, *aLength);
    std::memcpy(aBuffer, m_audioBuffer.data(), static_cast<size_t>(length));
    *aLength = length;
    return true;
}

// Follows the same contract as GetVideoFrame: a packet that cannot be decoded gives true with a
// length of 0, so one bad packet does not end the sound.
bool CXSplitter::GetAudioSamples(BYTE* aBuffer, int* aLength, LONGLONG* aTimeStamp)
{
    if (m_audioIndex < 0 || aBuffer == nullptr || aLength == nullptr || aTimeStamp == nullptr)
        return false;
    AVPacket* packet = GetNextPacket(false);
    if (packet == nullptr)
        return false;
    const int room = *aLength;
    *aLength = room;
    // The decoding time stands in when the packet has no presentation time; if both are missing
    // the stamp is 0.
    if (DecodeAudio(packet, aBuffer, aLength))
        *aTimeStamp = Milliseconds(m_audioIndex, packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts);
    else
        *aLength = 0;
    FreePacket(packet);
    return true;
}

// The calling pin must have halted the workers, because the decoders are flushed after the lock is
// left.
void CXSplitter::SeekTo(LONGLONG aMilliseconds)
{
    if (m_format == nullptr)
        return;
    KW_INFO_TRACE("CXSplitter::MediaPlayer::SeekTo() New TimeStamp = " << aMilliseconds << " ms");
    EnterCriticalSection(&m_lock);
    // Stream -1 makes the time count in microseconds, so 5000 ms is passed as 5000000. The
    // backward flag lands at or before the target, where decoding can begin, so the first stamp
    // may be earlier than asked.
    av_seek_frame(m_format, -1, aMilliseconds * 1000, AVSEEK_FLAG_BACKWARD);
    // Done in the same hold of the lock as the seek, so no packet from the old position can be
    // handed out afterwards.
    EmptyQueues();
    LeaveCriticalSection(&m_lock);
    // What the decoders hold belongs before the new position.
    if (m_video != nullptr)
        avcodec_flush_buffers(m_video);
    if (m_audio != nullptr)
        avcodec_flush_buffers(m_audio);
    m_videoDrained = false;
}

bool CXSplitter::GetVideoSize(int* aWidth, int* aHeight)
{
    if (m_videoIndex < 0 || aWidth == nullptr || aHeight == nullptr)
        return false;
    *aWidth = m_width;
    *aHeight = m_height;
    return true;
}

bool CXSplitter::GetAudioFormat(WORD* aChannels, WORD* aBitsPerSample, DWORD* aSamplesPerSec)
{
    if (m_audioIndex < 0 || aChannels == nullptr || aBitsPerSample == nullptr || aSamplesPerSec == nullptr)
        return false;
    *aChannels = m_channels;
    *aBitsPerSample = m_bits;
    *aSamplesPerSec = m_rate;
    return true;
}

// libavformat counts in microseconds and the pins in 100 ns units: one minute, 60000000, becomes
// 600000000. An unknown length gives 0.
LONGLONG CXSplitter::GetDuration()
{
    if (m_format == nullptr || m_format->duration == AV_NOPTS_VALUE)
        return 0;
    return m_format->duration * 10;
}

// Also closes the file, so playing again needs a new Load; the pins themselves stay. The base
// class stops first, because the workers use the decoders that CloseFile frees.
HRESULT CXSplitter::Stop()
{
    KW_INFO_TRACE("MediaPlayer::CXSplitter::Stop().");
    CSource::Stop();
    CloseFile();
    return S_OK;
}

// The null pointers make the next Load create new pins.
void CXSplitter::DeletePins()
{
    delete m_videoPin;
    m_videoPin = nullptr;
    delete m_audioPin;
    m_audioPin = nullptr;
}

// The caller holds m_lock, as SeekTo and CloseFile do.
void CXSplitter::EmptyQueues()
{
    for (AVPacket* packet : m_videoQueue)
        FreePacket(packet);
    for (AVPacket* packet : m_audioQueue)
        FreePacket(packet);
    m_videoQueue.clear();
    m_audioQueue.clear();
}

// Safe to repeat, since each release accepts null and the pointers are cleared; Stop followed by
// the destructor runs it twice. The pins are left alone.
void CXSplitter::CloseFile()
{
    EnterCriticalSection(&m_lock);
    EmptyQueues();
    avcodec_free_context(&m_video);
    avcodec_free_context(&m_audio);
    av_frame_free(&m_frame);
    av_frame_free(&m_audioFrame);
    sws_freeContext(m_scaler);
    m_scaler = nullptr;
    swr_free(&m_resampler);
    if (m_resamplerLayout != nullptr)
        av_channel_layout_uninit(m_resamplerLayout);
    delete m_resamplerLayout;
    m_resamplerLayout = nullptr;
    // No real sample format is negative, so the next frame cannot match by chance.
    m_resamplerFormat = -1;
    m_resamplerRate = 0;
    delete m_aac;
    m_aac = nullptr;
    delete m_ac3;
    m_ac3 = nullptr;
    if (m_format != nullptr)
        avformat_close_input(&m_format);
    // From here the size and format queries return false, and with m_format null Load accepts a
    // file again.
    m_videoIndex = -1;
    m_audioIndex = -1;
    m_videoDrained = false;
    m_width = 0;
    m_height = 0;
    m_channels = 0;
    m_rate = 0;
    LeaveCriticalSection(&m_lock);
}
