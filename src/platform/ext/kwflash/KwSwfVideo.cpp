/*
 * Decodes a movie's video forwards and converts just the picture asked for. PictureAt opens the
 * movie on first use and calls Next until a picture lies past the wanted frame; Next takes
 * pictures from the decoder and has Feed bring packets when it runs dry. The demuxer behind Feed
 * pulls its bytes through Reader::Read, which inflates a compressed body. Reader owns the file and
 * library objects, CKwSwfVideo the frames; going back means Close and a new Reader.
 */
#include "KwSwfVideo.h"

#include <cstdio>
#include <cstring>

#include <zlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

namespace {

constexpr int kBufferBytes = 64 * 1024;

} // namespace

// The movie's bytes as an uncompressed one, and the demuxer and decoder over them.
struct CKwSwfVideo::Reader
{
    FILE* m_file = nullptr;
    uint8_t m_head[8] = {};
    size_t m_headGiven = 0;
    bool m_inflating = false;
    bool m_inflated = false; // the compressed body ended, or broke off
    z_stream m_zip = {};
    std::vector<uint8_t> m_in = std::vector<uint8_t>(kBufferBytes);

    AVIOContext* m_io = nullptr;
    AVFormatContext* m_format = nullptr;
    AVCodecContext* m_codec = nullptr;
    int m_stream = -1;
    AVPacket* m_packet = nullptr;
    bool m_flushed = false;
    SwsContext* m_scale = nullptr;

    // Also clears up after an Open that stopped halfway: what was not made is still null, and the
    // two flags below guard the rest. The demuxer goes before the I/O context it reads through.
    // That context does not free its buffer, which is taken from the context since libavformat may
    // have replaced the one first given.
    ~Reader()
    {
        sws_freeContext(m_scale);
        av_packet_free(&m_packet);
        avcodec_free_context(&m_codec);
        avformat_close_input(&m_format);
        if (m_io != nullptr)
            av_freep(&m_io->buffer);
        avio_context_free(&m_io);
        if (m_inflating)
            inflateEnd(&m_zip);
        if (m_file != nullptr)
            std::fclose(m_file);
    }

    // The demuxer's read callback: first the 8 header bytes kept in m_head, then the body. Fewer
    // bytes than asked for are a valid answer, but none must be reported as AVERROR_EOF, not as 0.
    static int Read(void* aOpaque, uint8_t* aBuffer, int aSize)
    {
        auto* reader = static_cast<Reader*>(aOpaque);
        int given = 0;
        while (given < aSize && reader->m_headGiven < sizeof(reader->m_head))
            aBuffer[given++] = reader->m_head[reader->m_headGiven++];
        if (given < aSize)
            given += reader->m_inflating
                         ? reader->Inflate(aBuffer + given, aSize - given)
                         : static_cast<int>(std::fread(aBuffer + given, 1, aSize - given, reader->m_file));
        return given > 0 ? given : AVERROR_EOF;
    }

    // Returns as soon as some output has come, so often less than aSize, and 0 once the body is
    // over. Input left over in m_in stays with m_zip for the next call.
    int Inflate(uint8_t* aOut, int aSize)
    {
        m_zip.next_out = aOut;
        m_zip.avail_out = static_cast<uInt>(aSize);
        while (!m_inflated && m_zip.avail_out == static_cast<uInt>(aSize)) {
            if (m_zip.avail_in == 0) {
                const size_t got = std::fread(m_in.data(), 1, m_in.size(), m_file);
                if (got == 0) {
                    m_inflated = true;
                    break;
                }
                m_zip.next_in = m_in.data();
                m_zip.avail_in = static_cast<uInt>(got);
            }
            const int result = inflate(&m_zip, Z_NO_FLUSH);
            if (result != Z_OK)
                m_inflated = true; // the end, or a damaged body: what came out is all there is
        }
        return aSize - static_cast<int>(m_zip.avail_out);
    }

    bool Open(const std::string& aPath)
    {
        m_file = std::fopen(aPath.c_str(), "rb");
        if (m_file == nullptr || std::fread(m_head, 1, sizeof(m_head), m_file) != sizeof(m_head))
            return false;
        if (m_head[1] != 'W' || m_head[2] != 'S' || (m_head[0] != 'F' && m_head[0] != 'C'))
            return false;
        if (m_head[0] == 'C') {
            if (inflateInit(&m_zip) != Z_OK)
                return false;
            m_inflating = true;
            // The demuxer gets inflated bytes, so the signature must say uncompressed, or it would
            // try to inflate them again. The length field already counts uncompressed bytes and
            // stays.
            m_head[0] = 'F';
        }
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
        if (buffer == nullptr)
            return false;
        // The context keeps this as its opaque pointer, so a Reader must not move once opened.
        // From here on the buffer belongs to the context.
        m_io = avio_alloc_context(buffer, kBufferBytes, 0, this, &Reader::Read, nullptr, nullptr);
        if (m_io == nullptr) {
            av_free(buffer);
            return false;
        }
        m_format = avformat_alloc_context();
        if (m_format == nullptr)
            return false;
        m_format->pb = m_io;
        m_format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Failing, the call frees the context.
        if (avformat_open_input(&m_format, nullptr, av_find_input_format("swf"), nullptr) < 0)
            return false;
        m_packet = av_packet_alloc();
        return m_packet != nullptr;
    }

    // The demuxer makes its streams as their definitions come: the first video one with a packet is the video.
    bool OpenDecoder(int aStream)
    {
        const AVCodecParameters* parameters = m_format->streams[aStream]->codecpar;
        const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
        if (decoder == nullptr)
            return false;
        m_codec = avcodec_alloc_context3(decoder);
        if (m_codec == nullptr || avcodec_parameters_to_context(m_codec, parameters) < 0) {
            avcodec_free_context(&m_codec);
            return false;
        }
        m_codec->thread_count = 1;
        if (avcodec_open2(m_codec, decoder, nullptr) < 0) {
            avcodec_free_context(&m_codec);
            return false;
        }
        // Set only once the decoder is open. After a failure m_stream stays -1 and m_codec null,
        // so the next video packet tries again.
        m_stream = aStream;
        return true;
    }

    // Gives a packet of the video to the decoder, or the end: false once nothing more can come.
    bool Feed()
    {
        // Next calls this only without a decoder or after the decoder answered EAGAIN, that is,
        // when it wants input.
        if (m_flushed)
            return false;
        while (true) {
            const int read = av_read_frame(m_format, m_packet);
            if (read < 0) {
                m_flushed = true;
                // The null packet makes the decoder give out the pictures it still holds. Without
                // a decoder no video was found, and there is nothing to drain.
                return m_codec != nullptr && avcodec_send_packet(m_codec, nullptr) >= 0;
            }
            const int index = m_packet->stream_index;
            if (m_codec == nullptr && index >= 0 && index < static_cast<int>(m_format->nb_streams) &&
                m_format->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
                OpenDecoder(index);
            if (index != m_stream || m_codec == nullptr) {
                av_packet_unref(m_packet);
                continue;
            }
            const int sent = avcodec_send_packet(m_codec, m_packet);
            av_packet_unref(m_packet);
            // A packet that does not decode is passed over.
            if (sent >= 0 || sent == AVERROR_INVALIDDATA)
                return true;
            if (sent != AVERROR(EAGAIN)) {
                m_flushed = true;
                return false;
            }
        }
    }
};

CKwSwfVideo::~CKwSwfVideo()
{
    Close();
}

void CKwSwfVideo::SetMovie(const std::string& aPath)
{
    Close();
    m_path = aPath;
    m_ended = false;
}

// Leaves m_path and m_ended alone: SetMovie and Open set the flag themselves after calling this.
void CKwSwfVideo::Close()
{
    delete m_reader;
    m_reader = nullptr;
    av_frame_free(&m_best);
    av_frame_free(&m_pending);
    m_bestFrame = -1;
    m_decoded = 0;
    m_havePicture = false;
}

bool CKwSwfVideo::Open()
{
    Close();
    m_reader = new Reader;
    if (m_path.empty() || !m_reader->Open(m_path)) {
        Close();
        // Remembers the failure, so that PictureAt does not try the same file again at each call;
        // SetMovie clears it.
        m_ended = true;
        return false;
    }
    m_ended = false;
    return true;
}

// Expects m_pending to be null, as it is overwritten without being freed. Loops because one packet
// need not yield a picture.
bool CKwSwfVideo::Next()
{
    if (m_ended || m_reader == nullptr)
        return false;
    AVFrame* frame = av_frame_alloc();
    if (frame == nullptr)
        return false;
    while (true) {
        const int received =
            m_reader->m_codec != nullptr ? avcodec_receive_frame(m_reader->m_codec, frame) : AVERROR(EAGAIN);
        if (received >= 0 && frame->width > 0 && frame->height > 0) {
            // Without a time the picture takes its place in the decoding order, 0 for the first.
            if (frame->best_effort_timestamp == AV_NOPTS_VALUE)
                frame->best_effort_timestamp = m_decoded;
            ++m_decoded;
            m_pending = frame;
            return true;
        }
        if (received >= 0) {
            av_frame_unref(frame);
            continue;
        }
        // The decoder's end, an error from it, or Feed having nothing more all end the video.
        // PictureAt then keeps showing the last picture reached.
        if (received != AVERROR(EAGAIN) || !m_reader->Feed()) {
            av_frame_free(&frame);
            m_ended = true;
            return false;
        }
    }
}

// With video frames at 0, 5 and 10, asking for 7 makes 5 the best and leaves 10 pending; asking
// for 9 then decodes nothing, and asking for 3 starts again since 3 < 5. The result points to the
// one m_picture, which a later conversion overwrites.
const KwSwfPicture* CKwSwfVideo::PictureAt(long aFrame)
{
    if (aFrame < 0)
        return nullptr;
    if (m_reader == nullptr && !m_ended && !Open())
        return nullptr;
    if (aFrame < m_bestFrame && !Open())
        return nullptr;
    while (m_pending != nullptr || Next()) {
        if (m_pending->best_effort_timestamp > aFrame)
            break;
        av_frame_free(&m_best);
        // Ownership of the frame passes from m_pending to m_best. Pictures passed on the way must
        // be decoded, but only the last is converted, below.
        m_best = m_pending;
        m_pending = nullptr;
        m_bestFrame = static_cast<long>(m_best->best_effort_timestamp);
        m_havePicture = false;
    }
    if (m_best == nullptr)
        return nullptr;
    if (!m_havePicture) {
        // Each picture from its own size and format: a movie may change them.
        Reader* reader = m_reader;
        // Gives back the same context while size and format stay, otherwise frees it and makes
        // another, so the result must replace the old pointer.
        reader->m_scale = sws_getCachedContext(
            reader->m_scale, m_best->width, m_best->height, static_cast<AVPixelFormat>(m_best->format), m_best->width,
            m_best->height, AV_PIX_FMT_BGR24, SWS_BILINEAR, nullptr, nullptr, nullptr);
        if (reader->m_scale == nullptr)
            return nullptr;
        m_picture.m_width = m_best->width;
        m_picture.m_height = m_best->height;
        m_picture.m_bgr.resize(static_cast<size_t>(m_best->width) * 3 * static_cast<size_t>(m_best->height));
        uint8_t* planes[4] = {m_picture.m_bgr.data(), nullptr, nullptr, nullptr};
        // Rows are packed without padding: 320 pixels take 960 bytes.
        int strides[4] = {m_best->width * 3, 0, 0, 0};
        if (sws_scale(reader->m_scale, m_best->data, m_best->linesize, 0, m_best->height, planes, strides) <= 0)
            return nullptr;
        m_havePicture = true;
    }
    return &m_picture;
}
